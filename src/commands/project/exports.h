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

// What a dataset export carries beyond the core fields.
struct DatasetExportOptions {
    bool include_rankings = false;
    bool include_original = false;     // every column of the records' original rows
    bool include_source_file = false;  // the name of the file each record was imported from
    bool include_title_abstract = false;  // the title and abstract decision, its exclusion reason and note
    std::optional<std::string> screening_rule_id;
};

/// The seven core columns, then optionally the journal-ranking columns, the
/// decisions of one screening run (when `screening_rule_id` is not empty), the
/// title and abstract decision with its exclusion reason and note, a "Source
/// file" column and one "Source: {key}" column per key of the records' original
/// rows. Migrates the project first.
Result<ExportSummary> export_dataset_csv(const std::string& project_path, const std::string& destination_path,
                                         const DatasetExportOptions& options);

/// The CSV's columns on one sheet "Dataset": years, citation counts and the
/// SJR values as numbers, the rest as text; the header row
/// frozen and filters on every column.
Result<ExportSummary> export_dataset_xlsx(const std::string& project_path, const std::string& destination_path,
                                          const DatasetExportOptions& options);

/// One RIS record per paper: its bibliographic fields (abstract, keywords,
/// volume, pages and the like from its original row), the rankings, the
/// screening decision, the title and abstract decision and the source file as
/// N1 notes, and the decision as a "Vantrel: {decision}" keyword. RIS has no
/// place for the other source columns: `include_original` changes nothing.
Result<ExportSummary> export_dataset_ris(const std::string& project_path, const std::string& destination_path,
                                         const DatasetExportOptions& options);

/// One BibTeX entry per paper, under a key unique in the file and the same at
/// every export of the same papers; the rankings, decisions and source file in
/// `note`, the decision also in `keywords`. `include_original` changes nothing,
/// as for RIS.
Result<ExportSummary> export_dataset_bibtex(const std::string& project_path, const std::string& destination_path,
                                            const DatasetExportOptions& options);

/// The seven core columns only; the project is not migrated.
Result<ExportSummary> export_project_csv(const std::string& project_path, const std::string& destination_path);
