#pragma once
// The screening export: one run's decisions as CSV, headed by the run's label,
// rule, data and time, for a review's methods appendix.
#include <cstdint>
#include <string>

#include "core/result.h"

/// Writes the decisions of run `rule_id` that pass `decision` ("all",
/// "included" or "excluded") to `destination_path`, in paper order, and returns
/// how many were written. The file is written beside the destination under the
/// name with the extension "csv.creating" and renamed at the end; an existing
/// file at the destination is never touched.
Result<uint64_t> export_screening_csv(const std::string& project_path, const std::string& rule_id,
                                      const std::string& decision, const std::string& destination_path);
