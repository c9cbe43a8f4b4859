#pragma once
// The duplicate ledger's commands: the duplicates an import skipped, and the
// restore that adds one of them to the dataset.
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "duplicates/ledger.h"

/// The unrestored ledger rows by file name, then source row. Migrates the project.
Result<std::vector<RecordedDuplicate>> list_import_duplicates(const std::string& project_path);

/// Restores the ledger row with this id: adds a paper built from what the
/// ledger holds (the whole record when the row keeps it, else title, year,
/// journal and DOI), marks the row restored and
/// corrects its import's counts, all in one transaction. Answers the number of
/// ledger rows still unrestored. Migrates the project.
Result<uint64_t> restore_duplicate_by_id(const std::string& project_path, const std::string& duplicate_id);

/// As restore_duplicate_by_id for the paper `second_paper_id` that a reviewer
/// confirmed as a duplicate of `first_paper_id`: takes the confirmation back.
Result<uint64_t> restore_confirmed_duplicate(const std::string& project_path, const std::string& first_paper_id,
                                             const std::string& second_paper_id);

/// As restore_duplicate_by_id for the duplicate at `source_row` of a file named
/// `file_name`. Two imported files may share a name: the first matching row not
/// yet restored (in ledger order) is the one restored.
Result<uint64_t> restore_duplicate(const std::string& project_path, const std::string& file_name, uint64_t source_row);
