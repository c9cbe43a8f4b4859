#pragma once
// The PRISMA report of a project: one text the page composes and saves after
// every change, stored and returned byte for byte. The core never reads it.
#include <string>
#include <string_view>

#include "core/result.h"

/// The stored report text, or the empty text when none was ever saved. A
/// report that exists but cannot be read fails rather than reading as empty,
/// so that the page never saves an empty report over a stored one.
Result<std::string> load_prisma_report(const std::string& project_path);

/// Stores `report_json` as the project's report, replacing any earlier one.
Status save_prisma_report(const std::string& project_path, std::string_view report_json);
