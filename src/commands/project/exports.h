#pragma once
// The dataset and project CSV exports: the project's stored records written to
// a new file the user chose, complete or not at all, never over an existing file.
#include <cstdint>
#include <optional>
#include <string>

#include "core/json.h"
#include "core/result.h"

struct ExportSummary {
    std::string destination_path;  // as given
    uint64_t record_count = 0;     // data rows written
};
Json to_json(const ExportSummary& summary);

/// The seven core columns, then optionally the journal-ranking columns, the
/// decisions of one screening run (when `screening_rule_id` is not empty) and
/// one "Source: {key}" column per key of the records' original rows. Migrates
/// the project first.
Result<ExportSummary> export_dataset_csv(const std::string& project_path, const std::string& destination_path,
                                         bool include_rankings, bool include_original,
                                         const std::optional<std::string>& screening_rule_id);

/// The seven core columns only; the project is not migrated.
Result<ExportSummary> export_project_csv(const std::string& project_path, const std::string& destination_path);
