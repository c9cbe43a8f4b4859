#pragma once
// A project folder made directly with SQL, for tests of commands that read a
// stored project: migrated database, imports and papers written as the test needs.
#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/database_rows.h"
#include "commands/schema/migrations.h"
#include "core/sqlite.h"
#include "support/temp_dir.h"

// Runs SQL on the project's database; throws so that a broken fixture stops the test.
inline void run_sql(const std::filesystem::path& project, const std::string& sql) {
    sqlite3* handle = nullptr;
    sqlite3_open((project / "dataset.db").c_str(), &handle);
    char* message = nullptr;
    int code = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &message);
    std::string text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(handle);
    if (code != SQLITE_OK) throw std::runtime_error(text + " in " + sql);
}

// Rows of a query, each value as text ("NULL" for null).
inline std::vector<std::vector<std::string>> query_rows(const std::filesystem::path& project, const std::string& sql) {
    return database_rows(project / "dataset.db", sql);
}

// A folder "<name>.vantrel" in `dir` holding its metadata.json and a migrated
// dataset.db with the imports "i1" (file "one.csv") and "i2" (file "two.csv") and no papers.
inline std::filesystem::path make_project(const TempDir& dir, const std::string& name = "p") {
    auto project = dir.path() / (name + ".vantrel");
    std::filesystem::create_directories(project);
    write_bytes(project / "metadata.json", R"({"projectId":"test-project","name":"Test"})");
    {
        auto database = Database::open(project / "dataset.db");
        if (!database || !migrate(*database)) throw std::runtime_error("cannot make the test project");
    }
    run_sql(project,
            "INSERT INTO imports(id, source_file_name, source_sha256, source_format, imported_at, record_count) VALUES "
            "('i1', 'one.csv', '', 'CSV', '2026-01-01T00:00:00+00:00', 0),"
            "('i2', 'two.csv', '', 'CSV', '2026-01-01T00:00:00+00:00', 0)");
    return project;
}

// Inserts one paper of import "i1" and answers its id; `values` lists title,
// authors_raw, publication_year, source_title, doi, issn, citation_count as SQL
// literals, `original` its original row (an SQL literal) in paper_texts.
inline std::string add_paper(const std::filesystem::path& project, const std::string& values,
                             const std::string& original = "'{}'", const std::string& import_id = "i1") {
    static int next = 0;
    const std::string id = "paper-" + std::to_string(++next);
    run_sql(project, "INSERT INTO papers(id, import_id, source_row, title, authors_raw, publication_year, source_title, "
                     "doi, issn, citation_count) VALUES ('" +
                         id + "', '" + import_id + "', " + std::to_string(next) + ", " + values + ")");
    run_sql(project, "INSERT INTO paper_texts(paper_id, original_record_json) VALUES ('" + id + "', " + original + ")");
    return id;
}
