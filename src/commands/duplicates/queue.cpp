#include "commands/duplicates/queue.h"

#include <filesystem>

#include "commands/schema/migrations.h"
#include "core/clock.h"

namespace {

// The ledger's way into a project: its dataset.db must exist, and is migrated before use.
Result<Database> open_queue_database(const std::string& project_path) {
    const auto path = std::filesystem::path(project_path) / "dataset.db";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return fail("Open a valid Vantrel project first.");
    Database database = TRY(with_sentence(Database::open(path), "The project could not be opened."));
    TRY_VOID(migrate(database));
    return database;
}

}  // namespace

Result<uint64_t> find_project_possible_duplicates(const std::string& project_path) {
    Database database = TRY(open_queue_database(project_path));
    {
        Transaction transaction = TRY(with_sentence(Transaction::begin(database),
                                                    "Vantrel could not begin looking for duplicates safely."));
        const uint64_t open_pairs = TRY(refresh_possible_duplicates(database, now_rfc3339()));
        TRY_VOID(with_sentence(transaction.commit(), "The possible duplicates could not be saved."));
        return open_pairs;
    }
}

Result<std::vector<QueuedPair>> list_possible_duplicates(const std::string& project_path) {
    Database database = TRY(open_queue_database(project_path));
    return read_possible_duplicates(database);
}

Result<uint64_t> confirm_duplicate(const std::string& project_path, const std::string& first_paper_id,
                                   const std::string& second_paper_id) {
    Database database = TRY(open_queue_database(project_path));
    return confirm_pair(database, first_paper_id, second_paper_id);
}

Result<uint64_t> dismiss_possible_duplicate(const std::string& project_path, const std::string& first_paper_id,
                                            const std::string& second_paper_id) {
    Database database = TRY(open_queue_database(project_path));
    return dismiss_pair(database, first_paper_id, second_paper_id);
}

Result<uint64_t> restore_possible_duplicate(const std::string& project_path, const std::string& first_paper_id,
                                            const std::string& second_paper_id) {
    Database database = TRY(open_queue_database(project_path));
    return reopen_pair(database, first_paper_id, second_paper_id);
}
