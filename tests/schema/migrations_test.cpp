/*
 * Runs migrate() on databases with different starting points and checks the schema, the recorded
 * steps and the rows afterwards. It starts from an empty file, hand-written databases at versions
 * 4, 7 and 8, one rigged to make a step fail, one from a later version and a file that is no
 * database. Helpers turn query results into strings, so a whole schema or table compares in one
 * assertion. The older fixtures store 'earlier' as applied_at, which tells steps already recorded
 * from steps that migrate() has just run.
 */
#include "commands/schema/migrations.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "support/temp_dir.h"

namespace {

Database open_database(const std::filesystem::path& file) {
    auto database = Database::open(file);
    // The streamed message is evaluated only when the expectation fails, so error() is not called
    // on a database that opened.
    EXPECT_TRUE(database.has_value()) << database.error().sentence;
    return std::move(*database);
}

// Every row of a one-column text query.
std::vector<std::string> texts(Database& database, std::string_view sql) {
    std::vector<std::string> out;
    // A step that fails ends the loop just as the last row does, so an error midway shows up as a
    // shorter result. A NULL value becomes "?" and stays visible in comparisons.
    auto statement = database.prepare(sql);
    EXPECT_TRUE(statement.has_value());
    while (statement && statement->step().value_or(false)) out.push_back(statement->column_text(0).value_or("?"));
    return out;
}

// Names come in table order, so callers pin the position of a column as well as its presence. An
// unknown table gives an empty string.
std::string columns(Database& database, std::string_view table) {
    std::string joined;
    for (const auto& name : texts(database, "SELECT name FROM pragma_table_info('" + std::string(table) + "')")) {
        joined += (joined.empty() ? "" : ",") + name;
    }
    return joined;
}

// version -> applied_at
std::map<int64_t, std::string> recorded_steps(Database& database) {
    std::map<int64_t, std::string> steps;
    auto statement = database.prepare("SELECT version, applied_at FROM schema_migrations");
    while (statement && statement->step().value_or(false)) {
        steps[statement->column_int<int64_t>(0).value_or(-1)] = statement->column_text(1).value_or("?");
    }
    return steps;
}

// The schema as SQLite reports it, whatever the text that made it: each
// table's columns (name, type, not null, default, key) and each index's table
// and columns.
std::vector<std::string> schema_of(Database& database) {
    // For the version 4 imports table the text begins "table imports (id TEXT 0 - 1,
    // source_file_name TEXT 1 - 0": the flags are not null, default and key position, with "-" for
    // no default. The inner ORDER BY feeds the columns to group_concat in table order. Foreign
    // keys are not part of the text.
    std::vector<std::string> schema = texts(database, R"sql(
        SELECT 'table ' || m.name || ' (' || (
            SELECT group_concat(c, ', ') FROM (
                SELECT p.name || ' ' || p.type || ' ' || p."notnull" || ' ' || COALESCE(p.dflt_value, '-') || ' ' || p.pk AS c
                FROM pragma_table_info(m.name) AS p ORDER BY p.cid)) || ')'
        FROM sqlite_master AS m WHERE m.type = 'table' ORDER BY m.name)sql");
    // This includes the indexes SQLite makes itself for text and composite primary keys, so a
    // changed key shows up here as well as in the column flags.
    for (const std::string& index : texts(database, R"sql(
        SELECT 'index ' || m.name || ' on ' || m.tbl_name || ' (' || (
            SELECT group_concat(name, ', ') FROM (SELECT i.name FROM pragma_index_info(m.name) AS i ORDER BY i.seqno)) || ')'
        FROM sqlite_master AS m WHERE m.type = 'index' ORDER BY m.name)sql")) {
        schema.push_back(index);
    }
    return schema;
}

// A project database as a build that knew versions 1 to 4 left it, with rows.
constexpr std::string_view kVersionFourFixture = R"sql(
    CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL);
    INSERT INTO schema_migrations VALUES (1, 'earlier'), (2, 'earlier'), (3, 'earlier'), (4, 'earlier');
    CREATE TABLE imports (id TEXT PRIMARY KEY, source_file_name TEXT NOT NULL, source_sha256 TEXT NOT NULL,
        source_format TEXT NOT NULL, imported_at TEXT NOT NULL, record_count INTEGER NOT NULL,
        duplicates_skipped INTEGER NOT NULL DEFAULT 0);
    CREATE TABLE papers (id TEXT PRIMARY KEY, import_id TEXT NOT NULL REFERENCES imports(id),
        source_row INTEGER NOT NULL, title TEXT NOT NULL, authors_raw TEXT, publication_year INTEGER,
        source_title TEXT, doi TEXT, issn TEXT, citation_count INTEGER, original_record_json TEXT NOT NULL);
    CREATE INDEX idx_papers_year ON papers(publication_year);
    CREATE INDEX idx_papers_source_title ON papers(source_title);
    CREATE INDEX idx_papers_doi ON papers(doi);
    CREATE INDEX idx_papers_issn ON papers(issn);
    CREATE TABLE screening_rules (id TEXT PRIMARY KEY, label TEXT NOT NULL, rule_json TEXT NOT NULL,
        data_manifest TEXT NOT NULL, created_at TEXT NOT NULL, included_count INTEGER NOT NULL,
        excluded_count INTEGER NOT NULL);
    CREATE TABLE paper_screening (paper_id TEXT NOT NULL REFERENCES papers(id),
        rule_id TEXT NOT NULL REFERENCES screening_rules(id), decision TEXT NOT NULL, reason TEXT NOT NULL,
        qualifying_list TEXT, qualifying_grade TEXT, match_method TEXT NOT NULL, decided_at TEXT NOT NULL,
        PRIMARY KEY (paper_id, rule_id));
    CREATE INDEX idx_screening_rule ON paper_screening(rule_id);
    CREATE INDEX idx_screening_decision ON paper_screening(rule_id, decision);
    CREATE TABLE import_duplicates (id TEXT PRIMARY KEY, import_id TEXT NOT NULL REFERENCES imports(id),
        source_row INTEGER NOT NULL, title TEXT NOT NULL, publication_year INTEGER, source_title TEXT, doi TEXT,
        matched_on TEXT NOT NULL);
    CREATE INDEX idx_import_duplicates_import ON import_duplicates(import_id);

    INSERT INTO imports VALUES ('i1', 'scopus.csv', 'abc', 'Scopus CSV', '2025-01-02T03:04:05Z', 2, 1);
    INSERT INTO papers VALUES ('p1', 'i1', 1, 'First', 'A; B', 2020, 'Management Science', '10.1/a', '00251909', 4, '{}'),
                              ('p2', 'i1', 3, 'Second', NULL, NULL, NULL, NULL, NULL, NULL, '{"x":"y"}');
    INSERT INTO screening_rules VALUES ('r1', 'ABDC A', '{}', 'manifest', '2025-01-03T00:00:00Z', 1, 1);
    INSERT INTO paper_screening VALUES ('p1', 'r1', 'included', 'rated A', 'ABDC', 'A', 'ISSN', '2025-01-03T00:00:00Z');
    INSERT INTO import_duplicates VALUES ('d1', 'i1', 2, 'First', 2020, 'Management Science', '10.1/a', 'same DOI');
)sql";

std::vector<std::string> rows_of(Database& database) {
    std::vector<std::string> rows;
    // The queries name columns and a table that version 4 lacks, so they work only after
    // migrate(). COALESCE is needed because joining NULL with || makes the whole row NULL. The
    // inner join on paper_texts drops a paper whose original record was not carried over, so such
    // a loss shows as an absent row.
    for (std::string_view sql : {
             "SELECT id || '|' || source_file_name || '|' || record_count || '|' || duplicates_skipped || '|' || "
             "records_skipped FROM imports",
             "SELECT id || '|' || title || '|' || COALESCE(authors_raw, '-') || '|' || COALESCE(publication_year, '-') || "
             "'|' || COALESCE(issn, '-') || '|' || t.original_record_json || '|' || excluded_by_user || '|' || "
             "COALESCE(document_type, '-') FROM papers p JOIN paper_texts t ON t.paper_id = p.id ORDER BY id",
             "SELECT rule_id || '|' || paper_id || '|' || decision FROM paper_screening",
             "SELECT id || '|' || matched_on || '|' || restored || '|' || COALESCE(restored_at, '-') FROM import_duplicates",
         }) {
        for (std::string& row : texts(database, sql)) rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

TEST(Migrations, EmptyDatabaseReachesTheLatestSchemaInOneCallWithOneTimestamp) {
    TempDir folder;
    Database database = open_database(folder.path() / "dataset.db");
    EXPECT_EQ(current_version(database), 0);
    EXPECT_EQ(migrate(database), kLatestSchemaVersion);

    auto steps = recorded_steps(database);
    // Together with the first and last key below, this rules out gaps: as many distinct integers
    // as the latest version, running from 1 to it, must include every step.
    ASSERT_EQ(steps.size(), size_t(kLatestSchemaVersion));
    EXPECT_EQ(steps.begin()->first, 1);
    EXPECT_EQ(steps.rbegin()->first, kLatestSchemaVersion);
    for (const auto& [version, applied_at] : steps) EXPECT_EQ(applied_at, steps[1]) << version;

    // Columns added by ALTER TABLE go to the end in SQLite, so this order must also hold for a
    // database that was upgraded.
    EXPECT_EQ(columns(database, "imports"),
              "id,source_file_name,source_sha256,source_format,imported_at,record_count,duplicates_skipped,"
              "records_skipped");
    EXPECT_EQ(columns(database, "papers"),
              "id,import_id,source_row,title,authors_raw,publication_year,source_title,doi,issn,citation_count,"
              "excluded_by_user,document_type,language");
    EXPECT_EQ(columns(database, "paper_texts"), "paper_id,abstract,author_keywords,index_keywords,original_record_json");
    EXPECT_EQ(columns(database, "import_duplicates"),
              "id,import_id,source_row,title,publication_year,source_title,doi,matched_on,restored,restored_at,"
              "kept_paper_id,record_json");
    EXPECT_EQ(columns(database, "possible_duplicates"),
              "first_paper_id,second_paper_id,score,reasons,dismissed,found_at,dismissed_at,reopened_at");
    EXPECT_EQ(columns(database, "screening_rules"),
              "id,label,rule_json,data_manifest,created_at,included_count,excluded_count");
    EXPECT_EQ(columns(database, "paper_screening"),
              "paper_id,rule_id,decision,reason,qualifying_list,qualifying_grade,match_method,decided_at");
    EXPECT_EQ(columns(database, "prisma_report"), "id,report_json,updated_at");
    // The name filter leaves out the indexes SQLite creates for primary keys, whose names start
    // with sqlite_autoindex.
    EXPECT_EQ(texts(database, "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' ORDER BY name"),
              (std::vector<std::string>{"idx_abstract_decisions_event", "idx_abstract_events_paper",
                                        "idx_import_duplicates_import", "idx_papers_document_type", "idx_papers_doi",
                                        "idx_papers_issn", "idx_papers_language", "idx_papers_source_title",
                                        "idx_papers_source_title_issn", "idx_papers_year", "idx_screening_decision",
                                        "idx_screening_rule"}));

    // Migrating again changes nothing.
    EXPECT_EQ(migrate(database), kLatestSchemaVersion);
    // Compares the timestamps too, so a step that was run and recorded a second time would be
    // noticed.
    EXPECT_EQ(recorded_steps(database), steps);
}

// An older project upgrades to exactly the schema of a new one (the index on
// journal and ISSN included) and keeps every row, the new columns at their defaults.
TEST(Migrations, VersionFourUpgradesToTheNewSchemaAndKeepsItsRows) {
    TempDir folder;
    Database fresh = open_database(folder.path() / "fresh.db");
    ASSERT_EQ(migrate(fresh), kLatestSchemaVersion);
    Database database = open_database(folder.path() / "dataset.db");
    // Runs on an empty file before any call to migrate(), which therefore finds version 4 already
    // recorded and starts at step 5.
    ASSERT_TRUE(database.execute(kVersionFourFixture));

    EXPECT_EQ(migrate(database), kLatestSchemaVersion);
    auto steps = recorded_steps(database);
    // Step 4 keeps its old stamp, so it was not recorded anew. Steps 5 and latest share one stamp
    // because they ran in the same call.
    EXPECT_EQ(steps[4], "earlier");
    EXPECT_NE(steps[5], "earlier");
    EXPECT_EQ(steps[5], steps[kLatestSchemaVersion]);
    EXPECT_EQ(schema_of(database), schema_of(fresh));
    // The trailing 0 of i1 is the default of records_skipped. For p2 the three dashes are its NULL
    // authors, year and ISSN, then come its own record text, the exclusion default 0 and a
    // document type that was never set.
    EXPECT_EQ(rows_of(database), (std::vector<std::string>{
                                     "i1|scopus.csv|2|1|0",
                                     "p1|First|A; B|2020|00251909|{}|0|-",
                                     "p2|Second|-|-|-|{\"x\":\"y\"}|0|-",
                                     "r1|p1|included",
                                     "d1|same DOI|0|-",
                                 }));
}

// A project of version 7 with a ledger row: the duplicate queue arrives, and what the project held stays.
TEST(Migrations, VersionSevenProjectGainsTheQueueAndKeepsItsLedger) {
    TempDir folder;
    Database database = open_database(folder.path() / "dataset.db");
    // Only the history and the ledger exist here, without papers or imports. Steps after 7
    // therefore have to succeed without those tables; a later step that alters one of them would
    // need a fuller fixture.
    ASSERT_TRUE(database.execute(R"sql(
        CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL);
        INSERT INTO schema_migrations VALUES (1, 'earlier'), (2, 'earlier'), (3, 'earlier'), (4, 'earlier'),
                                             (5, 'earlier'), (6, 'earlier'), (7, 'earlier');
        CREATE TABLE import_duplicates (
            id TEXT PRIMARY KEY, import_id TEXT NOT NULL, source_row INTEGER NOT NULL, title TEXT NOT NULL,
            publication_year INTEGER, source_title TEXT, doi TEXT, matched_on TEXT NOT NULL,
            restored INTEGER NOT NULL DEFAULT 0, restored_at TEXT);
        INSERT INTO import_duplicates VALUES ('d1', 'i1', 4, 'A title', 2020, 'A journal', '', 'Same title and year', 0, NULL);
    )sql"));

    EXPECT_EQ(migrate(database), kLatestSchemaVersion);
    EXPECT_EQ(recorded_steps(database)[7], "earlier");
    // kept_paper_id and record_json are new to this row and have no value to take over, so both
    // read 'none'.
    EXPECT_EQ(texts(database, "SELECT id || '|' || source_row || '|' || title || '|' || publication_year || '|' || "
                              "matched_on || '|' || restored || '|' || COALESCE(kept_paper_id, 'none') || '|' || "
                              "COALESCE(record_json, 'none') FROM import_duplicates"),
              std::vector<std::string>{"d1|4|A title|2020|Same title and year|0|none|none"});
    // COUNT gives a row even for an empty table, so this tells an empty queue from one that was
    // not created.
    EXPECT_EQ(texts(database, "SELECT 'pairs ' || COUNT(*) FROM possible_duplicates"), std::vector<std::string>{"pairs 0"});
}

// A project of version 8 keeps its queue, dismissals included; a dismissal taken back can then say when.
TEST(Migrations, VersionEightProjectKeepsItsQueue) {
    TempDir folder;
    Database database = open_database(folder.path() / "dataset.db");
    // Holds just the history and the queue, so it reaches the steps after 8 with neither papers
    // nor a ledger. reopened_at is the column still to come.
    ASSERT_TRUE(database.execute(R"sql(
        CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL);
        INSERT INTO schema_migrations VALUES (1, 'earlier'), (2, 'earlier'), (3, 'earlier'), (4, 'earlier'),
                                             (5, 'earlier'), (6, 'earlier'), (7, 'earlier'), (8, 'earlier');
        CREATE TABLE possible_duplicates (
            first_paper_id TEXT NOT NULL, second_paper_id TEXT NOT NULL, score INTEGER NOT NULL,
            reasons TEXT NOT NULL, dismissed INTEGER NOT NULL DEFAULT 0, found_at TEXT NOT NULL,
            dismissed_at TEXT, PRIMARY KEY (first_paper_id, second_paper_id));
        INSERT INTO possible_duplicates VALUES ('p1', 'p2', 5, 'Same title', 1, 'then', 'later');
    )sql"));

    EXPECT_EQ(migrate(database), kLatestSchemaVersion);
    EXPECT_EQ(recorded_steps(database)[8], "earlier");
    // The dismissal keeps both its flag and its time, while the added reopened_at starts as NULL
    // and reads 'none'.
    EXPECT_EQ(texts(database, "SELECT first_paper_id || '|' || second_paper_id || '|' || dismissed || '|' || "
                              "dismissed_at || '|' || COALESCE(reopened_at, 'none') FROM possible_duplicates"),
              std::vector<std::string>{"p1|p2|1|later|none"});
}

TEST(Migrations, FailingStepKeepsTheEarlierStepsAndNothingOfItself) {
    TempDir folder;
    Database database = open_database(folder.path() / "dataset.db");
    ASSERT_TRUE(database.execute(kVersionFourFixture));
    // The third statement of step 5 adds this column again and fails after the first two succeeded.
    ASSERT_TRUE(database.execute("ALTER TABLE papers ADD COLUMN excluded_by_user INTEGER"));
    // Taken after the extra column was added, so the later comparison is with exactly the state
    // that migrate() received.
    const auto before = schema_of(database);

    auto result = migrate(database);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().sentence, "The project could not be upgraded to version 5.");
    // Autocommit being on means that no transaction was left open. The two checks below show that
    // the failed step was undone: version 4 still stands, and the work of its first two statements
    // is gone.
    EXPECT_TRUE(database.is_autocommit());
    EXPECT_EQ(current_version(database), 4);
    EXPECT_EQ(schema_of(database), before);
}

TEST(Migrations, NewerDatabaseIsRefusedAndLeftByteForByte) {
    for (bool write_ahead_log : {false, true}) {
        TempDir folder;
        auto file = folder.path() / "dataset.db";
        {
            // The inner scope closes the connection before the bytes are read. In write-ahead
            // mode, closing the last connection moves the log into the main file, so the snapshot
            // then holds all the rows.
            Database database = open_database(file);
            if (write_ahead_log) {
                // SQLite stores this mode in the file itself, so the second connection opens the
                // database in write-ahead mode without asking for it.
                ASSERT_TRUE(database.execute("PRAGMA journal_mode = WAL;"));
            }
            ASSERT_TRUE(database.execute(kVersionFourFixture));
            // One above the latest known version is enough to be refused, even though the steps
            // between 4 and it are not recorded.
            ASSERT_TRUE(database.execute("INSERT INTO schema_migrations VALUES (" + std::to_string(kLatestSchemaVersion + 1) +
                                         ", 'later')"));
        }
        std::string before = read_bytes(file);
        // Confirms that the journal mode really took effect; otherwise both rounds would silently
        // test the same case.
        ASSERT_EQ(before.at(18), write_ahead_log ? 2 : 1);  // the header's file format version

        {
            Database database = open_database(file);
            auto result = migrate(database);
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().sentence,
                      "This project was created by a newer version of Vantrel Studio. Update the app to open it.");
        }
        // The second connection is closed by now, so this also covers anything written on closing.
        // In write-ahead mode even reading can create side files, hence the check that the log is
        // gone.
        EXPECT_EQ(read_bytes(file), before) << (write_ahead_log ? "write-ahead log" : "rollback journal");
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "dataset.db-wal"));
    }
}

TEST(Migrations, FileThatIsNotADatabaseCannotPrepareItsHistory) {
    TempDir folder;
    write_bytes(folder.path() / "dataset.db", "this is not a database, just some text that is long enough to look like one");
    // Opening succeeds because SQLite does not read the header until the file is first used. The
    // error therefore appears in migrate(), at its first access to the version history.
    Database database = open_database(folder.path() / "dataset.db");
    auto result = migrate(database);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().sentence, "The project version history could not be prepared.");
}
