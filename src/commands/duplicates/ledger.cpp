#include "commands/duplicates/ledger.h"

#include "commands/project/dataset_file.h"
#include "commands/schema/migrations.h"

namespace {

Result<Database> open_ledger(const std::string& project_path) {
    Database database =
        TRY(open_dataset_file(project_path, "Open a valid Vantrel project first.", "The project could not be opened."));
    TRY(migrate(database));
    return database;
}

}  // namespace

Result<std::vector<RecordedDuplicate>> list_import_duplicates(const std::string& project_path) {
    Database database = TRY(open_ledger(project_path));
    return read_duplicate_ledger(database);
}

Result<uint64_t> restore_duplicate_by_id(const std::string& project_path, const std::string& duplicate_id) {
    Database database = TRY(open_ledger(project_path));
    return restore_ledger_row(database, duplicate_id);
}

Result<uint64_t> restore_confirmed_duplicate(const std::string& project_path, const std::string& first_paper_id,
                                             const std::string& second_paper_id) {
    Database database = TRY(open_ledger(project_path));
    return restore_confirmed_ledger_row(database, first_paper_id, second_paper_id);
}

Result<uint64_t> restore_duplicate(const std::string& project_path, const std::string& file_name, uint64_t source_row) {
    Database database = TRY(open_ledger(project_path));
    return restore_ledger_row_at(database, file_name, source_row);
}
