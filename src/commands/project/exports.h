#pragma once
// The dataset exports (CSV, XLSX, RIS, BibTeX) and the project CSV export: the
// project's stored records written to a new file the user chose, complete or
// not at all, never over an existing file.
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
/// decisions of one screening run (when `screening_rule_id` is not empty), the
/// title and abstract decision with its exclusion reason and note, and one
/// "Source: {key}" column per key of the records' original rows. Migrates the
/// project first.
Result<ExportSummary> export_dataset_csv(const std::string& project_path, const std::string& destination_path,
                                         bool include_rankings, bool include_original,
                                         const std::optional<std::string>& screening_rule_id, bool include_title_abstract);

/// The CSV's columns on one sheet "Dataset": years, citation counts and the
/// CiteScore, SNIP and SJR values as numbers, the rest as text; the header row
/// frozen and filters on every column.
Result<ExportSummary> export_dataset_xlsx(const std::string& project_path, const std::string& destination_path,
                                          bool include_rankings, bool include_original,
                                          const std::optional<std::string>& screening_rule_id, bool include_title_abstract);

/// One RIS record per paper: its bibliographic fields (abstract, keywords,
/// volume, pages and the like from its original row), the rankings, the
/// screening decision and the title and abstract decision as N1 notes, and the decision as a "Vantrel: {decision}"
/// keyword. RIS has no place for the other source columns: `include_original`
/// changes nothing.
Result<ExportSummary> export_dataset_ris(const std::string& project_path, const std::string& destination_path,
                                         bool include_rankings, bool include_original,
                                         const std::optional<std::string>& screening_rule_id, bool include_title_abstract);

/// One BibTeX entry per paper, under a key unique in the file and the same at
/// every export of the same papers; the rankings and decisions in `note`, the
/// decision also in `keywords`. `include_original` changes nothing, as for RIS.
Result<ExportSummary> export_dataset_bibtex(const std::string& project_path, const std::string& destination_path,
                                            bool include_rankings, bool include_original,
                                            const std::optional<std::string>& screening_rule_id, bool include_title_abstract);

/// The seven core columns only; the project is not migrated.
Result<ExportSummary> export_project_csv(const std::string& project_path, const std::string& destination_path);
