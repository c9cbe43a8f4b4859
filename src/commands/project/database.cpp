#include "commands/project/database.h"

#include <filesystem>

#include "commands/schema/migrations.h"

Result<Database> open_project_database(const std::string& project_path) {
    const std::filesystem::path database_path = std::filesystem::path(project_path) / "dataset.db";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(database_path, ec)) return fail("Open a valid Vantrel project before screening.");
    Database database =
        TRY(with_sentence(Database::open(database_path), "The project could not be opened for screening."));
    TRY_VOID(migrate(database));
    return database;
}
