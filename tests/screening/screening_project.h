/*
 * Prepares a project folder on disk and runs named commands through the command table. A test
 * lists TestPaper values, make_screening_project writes the metadata file and the database and
 * returns the folder as a string, and that string can go into the JSON arguments given to
 * call_command. Database steps are checked with EXPECT_TRUE, so a failed one marks the test failed
 * but lets it run on.
 */
#pragma once
// Small projects for the screening tests: a project folder whose database
// holds exactly the papers a test lists, with NULLs where a field is left out.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/database_rows.h"
#include "support/temp_dir.h"
#include "commands/schema/migrations.h"
#include "core/sqlite.h"
#include "support/temp_dir.h"
#include "host/command_table.h"

// An aggregate with a default for all fields but the title, so a test names just what it needs;
// positional initialisers depend on this field order.
struct TestPaper {
    std::string title;
    std::optional<std::string> source_title = std::nullopt;
    std::optional<std::string> issn = std::nullopt;
    std::optional<int64_t> year = std::nullopt;
    std::optional<std::string> document_type = std::nullopt;
    std::optional<std::string> language = std::nullopt;
    std::optional<std::string> authors = std::nullopt;
    std::optional<int64_t> citations = std::nullopt;
    std::optional<std::string> doi = std::nullopt;
};

// Creates `folder` with a migrated dataset.db in write-ahead-log mode holding `papers` in order (their
// row ids follow that order).
inline std::string make_screening_project(const std::filesystem::path& folder, const std::vector<TestPaper>& papers) {
    std::filesystem::create_directories(folder);
    write_bytes(folder / "metadata.json", R"({"projectId":"test-project","name":"Test"})");
    Database database = *Database::open(folder / "dataset.db");
    EXPECT_TRUE(database.execute("PRAGMA journal_mode = WAL"));  // as the commit leaves a project
    EXPECT_TRUE(migrate(database));
    EXPECT_TRUE(database.execute("BEGIN"));
    EXPECT_TRUE(database.execute(
        "INSERT INTO imports(id, source_file_name, source_sha256, source_format, imported_at, record_count) "
        "VALUES ('import', 'test.csv', '', 'CSV', '2026-01-01T00:00:00+00:00', 0)"));
    // Parameter numbers follow this column list, not TestPaper: authors are ?4 here but the
    // seventh field there. Declared after the database, the statement is destroyed before it.
    Statement insert = *database.prepare(
        "INSERT INTO papers(id, import_id, source_row, title, authors_raw, publication_year, source_title, doi, issn, "
        "citation_count, document_type, language) "
        "VALUES (?1, 'import', ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    int row = 0;
    for (const TestPaper& p : papers) {
        ++row;
        EXPECT_TRUE(insert.bind(1, "paper-" + std::to_string(row)));
        EXPECT_TRUE(insert.bind(2, row));
        EXPECT_TRUE(insert.bind(3, p.title));
        EXPECT_TRUE(insert.bind(4, p.authors));
        EXPECT_TRUE(insert.bind(5, p.year));
        EXPECT_TRUE(insert.bind(6, p.source_title));
        EXPECT_TRUE(insert.bind(7, p.doi));
        EXPECT_TRUE(insert.bind(8, p.issn));
        EXPECT_TRUE(insert.bind(9, p.citations));
        EXPECT_TRUE(insert.bind(10, p.document_type));
        EXPECT_TRUE(insert.bind(11, p.language));
        EXPECT_TRUE(insert.step());
        // sqlite3 rejects new bindings on a stepped statement until it is reset, so without this
        // the second paper would fail to bind.
        EXPECT_TRUE(insert.reset());
    }
    EXPECT_TRUE(database.execute("COMMIT"));
    return folder.string();
}

inline Reply call_command(const std::string& name, const Json& args) { return command_table().dispatch(name, args); }

