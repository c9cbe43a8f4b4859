#include "commands/duplicates/ledger.h"

// g++ 12 reports nested optionals and expected values built from them as
// "maybe uninitialized" here although every path sets them.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <functional>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "commands/project/database.h"
#include "commands/schema/paper_texts.h"
#include "commands/schema/texts_step.h"
#include "core/clock.h"
#include "core/ids.h"
#include "core/sqlite.h"
#include "duplicates/kept_record.h"
#include "duplicates/ledger_record.h"
#include "journals/matching.h"

namespace {

// Ties of file name and row (two files of one name) keep the order the rows were logged in.
constexpr std::string_view kReadLedger = R"sql(SELECT i.source_file_name, d.source_row, d.title, d.publication_year,
                    COALESCE(d.source_title, ''), COALESCE(d.doi, ''), d.matched_on, d.id,
                    COALESCE(d.kept_paper_id, '')
             FROM import_duplicates d JOIN imports i ON i.id = d.import_id
             WHERE d.restored = 0
             ORDER BY i.source_file_name, d.source_row, d.rowid)sql";

constexpr std::string_view kKeptById = R"sql(SELECT p.title, i.source_file_name
                     FROM papers p JOIN imports i ON i.id = p.import_id
                     WHERE p.id = ?1)sql";

constexpr std::string_view kKeptByDoi = R"sql(SELECT p.title, i.source_file_name
                     FROM papers p JOIN imports i ON i.id = p.import_id
                     WHERE p.doi = ?1 ORDER BY p.rowid LIMIT 1)sql";

// A paper with a DOI never took a title key at import, so only papers without one can be kept in a title duplicate's place.
// Both lookups name the first paper saved, which is the one the import kept.
constexpr std::string_view kKeptByTitle = R"sql(SELECT p.title, i.source_file_name
                     FROM papers p JOIN imports i ON i.id = p.import_id
                     WHERE p.publication_year IS ?1 AND COALESCE(p.doi, '') = ''
                     ORDER BY p.rowid)sql";

constexpr std::string_view kLedgerRowColumns = R"sql(SELECT d.id, d.import_id, d.title, d.publication_year,
                    d.source_title, d.doi, d.restored, d.source_row, d.record_json, d.kept_paper_id
             FROM import_duplicates d JOIN imports i ON i.id = d.import_id
             )sql";
// Unrestored rows first, each group in the order the rows were logged.
constexpr std::string_view kFindByFileAndRow =
    "WHERE i.source_file_name = ?1 AND d.source_row = ?2\n             ORDER BY d.restored, d.rowid";
constexpr std::string_view kFindById = "WHERE d.id = ?1";
// A reviewer's confirmation names the kept paper, and its whole record the paper that left; either
// paper of the pair may have stayed.
constexpr std::string_view kFindConfirmed = R"sql(WHERE d.record_json IS NOT NULL AND json_valid(d.record_json)
               AND ((d.kept_paper_id = ?1 AND json_extract(d.record_json, '$.paperId') = ?2)
                    OR (d.kept_paper_id = ?2 AND json_extract(d.record_json, '$.paperId') = ?1))
             ORDER BY d.restored, d.rowid)sql";

constexpr std::string_view kInsertPaper = R"sql(INSERT INTO papers(
                id, import_id, source_row, title, authors_raw,
                publication_year, source_title, doi, issn, citation_count
            ) VALUES (?1, ?2, ?3, ?4, '', ?5, ?6, ?7, '', NULL))sql";
constexpr std::string_view kInsertWholePaper = R"sql(INSERT INTO papers(
                id, import_id, source_row, title, authors_raw,
                publication_year, source_title, doi, issn,
                citation_count, document_type, language
            ) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12))sql";
constexpr std::string_view kImportFormat = "SELECT source_format FROM imports WHERE id = ?1";
constexpr std::string_view kMarkRestored = "UPDATE import_duplicates SET restored = 1, restored_at = ?1 WHERE id = ?2";
constexpr std::string_view kCorrectImportCounts = R"sql(UPDATE imports SET record_count = record_count + 1,
                                duplicates_skipped = MAX(duplicates_skipped - 1, 0)
             WHERE id = ?1)sql";
constexpr std::string_view kCountUnrestored = "SELECT COUNT(*) FROM import_duplicates WHERE restored = 0";

Result<Database> open_ledger(const std::string& project_path, ProjectAccess access) {
    return TRY(open_project_database(project_path, access)).database;
}

// Prepares one INSERT or UPDATE and runs it with `values`.
template <class... Values>
Status run_statement(Database& database, std::string_view sql, const Values&... values) {
    Statement statement = TRY(database.prepare(sql));
    return statement.execute(values...);
}

// The ledger rows, and beside each the id of the paper it names as kept (empty when it names none).
Result<std::vector<RecordedDuplicate>> read_ledger(Database& database, std::vector<std::string>& kept_ids) {
    const char* unreadable = "The duplicate ledger could not be read.";
    Statement rows = TRY(with_sentence(database.prepare(kReadLedger), unreadable));
    std::vector<RecordedDuplicate> ledger;
    while (TRY(with_sentence(rows.step(), unreadable))) {
        auto row = [&]() -> Result<RecordedDuplicate> {
            return RecordedDuplicate{TRY(rows.column_text(0)),
                                     TRY(rows.column_int<uint64_t>(1)),
                                     TRY(rows.column_text(2)),
                                     TRY(rows.column_optional_int<int32_t>(3)),
                                     TRY(rows.column_text(4)),
                                     TRY(rows.column_text(5)),
                                     TRY(rows.column_text(6)),
                                     std::nullopt,
                                     std::nullopt,
                                     TRY(rows.column_text(7))};
        }();
        ledger.push_back(TRY(with_sentence(std::move(row), "A duplicate record is damaged.")));
        kept_ids.push_back(TRY(with_sentence(rows.column_text(8), "A duplicate record is damaged.")));
    }
    return ledger;
}

void find_kept_by_id(Statement& lookup, RecordedDuplicate& duplicate, const std::string& kept_id) {
    auto found = [&]() -> Status {
        TRY_VOID(lookup.reset());
        TRY_VOID(lookup.bind(1, kept_id));
        if (!TRY(lookup.step())) return {};
        std::string title = TRY(lookup.column_text(0));
        duplicate.kept_file = TRY(lookup.column_text(1));
        duplicate.kept_title = std::move(title);
        return {};
    }();
    (void)found;  // a failed lookup leaves the kept record to the rule
}

void find_kept_by_doi(Statement& lookup, RecordedDuplicate& duplicate) {
    auto found = [&]() -> Status {
        TRY_VOID(lookup.reset());
        TRY_VOID(lookup.bind(1, duplicate.doi));
        if (!TRY(lookup.step())) return {};
        std::string title = TRY(lookup.column_text(0));
        duplicate.kept_file = TRY(lookup.column_text(1));
        duplicate.kept_title = std::move(title);
        return {};
    }();
    (void)found;  // a failed lookup leaves the kept record unknown
}

// Finds the kept record of every title duplicate. Each year's papers are read
// once, in the order the lookup yields them, however many duplicates share
// that year; the first paper with a wanted title key is the kept one.
Status find_kept_by_title(Database& database, std::vector<RecordedDuplicate>& ledger, uint8_t level) {
    // Year -> title key -> the duplicates waiting for that key.
    std::map<std::optional<int32_t>, std::unordered_map<std::string, std::vector<RecordedDuplicate*>>> wanted;
    for (auto& duplicate : ledger) {
        if (duplicate.doi.empty() && !duplicate.kept_title) {
            wanted[duplicate.year][normalize_title_at(duplicate.title, level)].push_back(&duplicate);
        }
    }
    if (wanted.empty()) return {};
    Statement papers = TRY(with_sentence(database.prepare(kKeptByTitle), "The duplicate ledger could not be resolved."));
    for (auto& [year, keys] : wanted) {
        if (!papers.reset() || !papers.bind(1, year)) continue;
        size_t open_keys = keys.size();
        // A failure to step ends this year's search with what was found.
        for (auto more = papers.step(); open_keys > 0 && more && *more; more = papers.step()) {
            auto title = papers.column_text(0);
            auto file = papers.column_text(1);
            if (!title || !file) continue;  // an unreadable paper is passed over
            auto it = keys.find(normalize_title_at(*title, level));
            if (it == keys.end() || it->second.empty()) continue;
            for (RecordedDuplicate* duplicate : it->second) {
                duplicate->kept_title = *title;
                duplicate->kept_file = *file;
            }
            it->second.clear();
            --open_keys;
        }
    }
    return {};
}

struct LedgerRow {
    std::string id;
    std::string import_id;
    std::string title;
    std::optional<int32_t> year;
    std::optional<std::string> source_title;
    std::optional<std::string> doi;
    bool restored = false;
    int64_t source_row = 0;
    std::optional<std::string> record_json;  // the whole record, in rows logged since the ledger keeps it
    std::optional<std::string> kept_paper_id;
};

Result<Statement> prepare_ledger_row(Database& database, std::string_view condition) {
    std::string sql(kLedgerRowColumns);
    sql += condition;
    return database.prepare(sql);
}

// The first row `statement` (bound already) yields.
Result<LedgerRow> read_ledger_row(Statement& statement) {
    if (!TRY(statement.step())) return fail("no such row");
    return LedgerRow{TRY(statement.column_text(0)),
                     TRY(statement.column_text(1)),
                     TRY(statement.column_text(2)),
                     TRY(statement.column_optional_int<int32_t>(3)),
                     TRY(statement.column_optional_text(4)),
                     TRY(statement.column_optional_text(5)),
                     TRY(statement.column_int<int64_t>(6)) != 0,
                     TRY(statement.column_int<int64_t>(7)),
                     TRY(statement.column_optional_text(8)),
                     TRY(statement.column_optional_text(9))};
}

// The format of the file the row came from, for reading its texts ("" when the import is unknown).
Result<std::string> import_format(Database& database, const std::string& import_id) {
    Statement select = TRY(database.prepare(kImportFormat));
    TRY_VOID(select.bind(1, import_id));
    if (!TRY(select.step())) return std::string();
    return select.column_text(0);
}

// The whole record when the row keeps it; otherwise what the ledger always held.
// The ledger keeps the original row, not the texts read from it, so they are read again.
Status insert_restored_paper(Database& database, const LedgerRow& row) {
    PaperTextsWriter texts = TRY(PaperTextsWriter::prepare(database));
    if (!row.record_json) {
        const std::string paper_id = new_uuid_v4();
        TRY_VOID(run_statement(database, kInsertPaper, paper_id, row.import_id, row.source_row, row.title, row.year,
                               row.source_title, row.doi));
        return texts.write(paper_id, "", "", "", "{}");
    }
    auto whole = read_ledger_record(*row.record_json);
    if (!whole) return fail("damaged record");
    // A paper confirmed as a duplicate comes back as itself: its pairs in the
    // queue and its screening decisions name it again.
    const std::string paper_id = whole->paper_id.empty() ? new_uuid_v4() : whole->paper_id;
    TRY_VOID(run_statement(database, kInsertWholePaper, paper_id, row.import_id, row.source_row, whole->title,
                           whole->authors_raw, whole->publication_year, whole->source_title, whole->doi, whole->issn,
                           whole->citation_count, whole->document_type, whole->language));
    const RecordTexts read =
        texts_of_original_json(TRY(import_format(database, row.import_id)), whole->original_record_json);
    TRY_VOID(texts.write(paper_id, read.abstract, read.author_keywords, read.index_keywords, whole->original_record_json));
    // The kept paper gives back what it took from this record.
    if (row.kept_paper_id) TRY_VOID(put_back_kept_fields(database, *row.kept_paper_id, whole->kept_before));
    return give_back_paper_decisions(database, paper_id, whole->screening);
}

// Finds the ledger row with `find` under the write lock, so that two windows
// restoring the same row never bring the record back twice.
Result<uint64_t> restore(Database& database, const std::function<Result<LedgerRow>()>& find) {
    const std::string restored_at = now_rfc3339();
    {
        Transaction transaction =
            TRY(begin_project_write(database, "Vantrel could not begin restoring the record safely."));
        LedgerRow row = TRY(with_sentence(find(), "That duplicate record could not be found."));
        if (row.restored) return fail("That record has already been restored.");
        TRY_VOID(with_sentence(insert_restored_paper(database, row), "The record could not be restored into the dataset."));
        TRY_VOID(with_sentence(run_statement(database, kMarkRestored, restored_at, row.id), "The restore could not be recorded."));
        TRY_VOID(with_sentence(run_statement(database, kCorrectImportCounts, row.import_id),
                               "The import history could not be updated."));
        TRY_VOID(with_sentence(transaction.commit(), "The restore could not be saved."));
    }
    auto count = [&]() -> Result<uint64_t> {
        Statement statement = TRY(database.prepare(kCountUnrestored));
        if (!TRY(statement.step())) return fail("no count");
        return statement.column_int<uint64_t>(0);
    }();
    return with_sentence(std::move(count), "The duplicate ledger could not be re-read.");
}

}  // namespace

Json to_json(const RecordedDuplicate& d) {
    Json out = Json::object();
    out["fileName"] = d.file_name;
    out["sourceRow"] = d.source_row;
    out["title"] = d.title;
    out["year"] = optional_json(d.year);
    out["journal"] = d.journal;
    out["doi"] = d.doi;
    out["matchedOn"] = d.matched_on;
    out["keptTitle"] = optional_json(d.kept_title);
    out["keptFile"] = optional_json(d.kept_file);
    out["id"] = d.id;
    return out;
}

Result<std::vector<RecordedDuplicate>> list_import_duplicates(const std::string& project_path) {
    Database database = TRY(open_ledger(project_path, ProjectAccess::read));
    std::vector<std::string> kept_ids;
    std::vector<RecordedDuplicate> ledger = TRY(read_ledger(database, kept_ids));

    if (auto id_lookup = database.prepare(kKeptById)) {
        for (size_t i = 0; i < ledger.size(); ++i) {
            if (!kept_ids[i].empty()) find_kept_by_id(*id_lookup, ledger[i], kept_ids[i]);
        }
    }
    if (auto doi_lookup = database.prepare(kKeptByDoi)) {
        for (auto& duplicate : ledger) {
            if (!duplicate.doi.empty() && !duplicate.kept_title) find_kept_by_doi(*doi_lookup, duplicate);
        }
    }
    TRY_VOID(find_kept_by_title(database, ledger, title_matching_level()));
    return ledger;
}

Result<uint64_t> restore_duplicate_by_id(const std::string& project_path, const std::string& duplicate_id) {
    Database database = TRY(open_ledger(project_path, ProjectAccess::write));
    auto find = [&]() -> Result<LedgerRow> {
        Statement statement = TRY(prepare_ledger_row(database, kFindById));
        TRY_VOID(statement.bind(1, duplicate_id));
        return read_ledger_row(statement);
    };
    return restore(database, find);
}

Result<uint64_t> restore_confirmed_duplicate(const std::string& project_path, const std::string& first_paper_id,
                                             const std::string& second_paper_id) {
    Database database = TRY(open_ledger(project_path, ProjectAccess::write));
    auto find = [&]() -> Result<LedgerRow> {
        Statement statement = TRY(prepare_ledger_row(database, kFindConfirmed));
        TRY_VOID(statement.bind(1, first_paper_id));
        TRY_VOID(statement.bind(2, second_paper_id));
        return read_ledger_row(statement);
    };
    return restore(database, find);
}

Result<uint64_t> restore_duplicate(const std::string& project_path, const std::string& file_name, uint64_t source_row) {
    Database database = TRY(open_ledger(project_path, ProjectAccess::write));
    auto find = [&]() -> Result<LedgerRow> {
        Statement statement = TRY(prepare_ledger_row(database, kFindByFileAndRow));
        TRY_VOID(statement.bind(1, file_name));
        TRY_VOID(statement.bind(2, source_row));
        return read_ledger_row(statement);
    };
    return restore(database, find);
}
