#pragma once
// The screening log: every change of a title and abstract decision as a CSV
// file, oldest first.
#include <cstdint>
#include <string>

#include "core/result.h"

/// Writes the log to a new file at `destination_path`; answers the number of changes written.
Result<uint64_t> export_screening_log(const std::string& project_path, const std::string& destination_path);
