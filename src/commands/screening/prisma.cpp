/*
 * Loads and saves the project's one PRISMA report as plain text, without parsing it; each call
 * opens the project anew.
 */
#include "commands/screening/prisma.h"

#include "commands/project/database.h"
#include "core/clock.h"
#include "core/sqlite.h"

namespace {

constexpr const char* kSelectReport = "SELECT report_json FROM prisma_report WHERE id = 1";
// The fixed id 1 keeps the table to a single report: the first save inserts the row and later ones
// overwrite its text and time.
constexpr const char* kSaveReport = R"sql(INSERT INTO prisma_report(id, report_json, updated_at) VALUES (1, ?1, ?2)
             ON CONFLICT(id) DO UPDATE SET report_json = ?1, updated_at = ?2)sql";

}  // namespace

Result<std::string> load_prisma_report(const std::string& project_path) {
    Database database = TRY(open_project_database(project_path, ProjectAccess::read)).database;
    auto read = [&]() -> Result<std::string> {
        Statement statement = TRY(database.prepare(kSelectReport));
        // No row means success with empty text; a failed step or an unreadable column stays a
        // failure, so the caller can tell them apart.
        if (!TRY(statement.step())) return std::string();
        return statement.column_text(0);
    };
    return with_sentence(read(), "The PRISMA figures could not be read.");
}

Status save_prisma_report(const std::string& project_path, std::string_view report_json) {
    Database database = TRY(open_project_database(project_path, ProjectAccess::write)).database;
    auto save = [&]() -> Status {
        Statement statement = TRY(database.prepare(kSaveReport));
        TRY_VOID(statement.bind(1, report_json));
        TRY_VOID(statement.bind(2, now_rfc3339()));
        // An INSERT returns no rows, so a single step carries it out.
        TRY_VOID(statement.step());
        return {};
    };
    return write_result(database, save(), "The PRISMA figures could not be saved.");
}
