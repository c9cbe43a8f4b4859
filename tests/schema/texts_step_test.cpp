/*
 * Builds a version 9 project from a SQL script in a temporary folder, runs migrate on it and
 * compares what the tables hold before and after. Snapshots are lists of strings read through one
 * query helper, so a check is an equality of vectors. One test follows the texts of each import
 * format into their new table. The other runs the upgrade in a forked child that exits just before
 * the commit, then opens the same file in the parent and upgrades it there. The original rows must
 * be read from papers before the upgrade, because their column is gone afterwards.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "commands/schema/migrations.h"
#include "commands/schema/paper_texts.h"
#include "core/test_exit_point.h"
#include "support/temp_dir.h"

namespace {

// A project database as the build that knew versions 1 to 9 left it: one
// import of each format, papers whose original rows hold their texts under
// each format's own names, a screening decision and a possible duplicate.
constexpr std::string_view kVersionNineProject = R"sql(
    CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL);
    INSERT INTO schema_migrations VALUES (1, 'earlier'), (2, 'earlier'), (3, 'earlier'), (4, 'earlier'), (5, 'earlier'),
                                         (6, 'earlier'), (7, 'earlier'), (8, 'earlier'), (9, 'earlier');
    CREATE TABLE imports (id TEXT PRIMARY KEY, source_file_name TEXT NOT NULL, source_sha256 TEXT NOT NULL,
        source_format TEXT NOT NULL, imported_at TEXT NOT NULL, record_count INTEGER NOT NULL,
        duplicates_skipped INTEGER NOT NULL DEFAULT 0, records_skipped INTEGER NOT NULL DEFAULT 0);
    CREATE TABLE papers (id TEXT PRIMARY KEY, import_id TEXT NOT NULL REFERENCES imports(id),
        source_row INTEGER NOT NULL, title TEXT NOT NULL, authors_raw TEXT, publication_year INTEGER,
        source_title TEXT, doi TEXT, issn TEXT, citation_count INTEGER, original_record_json TEXT NOT NULL,
        excluded_by_user INTEGER NOT NULL DEFAULT 0, document_type TEXT, language TEXT);
    CREATE INDEX idx_papers_year ON papers(publication_year);
    CREATE INDEX idx_papers_source_title ON papers(source_title);
    CREATE INDEX idx_papers_doi ON papers(doi);
    CREATE INDEX idx_papers_issn ON papers(issn);
    CREATE INDEX idx_papers_document_type ON papers(document_type);
    CREATE INDEX idx_papers_language ON papers(language);
    CREATE INDEX idx_papers_source_title_issn ON papers(source_title, issn);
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
        matched_on TEXT NOT NULL, restored INTEGER NOT NULL DEFAULT 0, restored_at TEXT, kept_paper_id TEXT,
        record_json TEXT);
    CREATE INDEX idx_import_duplicates_import ON import_duplicates(import_id);
    CREATE TABLE prisma_report (id INTEGER PRIMARY KEY CHECK (id = 1), report_json TEXT NOT NULL, updated_at TEXT NOT NULL);
    CREATE TABLE possible_duplicates (first_paper_id TEXT NOT NULL, second_paper_id TEXT NOT NULL,
        score INTEGER NOT NULL, reasons TEXT NOT NULL, dismissed INTEGER NOT NULL DEFAULT 0, found_at TEXT NOT NULL,
        dismissed_at TEXT, reopened_at TEXT, PRIMARY KEY (first_paper_id, second_paper_id));

    INSERT INTO imports(id, source_file_name, source_sha256, source_format, imported_at, record_count) VALUES
        ('scopus', 'scopus.csv', '', 'Scopus CSV', 'then', 1), ('wos', 'savedrecs.txt', '', 'Web of Science plain text', 'then', 1),
        ('ris', 'a.ris', '', 'RIS', 'then', 1), ('medline', 'pubmed.txt', '', 'PubMed MEDLINE text', 'then', 1),
        ('bib', 'scopus.bib', '', 'BibTeX', 'then', 2), ('plain', 'list.csv', '', 'CSV', 'then', 2);
    INSERT INTO papers(id, import_id, source_row, title, publication_year, original_record_json) VALUES
        ('s1', 'scopus', 2, 'Scopus paper', 2020,
         '{"Abstract":"An abstract.","Author Keywords":"work; platforms","Index Keywords":"labour","Title":"Scopus paper"}'),
        ('w1', 'wos', 1, 'WoS paper', 2021, '{"AB":"WoS abstract","DE":"gig work","ID":"EMPLOYMENT","TI":"WoS paper"}'),
        ('r1', 'ris', 1, 'RIS paper', NULL, '{"ID":"ref-12","KW":"one; two","N2":"RIS abstract","TI":"RIS paper"}'),
        ('m1', 'medline', 1, 'MEDLINE paper', NULL, '{"AB":"MEDLINE abstract","MH":"Humans; Work","OT":"burnout","TI":"MEDLINE paper"}'),
        ('b1', 'bib', 1, 'Scopus BibTeX paper', NULL,
         '{"abstract":"Bib abstract","author_keywords":"own words","keywords":"database words","title":"Scopus BibTeX paper"}'),
        ('b2', 'bib', 2, 'Other BibTeX paper', NULL, '{"keywords":"plain words","title":"Other BibTeX paper"}'),
        ('c1', 'plain', 2, 'Listed paper', NULL, '{"ID":"17","Keywords":"listed","Summary":"not recognised","Title":"Listed paper"}'),
        ('c2', 'plain', 3, 'Damaged row', NULL, 'not an object');
    INSERT INTO screening_rules VALUES ('rule', 'ABDC A', '{}', 'manifest', 'then', 1, 0);
    INSERT INTO paper_screening VALUES ('s1', 'rule', 'included', 'rated A', 'ABDC', 'A', 'ISSN', 'then'),
        -- left behind by a paper confirmed as a duplicate before decisions left with it
        ('gone', 'rule', 'excluded', 'not listed', NULL, NULL, 'ISSN', 'then');
    INSERT INTO possible_duplicates(first_paper_id, second_paper_id, score, reasons, found_at) VALUES ('b1', 'b2', 5, 'Same year', 'then');
)sql";

// One text per row of a query.
std::vector<std::string> texts(Database& database, std::string_view sql) {
    // Only column 0 is read, so callers join several columns into one string with ||. A value that
    // cannot be given as text becomes "?", which keeps the row in the list and makes it visible in
    // a failed comparison.
    std::vector<std::string> out;
    auto statement = database.prepare(sql);
    // EXPECT does not leave the function, so the loop tests the statement again. A query that
    // cannot be prepared records a failure and gives an empty list.
    EXPECT_TRUE(statement.has_value());
    while (statement && statement->step().value_or(false)) out.push_back(statement->column_text(0).value_or("?"));
    return out;
}

// What a version-9 project holds that the upgrade must keep.
std::vector<std::string> kept_rows(Database& database) {
    // The rows of all four queries go into one list, in query order. In SQL, || with a NULL gives
    // NULL for the whole string, hence the COALESCE on the year: r1 reads "r1|ris|1|RIS paper|-".
    // The original rows are left out because the upgrade moves them.
    std::vector<std::string> rows;
    for (std::string_view sql : {
             "SELECT id || '|' || import_id || '|' || source_row || '|' || title || '|' || COALESCE(publication_year, '-') "
             "FROM papers ORDER BY rowid",
             "SELECT paper_id || '|' || rule_id || '|' || decision FROM paper_screening",
             "SELECT first_paper_id || '|' || second_paper_id || '|' || score FROM possible_duplicates",
             "SELECT id || '|' || record_count FROM imports ORDER BY rowid",
         }) {
        // The list returned by texts lives until the loop ends, so its strings can be moved out
        // instead of copied.
        for (std::string& row : texts(database, sql)) rows.push_back(std::move(row));
    }
    return rows;
}

// The id in front ties each text to its paper. The tests build the same "id text" shape from
// paper_texts after the upgrade, so the two lists compare directly.
std::vector<std::string> originals_of_papers(Database& database) {
    return texts(database, "SELECT id || ' ' || original_record_json FROM papers ORDER BY rowid");
}

Database version_nine_project(const std::filesystem::path& file) {
    Database database = *Database::open(file);
    EXPECT_TRUE(database.execute("PRAGMA journal_mode = WAL"));  // as projects are kept
    // The script adds a decision for the paper 'gone', which papers does not hold, so it must run
    // while foreign keys are not enforced. A caller that wants them on has to turn them on
    // afterwards.
    EXPECT_TRUE(database.execute(kVersionNineProject));
    return database;
}

}  // namespace

// Each paper's original row moves to paper_texts as it was, with the abstract
// and keywords its format names; papers loses the column and keeps the rest.
TEST(TextsStep, VersionNineProjectMovesItsTextsAndKeepsEverythingElse) {
    TempDir folder;
    Database database = version_nine_project(folder.path() / "dataset.db");
    const auto kept = kept_rows(database);
    const auto originals = originals_of_papers(database);

    // As every project connection is: an old leftover that breaks a foreign key does not stop the upgrade.
    ASSERT_TRUE(database.execute("PRAGMA foreign_keys = ON"));
    // ASSERT rather than EXPECT, since the queries below name paper_texts, which a version 9
    // project does not have.
    ASSERT_EQ(migrate(database), kLatestSchemaVersion);

    // The 17 strings are 8 papers, 2 decisions, 1 possible duplicate and 6 imports. They include
    // "gone|rule|excluded", so even the decision whose paper is missing must survive with foreign
    // keys on.
    EXPECT_EQ(kept_rows(database), kept);
    EXPECT_EQ(texts(database, "SELECT COUNT(*) FROM pragma_table_info('papers') WHERE name = 'original_record_json'"),
              std::vector<std::string>{"0"});
    // The text must arrive exactly as stored, including c2's "not an object", which is not JSON.
    // Sorting both sides by rowid also requires paper_texts to be filled in the order of the
    // papers.
    EXPECT_EQ(texts(database, "SELECT paper_id || ' ' || original_record_json FROM paper_texts ORDER BY rowid"), originals);
    // A NULL shows as "-", while an empty text would leave nothing between the bars. In BibTeX the
    // meaning of keywords depends on its neighbours: b1 also has author_keywords, so its keywords
    // become index keywords, but b2 has keywords alone and they count as the author's.
    EXPECT_EQ(texts(database, "SELECT paper_id || ' | ' || COALESCE(abstract, '-') || ' | ' || COALESCE(author_keywords, '-') || "
                              "' | ' || COALESCE(index_keywords, '-') FROM paper_texts ORDER BY rowid"),
              (std::vector<std::string>{
                  "s1 | An abstract. | work; platforms | labour",
                  "w1 | WoS abstract | gig work | EMPLOYMENT",
                  "r1 | RIS abstract | one; two | -",  // a RIS ID is the reference's number
                  "m1 | MEDLINE abstract | burnout | Humans; Work",
                  "b1 | Bib abstract | own words | database words",
                  "b2 | - | plain words | -",
                  "c1 | - | listed | -",  // a table's ID column numbers its rows
                  "c2 | - | - | -",
              }));
    // The check names one table because a check of the whole database would also report the
    // leftover decision for 'gone'.
    EXPECT_EQ(texts(database, "SELECT COUNT(*) FROM pragma_foreign_key_check('paper_texts')"), std::vector<std::string>{"0"});

    // The result has two layers: the outer one is the read itself, the inner one the paper's row.
    // Both must be present before the lines below look inside.
    auto read = read_paper_texts(database, "s1");
    ASSERT_TRUE(read && *read);
    EXPECT_EQ((*read)->abstract, "An abstract.");
    EXPECT_EQ((*read)->index_keywords, "labour");
    // An unknown paper is a successful read that found nothing, so the outer layer can be
    // dereferenced and the inner one is empty.
    EXPECT_FALSE(*read_paper_texts(database, "nobody"));
}

// Killed after every write of the step and before its commit, the project is
// left as version 9 with its rows; the next open upgrades it.
TEST(TextsStep, KilledBeforeTheCommitLeavesTheOldProjectWhole) {
    TempDir folder;
    const auto file = folder.path() / "dataset.db";
    std::vector<std::string> kept, originals;
    {
        // The block ends the life of this connection before the fork. A SQLite connection must not
        // be carried into a child process, so child and parent each open the file themselves.
        Database database = version_nine_project(file);
        kept = kept_rows(database);
        originals = originals_of_papers(database);
    }
    pid_t child = fork();
    ASSERT_NE(child, -1);
    // Setting the variable in the child changes only the child's environment, so the parent's own
    // migrate below runs to its end. This branch must finish with _exit, or the child would return
    // into the test runner and go on with the remaining tests.
    if (child == 0) {
        ::setenv("VANTREL_TEST_EXIT_AT", "upgrade-10-before-commit", 1);
        auto database = Database::open(file);
        // If the open fails or migrate returns, control falls through to exit status 0, which the
        // parent compares with kTestExitCode.
        if (database) (void)migrate(*database);
        ::_exit(0);  // the point was never reached
    }
    int status = 0;
    // Waiting until the child has ended means that no other process is using the file when the
    // parent opens it.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only after a normal exit, so a child ended by a signal must fail
    // here first.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), kTestExitCode) << "the upgrade never reached its commit";

    // Opening the file anew makes SQLite read its write-ahead log again and leave out whatever has
    // no commit, which is how version 9 comes back.
    Database database = *Database::open(file);
    EXPECT_EQ(current_version(database), 9);
    // SQLite creates tables inside the transaction too, so the new table itself must be gone, not
    // just its rows.
    EXPECT_EQ(texts(database, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'paper_texts'"), std::vector<std::string>{"0"});
    EXPECT_EQ(originals_of_papers(database), originals);
    EXPECT_EQ(kept_rows(database), kept);

    // The second attempt starts from version 9 again. Equality with the eight originals shows that
    // the interrupted one left no texts behind to be doubled.
    ASSERT_EQ(migrate(database), kLatestSchemaVersion);
    EXPECT_EQ(texts(database, "SELECT paper_id || ' ' || original_record_json FROM paper_texts ORDER BY rowid"), originals);
}
