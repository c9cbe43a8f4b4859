#include "commands/schema/migrations.h"

#include <array>
#include <string>
#include <string_view>

#include "commands/schema/texts_step.h"
#include "core/clock.h"
#include "core/test_exit_point.h"

namespace {

constexpr std::string_view kCreateVersionTable = R"sql(CREATE TABLE IF NOT EXISTS schema_migrations (
    version INTEGER PRIMARY KEY,
    applied_at TEXT NOT NULL
);)sql";

constexpr std::array<std::string_view, kLatestSchemaVersion> kSteps = {
    // Step 1
    R"sql(CREATE TABLE IF NOT EXISTS imports (
    id TEXT PRIMARY KEY,
    source_file_name TEXT NOT NULL,
    source_sha256 TEXT NOT NULL,
    source_format TEXT NOT NULL,
    imported_at TEXT NOT NULL,
    record_count INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS papers (
    id TEXT PRIMARY KEY,
    import_id TEXT NOT NULL REFERENCES imports(id),
    source_row INTEGER NOT NULL,
    title TEXT NOT NULL,
    authors_raw TEXT,
    publication_year INTEGER,
    source_title TEXT,
    doi TEXT,
    issn TEXT,
    citation_count INTEGER,
    original_record_json TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_papers_year ON papers(publication_year);
CREATE INDEX IF NOT EXISTS idx_papers_source_title ON papers(source_title);
CREATE INDEX IF NOT EXISTS idx_papers_doi ON papers(doi);
CREATE INDEX IF NOT EXISTS idx_papers_issn ON papers(issn);)sql",
    // Step 2
    R"sql(CREATE TABLE IF NOT EXISTS screening_rules (
    id TEXT PRIMARY KEY,
    label TEXT NOT NULL,
    rule_json TEXT NOT NULL,
    data_manifest TEXT NOT NULL,
    created_at TEXT NOT NULL,
    included_count INTEGER NOT NULL,
    excluded_count INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS paper_screening (
    paper_id TEXT NOT NULL REFERENCES papers(id),
    rule_id TEXT NOT NULL REFERENCES screening_rules(id),
    decision TEXT NOT NULL,
    reason TEXT NOT NULL,
    qualifying_list TEXT,
    qualifying_grade TEXT,
    match_method TEXT NOT NULL,
    decided_at TEXT NOT NULL,
    PRIMARY KEY (paper_id, rule_id)
);
CREATE INDEX IF NOT EXISTS idx_screening_rule ON paper_screening(rule_id);
CREATE INDEX IF NOT EXISTS idx_screening_decision
    ON paper_screening(rule_id, decision);)sql",
    // Step 3
    R"sql(ALTER TABLE imports ADD COLUMN duplicates_skipped INTEGER NOT NULL DEFAULT 0;)sql",
    // Step 4
    R"sql(CREATE TABLE IF NOT EXISTS import_duplicates (
    id TEXT PRIMARY KEY,
    import_id TEXT NOT NULL REFERENCES imports(id),
    source_row INTEGER NOT NULL,
    title TEXT NOT NULL,
    publication_year INTEGER,
    source_title TEXT,
    doi TEXT,
    matched_on TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_import_duplicates_import
    ON import_duplicates(import_id);)sql",
    // Step 5
    R"sql(ALTER TABLE import_duplicates ADD COLUMN restored INTEGER NOT NULL DEFAULT 0;
ALTER TABLE import_duplicates ADD COLUMN restored_at TEXT;
ALTER TABLE papers ADD COLUMN excluded_by_user INTEGER NOT NULL DEFAULT 0;)sql",
    // Step 6
    R"sql(ALTER TABLE imports ADD COLUMN records_skipped INTEGER NOT NULL DEFAULT 0;)sql",
    // Step 7
    R"sql(ALTER TABLE papers ADD COLUMN document_type TEXT;
ALTER TABLE papers ADD COLUMN language TEXT;
CREATE INDEX IF NOT EXISTS idx_papers_document_type ON papers(document_type);
CREATE INDEX IF NOT EXISTS idx_papers_language ON papers(language);
CREATE TABLE IF NOT EXISTS prisma_report (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    report_json TEXT NOT NULL,
    updated_at TEXT NOT NULL
);)sql",
    // Step 8: the queue of possible duplicates, and ledger rows that name the
    // kept paper and keep the whole record.
    R"sql(CREATE TABLE IF NOT EXISTS possible_duplicates (
    first_paper_id TEXT NOT NULL,
    second_paper_id TEXT NOT NULL,
    score INTEGER NOT NULL,
    reasons TEXT NOT NULL,
    dismissed INTEGER NOT NULL DEFAULT 0,
    found_at TEXT NOT NULL,
    dismissed_at TEXT,
    PRIMARY KEY (first_paper_id, second_paper_id)
);
ALTER TABLE import_duplicates ADD COLUMN kept_paper_id TEXT;
ALTER TABLE import_duplicates ADD COLUMN record_json TEXT;)sql",
    // Step 9: a dismissal that was taken back says when.
    R"sql(ALTER TABLE possible_duplicates ADD COLUMN reopened_at TEXT;)sql",
    // Step 10: the long texts leave papers for a table of their own; the rows
    // move over in move_texts_out_of_papers, within this step's transaction.
    R"sql(CREATE TABLE IF NOT EXISTS paper_texts (
    paper_id TEXT PRIMARY KEY REFERENCES papers(id),
    abstract TEXT,
    author_keywords TEXT,
    index_keywords TEXT,
    original_record_json TEXT NOT NULL
);)sql",
    // Step 11: the title and abstract screening stage. Decisions name papers
    // without a foreign key: a paper that leaves as a confirmed duplicate keeps
    // its decisions, which count again if it is restored.
    R"sql(CREATE TABLE IF NOT EXISTS abstract_screening_stage (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    scope_rule_id TEXT,
    include_terms_json TEXT NOT NULL DEFAULT '[]',
    exclude_terms_json TEXT NOT NULL DEFAULT '[]',
    proposed_paper_id TEXT,
    proposed_order TEXT
);
INSERT OR IGNORE INTO abstract_screening_stage (id) VALUES (1);
CREATE TABLE IF NOT EXISTS abstract_exclusion_reasons (
    id INTEGER PRIMARY KEY,
    label TEXT NOT NULL UNIQUE,
    position INTEGER NOT NULL
);
INSERT OR IGNORE INTO abstract_exclusion_reasons (id, label, position) VALUES
    (1, 'Wrong population', 1), (2, 'Wrong intervention or exposure', 2), (3, 'Wrong study design', 3),
    (4, 'Wrong outcome', 4), (5, 'Not empirical', 5), (6, 'Wrong publication type', 6), (7, 'Wrong language', 7);
CREATE TABLE IF NOT EXISTS abstract_decision_events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    paper_id TEXT NOT NULL,
    decision TEXT CHECK (decision IN ('include', 'exclude', 'maybe')),
    reason_id INTEGER REFERENCES abstract_exclusion_reasons(id),
    note TEXT,
    decided_at TEXT NOT NULL,
    reading_position INTEGER,
    proposed_by_model INTEGER NOT NULL DEFAULT 0,
    undo_of INTEGER REFERENCES abstract_decision_events(id),
    undone INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_abstract_events_paper ON abstract_decision_events(paper_id, id);
CREATE TABLE IF NOT EXISTS abstract_decisions (
    paper_id TEXT PRIMARY KEY,
    decision TEXT NOT NULL CHECK (decision IN ('include', 'exclude', 'maybe')),
    reason_id INTEGER REFERENCES abstract_exclusion_reasons(id),
    note TEXT,
    event_id INTEGER NOT NULL REFERENCES abstract_decision_events(id)
);
CREATE INDEX IF NOT EXISTS idx_abstract_decisions_event ON abstract_decisions(event_id);)sql",
};
constexpr int64_t kTextsStep = 10;
// Indexes that only make reading faster (the journal overview groups papers by
// source title and ISSN). They belong to no numbered step, so a project keeps
// the version number that older builds know and still opens there; migrate
// adds them wherever they are missing, new projects included.
constexpr std::string_view kSpeedIndexes = R"sql(CREATE INDEX IF NOT EXISTS idx_papers_source_title_issn
    ON papers(source_title, issn);)sql";

constexpr std::string_view kReadVersion = "SELECT MAX(version) FROM schema_migrations";
constexpr std::string_view kRecordStep = "INSERT INTO schema_migrations(version, applied_at) VALUES (?1, ?2)";

Result<int64_t> read_largest_version(Database& database) {
    Statement statement = TRY(database.prepare(kReadVersion));
    if (!TRY(statement.step())) return fail("no row");
    std::optional<int64_t> largest = TRY(statement.column_optional_int<int64_t>(0));
    return largest.value_or(0);  // an empty table is version 0
}

Status record_step(Database& database, int64_t version, const std::string& applied_at) {
    Statement statement = TRY(database.prepare(kRecordStep));
    TRY_VOID(statement.bind(1, version));
    TRY_VOID(statement.bind(2, applied_at));
    TRY_VOID(statement.step());
    return {};
}

// One step in one transaction: either all of it is stored together with its
// version row, or nothing of it is.
Status apply_step(Database& database, int64_t version, const std::string& applied_at) {
    Transaction transaction =
        TRY(with_sentence(Transaction::begin(database), "Vantrel could not begin upgrading the project safely."));
    std::string number = std::to_string(version);
    TRY_VOID(with_sentence(database.execute(kSteps[version - 1]),
                           "The project could not be upgraded to version " + number + "."));
    if (version == kTextsStep) {
        TRY_VOID(with_sentence(move_texts_out_of_papers(database),
                               "The project could not be upgraded to version " + number + "."));
    }
    TRY_VOID(with_sentence(record_step(database, version, applied_at),
                           "Project version " + number + " could not be recorded."));
    exit_if_test_point("upgrade-" + number + "-before-commit");
    TRY_VOID(with_sentence(transaction.commit(), "The upgrade to version " + number + " could not be saved."));
    return {};
}

}  // namespace

Result<int64_t> current_version(Database& database) {
    TRY_VOID(with_sentence(database.execute(kCreateVersionTable), "The project version history could not be prepared."));
    return with_sentence(read_largest_version(database), "The project version could not be read.");
}

Result<int64_t> migrate(Database& database) {
    int64_t current = TRY(current_version(database));
    if (current > kLatestSchemaVersion) {
        return fail("This project was created by a newer version of Vantrel Studio. Update the app to open it.");
    }
    // Every step applied in one call records the same time.
    std::string applied_at = now_rfc3339();
    for (int64_t version = 1; version <= kLatestSchemaVersion; ++version) {
        if (version > current) TRY_VOID(apply_step(database, version, applied_at));
    }
    // A project that cannot be written (on read-only media) still opens, only
    // without the speed it would gain.
    (void)database.execute(kSpeedIndexes);
    return current_version(database);
}
