#pragma once
// The duplicate ledger: the duplicates an import skipped, each with the record
// kept in its place, and the restore that adds one of them to the dataset.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"

// One unrestored ledger row.
struct RecordedDuplicate {
    std::string file_name;  // display name of the file that held the duplicate
    uint64_t source_row = 0;
    std::string title;
    std::optional<int32_t> year;
    std::string journal;     // empty when none
    std::string doi;         // normalised; empty when none
    std::string matched_on;  // "Same DOI", "Same title and year" or "Confirmed by reviewer"
    // The kept record: the paper the row names as kept when it is still in the
    // dataset; otherwise (rows logged before the ledger named it) found again
    // by rule: the first paper with the same DOI, or for a title duplicate the
    // first paper without DOI of the same year (or also without year) whose
    // title has the same key at the current title-matching level. Absent when
    // none is found.
    std::optional<std::string> kept_title;
    std::optional<std::string> kept_file;
    std::string id;  // the ledger row's id, which names it for a restore
};
Json to_json(const RecordedDuplicate& duplicate);

/// The unrestored ledger rows by file name, then source row. Migrates the project.
Result<std::vector<RecordedDuplicate>> list_import_duplicates(const std::string& project_path);

/// Restores the ledger row with this id: adds a paper built from what the
/// ledger holds (the whole record when the row keeps it, else title, year,
/// journal and DOI), marks the row restored and
/// corrects its import's counts, all in one transaction. Answers the number of
/// ledger rows still unrestored. Migrates the project.
Result<uint64_t> restore_duplicate_by_id(const std::string& project_path, const std::string& duplicate_id);

/// As restore_duplicate_by_id for the pair of `first_paper_id` and
/// `second_paper_id` that a reviewer confirmed, whichever of the two was kept:
/// takes the confirmation back, the kept paper's filled fields included.
Result<uint64_t> restore_confirmed_duplicate(const std::string& project_path, const std::string& first_paper_id,
                                             const std::string& second_paper_id);

/// As restore_duplicate_by_id for the duplicate at `source_row` of a file named
/// `file_name`. Two imported files may share a name: the first matching row not
/// yet restored (in ledger order) is the one restored.
Result<uint64_t> restore_duplicate(const std::string& project_path, const std::string& file_name, uint64_t source_row);
