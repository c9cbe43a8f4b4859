/*
 * Lets a reviewer work through stored pairs of possibly duplicate papers: listing them, removing
 * one paper of a pair, or setting a pair aside and bringing it back. Each public call opens the
 * project database afresh, so the calls share nothing but what is stored there. Those that change
 * data check the pair and write inside one transaction, then count the open pairs on the same
 * connection once it is committed. Confirming is the one decision that touches papers: it reads
 * the removed paper whole, packs it into a ledger row and only then deletes it. Listing and
 * confirming both ask second_is_better which paper to keep.
 */
#include "commands/duplicates/queue.h"

#include "commands/project/database.h"
#include "core/clock.h"
#include "core/ids.h"
#include "duplicates/kept_record.h"
#include "duplicates/ledger_record.h"
#include "duplicates/paper_decisions.h"
#include "duplicates/possible_duplicates.h"

namespace {

// Two leading columns, then eight for each paper in the same order, which lets read_queued_paper
// serve both halves. The inner joins drop a pair as soon as one of its papers is gone, without
// touching the queue row. Missing texts become empty strings, while the year stays null so that an
// unknown year can be told apart. The text ends in white space because a WHERE clause is appended
// to it.
constexpr std::string_view kSelectPairs = R"sql(SELECT q.score, q.reasons,
                    a.id, a.title, COALESCE(a.authors_raw, ''), a.publication_year, COALESCE(a.source_title, ''),
                    COALESCE(a.doi, ''), ia.source_file_name, a.source_row,
                    b.id, b.title, COALESCE(b.authors_raw, ''), b.publication_year, COALESCE(b.source_title, ''),
                    COALESCE(b.doi, ''), ib.source_file_name, b.source_row
             FROM possible_duplicates q
             JOIN papers a ON a.id = q.first_paper_id JOIN imports ia ON ia.id = a.import_id
             JOIN papers b ON b.id = q.second_paper_id JOIN imports ib ON ib.id = b.import_id
             )sql";
// Pairs with equal scores follow their rowid, so their order does not change from one listing to
// the next.
constexpr std::string_view kOpenPairs = "WHERE q.dismissed = 0 ORDER BY q.score DESC, q.rowid";
// The latest dismissal first.
constexpr std::string_view kDismissedPairs = "WHERE q.dismissed = 1 ORDER BY q.dismissed_at DESC, q.rowid DESC";
// A pair is there to decide only while both its papers are in the dataset.
constexpr const char* kSelectPair = R"sql(SELECT q.dismissed FROM possible_duplicates q
             JOIN papers a ON a.id = q.first_paper_id JOIN papers b ON b.id = q.second_paper_id
             WHERE q.first_paper_id = ?1 AND q.second_paper_id = ?2)sql";
// The left join keeps a paper that has no texts row; its original record is then the empty object
// '{}'. read_whole_paper reads these columns by number, so a change in their order has to be made
// there too.
constexpr const char* kSelectPaper = R"sql(SELECT p.import_id, p.source_row, p.title, COALESCE(p.authors_raw, ''),
                    p.publication_year, COALESCE(p.source_title, ''), COALESCE(p.doi, ''), COALESCE(p.issn, ''),
                    p.citation_count, COALESCE(t.original_record_json, '{}'), COALESCE(p.document_type, ''),
                    COALESCE(p.language, '')
             FROM papers p LEFT JOIN paper_texts t ON t.paper_id = p.id WHERE p.id = ?1)sql";
// The placeholders are numbered in the order in which confirm_duplicate passes its values to run.
constexpr const char* kInsertConfirmed = R"sql(INSERT INTO import_duplicates(
                    id, import_id, source_row, title, publication_year,
                    source_title, doi, matched_on, kept_paper_id, record_json
                ) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10))sql";
// The texts row goes first: it names the paper.
constexpr const char* kDeletePaperTexts = "DELETE FROM paper_texts WHERE paper_id = ?1";
constexpr const char* kDeletePaper = "DELETE FROM papers WHERE id = ?1";
// Moves one record from the imported count to the skipped count: 120 records and 4 skipped become
// 119 and 5. MAX stops the record count at 0, while the skipped count still rises.
constexpr const char* kCountConfirmed = R"sql(UPDATE imports SET record_count = MAX(record_count - 1, 0),
                                duplicates_skipped = duplicates_skipped + 1
             WHERE id = ?1)sql";
// Only the flag and the time change, so the pair keeps its score and reasons and can be reopened
// later.
constexpr const char* kDismissPair = R"sql(UPDATE possible_duplicates SET dismissed = 1, dismissed_at = ?3
             WHERE first_paper_id = ?1 AND second_paper_id = ?2)sql";
// Leaves dismissed_at as it was and writes the new time to a column of its own.
constexpr const char* kReopenPair = R"sql(UPDATE possible_duplicates SET dismissed = 0, reopened_at = ?3
             WHERE first_paper_id = ?1 AND second_paper_id = ?2)sql";

// The access mode is the caller's choice: the two listings ask for read, every call that changes
// the queue asks for write.
Result<Database> open_queue_database(const std::string& project_path, ProjectAccess access) {
    return TRY(open_project_database(project_path, access)).database;
}

// `at` is the column of the paper's id, and the other seven fields follow it. With `at` 10 the
// title comes from column 11 and the source row from column 17. The order has to stay that of
// kSelectPairs.
Result<QueuedPaper> read_queued_paper(const Statement& row, int at) {
    QueuedPaper paper;
    paper.paper_id = TRY(row.column_text(at));
    paper.title = TRY(row.column_text(at + 1));
    paper.authors = TRY(row.column_text(at + 2));
    paper.year = TRY(row.column_optional_int<int64_t>(at + 3));
    paper.journal = TRY(row.column_text(at + 4));
    paper.doi = TRY(row.column_text(at + 5));
    paper.file_name = TRY(row.column_text(at + 6));
    paper.source_row = TRY(row.column_int<int64_t>(at + 7));
    return paper;
}

Json to_json(const QueuedPaper& paper) {
    // The year starts as null and is replaced only when known, so the key is present either way.
    Json json = {{"paperId", paper.paper_id}, {"title", paper.title},     {"authors", paper.authors},
                 {"year", nullptr},           {"journal", paper.journal}, {"doi", paper.doi},
                 {"fileName", paper.file_name}, {"sourceRow", paper.source_row}};
    if (paper.year) json["year"] = *paper.year;
    return json;
}

// Whether the pair is dismissed; fails with the sentence for a pair that is not in the queue.
Result<bool> pair_dismissed(Database& database, const std::string& first, const std::string& second) {
    // The ids must come in the stored order, as the query compares first with first and second
    // with second. A pair that has lost one of its papers yields no row and gets the same answer
    // as one that was never queued.
    const char* unreadable = "The possible duplicates could not be read.";
    Statement select = TRY(with_sentence(database.prepare(kSelectPair), unreadable));
    TRY_VOID(with_sentence(select.bind(1, first), unreadable));
    TRY_VOID(with_sentence(select.bind(2, second), unreadable));
    if (!TRY(with_sentence(select.step(), unreadable))) return fail("That possible duplicate could not be found.");
    return TRY(with_sentence(select.column_int<int64_t>(0), unreadable)) != 0;
}

// Fails with the sentence for a pair that is not open in the queue.
Status require_open_pair(Database& database, const std::string& first, const std::string& second) {
    if (TRY(pair_dismissed(database, first, second))) return fail("That pair was already dismissed as not a duplicate.");
    return {};
}

// The values fill ?1, ?2 and so on in the order given. Errors come back as they are, and callers
// wrap the call to attach their own sentence.
template <class... Values>
Status run(Database& database, const char* sql, const Values&... values) {
    Statement statement = TRY(database.prepare(sql));
    return statement.execute(values...);
}

// The import id and the source row go out through the reference parameters, because the ledger
// keeps them in columns of their own and not in the record. They are set only when the paper was
// found.
Result<LedgerRecord> read_whole_paper(Database& database, const std::string& paper_id, std::string& import_id,
                                      int64_t& source_row) {
    Statement select = TRY(database.prepare(kSelectPaper));
    TRY_VOID(select.bind(1, paper_id));
    if (!TRY(select.step())) return fail("no paper");
    import_id = TRY(select.column_text(0));
    source_row = TRY(select.column_int<int64_t>(1));
    // The members are filled by position, so this order has to follow that of LedgerRecord. The
    // last two start empty; confirm_duplicate sets the screening decisions and the kept paper's
    // earlier values afterwards.
    return LedgerRecord{TRY(select.column_text(2)),
                        TRY(select.column_text(3)),
                        TRY(select.column_optional_int<int32_t>(4)),
                        TRY(select.column_text(5)),
                        TRY(select.column_text(6)),
                        TRY(select.column_text(7)),
                        TRY(select.column_optional_int<uint32_t>(8)),
                        TRY(select.column_text(9)),
                        TRY(select.column_text(10)),
                        TRY(select.column_text(11)),
                        paper_id,
                        {},
                        Json::object()};
}

}  // namespace

Json to_json(const QueuedPair& pair) {
    return Json{{"first", to_json(pair.first)},
                {"second", to_json(pair.second)},
                {"score", pair.score},
                {"likely", pair.likely},
                {"reasons", pair.reasons},
                {"keep", pair.keep_second ? "second" : "first"}};
}

// The refresh and its count belong to one transaction, and the count is returned only once the
// commit has succeeded.
Result<uint64_t> find_project_possible_duplicates(const std::string& project_path) {
    Database database = TRY(open_queue_database(project_path, ProjectAccess::write));
    {
        Transaction transaction =
            TRY(begin_project_write(database, "Vantrel could not begin looking for duplicates safely."));
        const uint64_t open_pairs = TRY(refresh_possible_duplicates(database, now_rfc3339()));
        TRY_VOID(with_sentence(transaction.commit(), "The possible duplicates could not be saved."));
        return open_pairs;
    }
}

namespace {

// `which` is pasted into the SQL as it stands, so it must be one of the clause constants above and
// never text from outside.
Result<std::vector<QueuedPair>> list_pairs(const std::string& project_path, std::string_view which) {
    const std::string sentence = "The possible duplicates could not be read.";
    Database database = TRY(open_queue_database(project_path, ProjectAccess::read));
    Statement select = TRY(with_sentence(database.prepare(std::string(kSelectPairs) + std::string(which)), sentence));
    std::vector<QueuedPair> pairs;
    while (TRY(with_sentence(select.step(), sentence))) {
        QueuedPair pair;
        pair.score = TRY(with_sentence(select.column_int<int64_t>(0), sentence));
        // The threshold itself already counts as likely.
        pair.likely = pair.score >= kLikelyDuplicateScore;
        pair.reasons = TRY(with_sentence(select.column_text(1), sentence));
        // The first paper's columns begin at 2 and, being eight, end at 9; the second paper's
        // begin at 10.
        pair.first = TRY(with_sentence(read_queued_paper(select, 2), sentence));
        pair.second = TRY(with_sentence(read_queued_paper(select, 10), sentence));
        pairs.push_back(std::move(pair));
    }
    // The suggestion is worked out anew for each listing rather than stored, at the cost of two
    // further reads per pair. It uses the same rule as confirm_duplicate, so the paper shown as
    // kept is the one kept when the reviewer makes no choice and the papers have not changed
    // since.
    for (QueuedPair& pair : pairs) {
        StoredFields first = TRY(with_sentence(read_stored_fields(database, pair.first.paper_id), sentence));
        StoredFields second = TRY(with_sentence(read_stored_fields(database, pair.second.paper_id), sentence));
        pair.keep_second = second_is_better(first, second);
    }
    return pairs;
}

}  // namespace

Result<std::vector<QueuedPair>> list_possible_duplicates(const std::string& project_path) {
    return list_pairs(project_path, kOpenPairs);
}

Result<std::vector<QueuedPair>> list_dismissed_duplicates(const std::string& project_path) {
    return list_pairs(project_path, kDismissedPairs);
}

Result<uint64_t> confirm_duplicate(const std::string& project_path, const std::string& first_paper_id,
                                   const std::string& second_paper_id, const std::optional<std::string>& keep_paper_id) {
    // Checked before the database is opened, so an id from outside the pair changes nothing.
    if (keep_paper_id && *keep_paper_id != first_paper_id && *keep_paper_id != second_paper_id) {
        return fail("Choose one of the two records of the pair to keep.");
    }
    Database database = TRY(open_queue_database(project_path, ProjectAccess::write));
    {
        // The pair is checked and the papers read under the write lock: a second
        // window confirming the same pair waits, then finds it gone.
        Transaction transaction =
            TRY(begin_project_write(database, "Vantrel could not begin confirming the duplicate safely."));
        TRY_VOID(require_open_pair(database, first_paper_id, second_paper_id));
        const char* missing = "That possible duplicate could not be found.";
        const StoredFields first = TRY(with_sentence(read_stored_fields(database, first_paper_id), missing));
        const StoredFields second = TRY(with_sentence(read_stored_fields(database, second_paper_id), missing));
        // An explicit choice overrides the rule. For the pair A and B with B chosen, keep_second
        // is true, so B is kept and A removed; with no choice given, second_is_better decides.
        const bool keep_second = keep_paper_id ? *keep_paper_id == second_paper_id : second_is_better(first, second);
        const StoredFields& kept = keep_second ? second : first;
        const StoredFields& removed = keep_second ? first : second;
        std::string import_id;
        int64_t source_row = 0;
        // The paper has to be read before the deletes below, since the ledger row is built from
        // this copy.
        LedgerRecord whole = TRY(with_sentence(read_whole_paper(database, removed.id, import_id, source_row), missing));
        // The paper's screening decisions leave with it, so that no run counts or names a paper that is gone.
        whole.screening = TRY(with_sentence(take_paper_decisions(database, removed.id),
                                            "The screening decisions of the duplicate could not be set aside."));
        // What comes back is stored with the removed paper's record, so that a restore can undo
        // the filling.
        whole.kept_before = TRY(with_sentence(fill_kept_fields(database, kept, removed),
                                              "The kept record could not take the fields it lacks."));
        // Turned into text only now, because decisions or earlier values added after this point
        // would be missing from the ledger.
        const std::string whole_json =
            TRY(with_sentence(ledger_record_json(whole), "The duplicate record could not be preserved."));
        // The row gets a fresh id of its own; the paper's former id travels inside the record.
        // Import and source row are those of the removed paper, not of the kept one.
        TRY_VOID(with_sentence(run(database, kInsertConfirmed, new_uuid_v4(), import_id, source_row, whole.title,
                                   whole.publication_year, whole.source_title, whole.doi,
                                   std::string_view(kConfirmedByReviewer), kept.id, whole_json),
                               "The duplicate could not be logged."));
        TRY_VOID(with_sentence(run(database, kDeletePaperTexts, removed.id),
                               "The duplicate could not be taken out of the dataset."));
        TRY_VOID(with_sentence(run(database, kDeletePaper, removed.id),
                               "The duplicate could not be taken out of the dataset."));
        // The counts corrected are those of the import the removed paper came from, which may
        // differ from the kept paper's.
        TRY_VOID(with_sentence(run(database, kCountConfirmed, import_id), "The import history could not be updated."));
        // Any failure above returns before this point, so the ledger row, the deletions and the
        // counts are committed together or not at all.
        TRY_VOID(with_sentence(transaction.commit(), "The confirmation could not be saved."));
    }
    return count_possible_duplicates(database);
}

// The check and the update share one transaction, so a pair that is already dismissed is refused
// and keeps its first dismissal time.
Result<uint64_t> dismiss_possible_duplicate(const std::string& project_path, const std::string& first_paper_id,
                                            const std::string& second_paper_id) {
    Database database = TRY(open_queue_database(project_path, ProjectAccess::write));
    {
        Transaction transaction = TRY(begin_project_write(database, "The dismissal could not be saved."));
        TRY_VOID(require_open_pair(database, first_paper_id, second_paper_id));
        TRY_VOID(with_sentence(run(database, kDismissPair, first_paper_id, second_paper_id, now_rfc3339()),
                               "The dismissal could not be saved."));
        TRY_VOID(write_result(database, transaction.commit(), "The dismissal could not be saved."));
    }
    return count_possible_duplicates(database);
}

Result<uint64_t> restore_possible_duplicate(const std::string& project_path, const std::string& first_paper_id,
                                            const std::string& second_paper_id) {
    Database database = TRY(open_queue_database(project_path, ProjectAccess::write));
    {
        Transaction transaction = TRY(begin_project_write(database, "The pair could not be put back in the queue."));
        // Only a dismissed pair can be reopened. One that is not in the queue, or has lost a
        // paper, has already failed inside pair_dismissed with a different sentence.
        if (!TRY(pair_dismissed(database, first_paper_id, second_paper_id))) {
            return fail("That pair is already waiting for a decision.");
        }
        TRY_VOID(with_sentence(run(database, kReopenPair, first_paper_id, second_paper_id, now_rfc3339()),
                               "The pair could not be put back in the queue."));
        TRY_VOID(write_result(database, transaction.commit(), "The pair could not be put back in the queue."));
    }
    return count_possible_duplicates(database);
}
