/*
 * Keeps the queue of paper pairs that may be the same work and applies the reviewer's decisions to
 * it. A refresh reads the papers in import order, passes their facts to the finder and replaces
 * the pairs nobody has decided on, inside a transaction its caller holds. The functions that take
 * a project path open the database themselves, and those that write also begin and commit the
 * transaction. Confirming a pair moves one paper into the duplicate ledger, while dismissing and
 * restoring change only the pair's flag and times. Decisions check the pair's state inside the
 * write transaction and return the number of pairs still open.
 */
#include "commands/import/duplicate_queue.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <numeric>
#include <span>

#include <simdjson.h>

#include "commands/import/kept_record.h"
#include "commands/import/ledger_record.h"
#include "commands/import/possible_duplicates.h"
#include "commands/project/database.h"
#include "commands/screening/paper_decisions.h"
#include "core/clock.h"
#include "core/ids.h"
#include "core/text.h"

namespace {

// In storage order: an ORDER BY here would sort every original row through
// temporary files; read_papers puts the papers in import order from the last
// three columns instead.
constexpr const char* kSelectPapers = R"sql(SELECT p.id, p.title, COALESCE(p.authors_raw, ''), p.publication_year,
                    COALESCE(p.doi, ''), COALESCE(t.original_record_json, '{}'), i.rowid, p.source_row, p.rowid
             FROM papers p JOIN imports i ON i.id = p.import_id
             LEFT JOIN paper_texts t ON t.paper_id = p.id)sql";
// A pair whose dismissal was taken back stays as the reviewer left it, with the times that say so.
constexpr const char* kDropOpenPairs = "DELETE FROM possible_duplicates WHERE dismissed = 0 AND dismissed_at IS NULL";
// Dismissed and reopened pairs survive kDropOpenPairs and may be found again; OR IGNORE lets the
// stored row win over a conflicting new one instead of failing the refresh.
constexpr const char* kInsertPair = R"sql(INSERT OR IGNORE INTO possible_duplicates(
                    first_paper_id, second_paper_id, score, reasons, found_at
                ) VALUES (?1, ?2, ?3, ?4, ?5))sql";
// The joins leave out a pair when either paper is gone, so one confirmed removal can lower the
// count by several pairs.
constexpr const char* kCountOpenPairs = R"sql(SELECT COUNT(*) FROM possible_duplicates q
             JOIN papers a ON a.id = q.first_paper_id JOIN papers b ON b.id = q.second_paper_id
             WHERE q.dismissed = 0)sql";
// Readers rely on these positions: 0 and 1 belong to the pair, 2 to 9 to the first paper and 10 to
// 17 to the second, in the same order. The text ends in white space so that a WHERE clause can be
// appended.
constexpr std::string_view kSelectPairs = R"sql(SELECT q.score, q.reasons,
                    a.id, a.title, COALESCE(a.authors_raw, ''), a.publication_year, COALESCE(a.source_title, ''),
                    COALESCE(a.doi, ''), ia.source_file_name, a.source_row,
                    b.id, b.title, COALESCE(b.authors_raw, ''), b.publication_year, COALESCE(b.source_title, ''),
                    COALESCE(b.doi, ''), ib.source_file_name, b.source_row
             FROM possible_duplicates q
             JOIN papers a ON a.id = q.first_paper_id JOIN imports ia ON ia.id = a.import_id
             JOIN papers b ON b.id = q.second_paper_id JOIN imports ib ON ib.id = b.import_id
             )sql";
// Pairs with equal scores keep the order in which they were stored, so the list does not shuffle
// between calls.
constexpr std::string_view kOpenPairs = "WHERE q.dismissed = 0 ORDER BY q.score DESC, q.rowid";
// The latest dismissal first.
constexpr std::string_view kDismissedPairs = "WHERE q.dismissed = 1 ORDER BY q.dismissed_at DESC, q.rowid DESC";
// A pair is there to decide only while both its papers are in the dataset.
constexpr const char* kSelectPair = R"sql(SELECT q.dismissed FROM possible_duplicates q
             JOIN papers a ON a.id = q.first_paper_id JOIN papers b ON b.id = q.second_paper_id
             WHERE q.first_paper_id = ?1 AND q.second_paper_id = ?2)sql";
// Year and citation count have no COALESCE because they are read as optional numbers, where NULL
// must stay apart from 0.
constexpr const char* kSelectPaper = R"sql(SELECT p.import_id, p.source_row, p.title, COALESCE(p.authors_raw, ''),
                    p.publication_year, COALESCE(p.source_title, ''), COALESCE(p.doi, ''), COALESCE(p.issn, ''),
                    p.citation_count, COALESCE(t.original_record_json, '{}'), COALESCE(p.document_type, ''),
                    COALESCE(p.language, '')
             FROM papers p LEFT JOIN paper_texts t ON t.paper_id = p.id WHERE p.id = ?1)sql";
constexpr const char* kInsertConfirmed = R"sql(INSERT INTO import_duplicates(
                    id, import_id, source_row, title, publication_year,
                    source_title, doi, matched_on, kept_paper_id, record_json
                ) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10))sql";
// The texts row goes first: it names the paper.
constexpr const char* kDeletePaperTexts = "DELETE FROM paper_texts WHERE paper_id = ?1";
constexpr const char* kDeletePaper = "DELETE FROM papers WHERE id = ?1";
// One paper moves from kept to skipped: counts of 90 and 7 become 89 and 8. MAX stops the first
// count from going below 0.
constexpr const char* kCountConfirmed = R"sql(UPDATE imports SET record_count = MAX(record_count - 1, 0),
                                duplicates_skipped = duplicates_skipped + 1
             WHERE id = ?1)sql";
// A ledger row marked as restored no longer counts as a confirmed duplicate.
constexpr const char* kCountReviewerDuplicates = R"sql(SELECT COUNT(*) FROM import_duplicates
             WHERE matched_on = ?1 AND restored = 0)sql";
constexpr const char* kDismissPair = R"sql(UPDATE possible_duplicates SET dismissed = 1, dismissed_at = ?3
             WHERE first_paper_id = ?1 AND second_paper_id = ?2)sql";
// dismissed_at is left as it was, and that is what keeps kDropOpenPairs from deleting the reopened
// pair at the next refresh.
constexpr const char* kReopenPair = R"sql(UPDATE possible_duplicates SET dismissed = 0, reopened_at = ?3
             WHERE first_paper_id = ?1 AND second_paper_id = ?2)sql";

// Header texts under which sources give the volume and the first page.
constexpr std::string_view kVolumeKeys[] = {"volume", "vol", "vl"};
// The order is a preference: a row with both "pages" and "start page" gives the text of "pages".
constexpr std::string_view kPageKeys[] = {"pages", "page", "page start", "start page", "beginning page", "sp", "bp",
                                          "pagination"};

// Only `key` is lowered, so `wanted` must already be in lower case. "VOL" equals "vol", but "Vol."
// does not, as the sizes differ. The size test also keeps std::equal from reading past the end of
// `wanted`.
bool same_key(std::string_view key, std::string_view wanted) {
    return key.size() == wanted.size() && std::equal(key.begin(), key.end(), wanted.begin(), [](char a, char b) {
               return ascii_lower_char(a) == b;
           });
}

// The volume and first page of papers' original rows. Rows are read with the
// fast parser and only as far as their text fields: reading every row whole
// took more than the finding itself.
class PlaceReader {
public:
    // A text that is not valid JSON, or not an object, leaves the paper as it came. Otherwise both
    // fields are set, to empty when no key fits.
    void read(std::string_view original, PaperFacts& paper) {
        // The old views point into the parser's buffers, which the next parse reuses, so they are
        // dropped first.
        fields_.clear();
        simdjson::dom::object object;
        if (parser_.parse(original.data(), original.size()).get_object().get(object)) return;
        for (auto [key, value] : object) {
            std::string_view text;
            // get returns an error code, so the negation means the value is text. Numbers, nulls,
            // nested values and empty texts are passed over, and a later wanted key can still
            // supply the field.
            if (!value.get_string().get(text) && !text.empty()) fields_.emplace_back(key, text);
        }
        // For {"Vol": "12", "Pages": "", "Start Page": "33"} the volume is 12 and the pages field
        // is 33, since the empty text was not collected.
        paper.volume = first_field(kVolumeKeys);
        paper.pages = first_field(kPageKeys);
    }

private:
    // The first key of `keys` (in their order) that the row has with a text.
    std::string first_field(std::span<const std::string_view> keys) const {
        // The wanted keys form the outer loop so that their order decides, not the order of the
        // row's fields. The result is a copy, because the views die with the next parse.
        for (std::string_view wanted : keys) {
            for (const auto& [key, text] : fields_) {
                if (same_key(key, wanted)) return std::string(text);
            }
        }
        return {};
    }

    // Kept between rows so that its buffers are reused; it also owns the strings that fields_
    // points to.
    simdjson::dom::parser parser_;
    std::vector<std::pair<std::string_view, std::string_view>> fields_;
};

// The papers in import order: by import, then line in the source, then as stored.
Result<std::vector<std::string>> read_papers(Database& database, std::vector<PaperFacts>& facts) {
    // The three vectors filled below run in parallel: one position is one paper in each of them.
    Statement select = TRY(database.prepare(kSelectPapers));
    PlaceReader places;
    std::vector<std::string> stored_ids;
    std::vector<PaperFacts> stored_facts;
    std::vector<std::array<int64_t, 3>> order_keys;
    while (TRY(select.step())) {
        stored_ids.push_back(TRY(select.column_text(0)));
        PaperFacts paper;
        paper.title = TRY(select.column_text(1));
        paper.authors = TRY(select.column_text(2));
        paper.year = TRY(select.column_optional_int<int32_t>(3));
        paper.doi = TRY(select.column_text(4));
        // The view is good only until the statement moves on, and read copies out what it keeps
        // before that.
        places.read(TRY(select.column_text_view(5)), paper);
        stored_facts.push_back(std::move(paper));
        // A missing line sorts first, as SQL sorts NULL.
        const int64_t line = TRY(select.column_optional_int<int64_t>(7)).value_or(std::numeric_limits<int64_t>::min());
        order_keys.push_back({TRY(select.column_int<int64_t>(6)), line, TRY(select.column_int<int64_t>(8))});
    }
    // Positions are sorted instead of the papers, so ids and facts can then be moved out in the
    // same order.
    std::vector<size_t> order(stored_ids.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return order_keys[a] < order_keys[b]; });
    std::vector<std::string> ids;
    ids.reserve(order.size());
    // The facts are appended to what the caller passes. The returned ids line up with them only
    // when that vector starts empty, as it does in refresh_possible_duplicates.
    facts.reserve(facts.size() + order.size());
    for (size_t at : order) {
        // Each position occurs once in `order`, so nothing is read again after its move.
        ids.push_back(std::move(stored_ids[at]));
        facts.push_back(std::move(stored_facts[at]));
    }
    return ids;
}

Result<uint64_t> count_open_pairs(Database& database) {
    Statement count = TRY(database.prepare(kCountOpenPairs));
    // COUNT gives a row even for an empty table; the bare text is there for callers to wrap in a
    // sentence of their own.
    if (!TRY(count.step())) return fail("no row");
    return count.column_int<uint64_t>(0);
}

Result<Database> open_queue_database(const std::string& project_path, ProjectAccess access) {
    return TRY(open_project_database(project_path, access)).database;
}

// Reads the eight columns that start at `at`, in the order kSelectPairs lists them for each paper.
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
    const char* unreadable = "The possible duplicates could not be read.";
    Statement select = TRY(with_sentence(database.prepare(kSelectPair), unreadable));
    TRY_VOID(with_sentence(select.bind(1, first), unreadable));
    TRY_VOID(with_sentence(select.bind(2, second), unreadable));
    // The ids are matched in their stored order, so the same two papers passed the other way round
    // are not found. A pair with a removed paper ends here too, through the joins of kSelectPair.
    if (!TRY(with_sentence(select.step(), unreadable))) return fail("That possible duplicate could not be found.");
    // Three outcomes reach the caller: a failure for no such pair, true for dismissed and false
    // for open.
    return TRY(with_sentence(select.column_int<int64_t>(0), unreadable)) != 0;
}

// Fails with the sentence for a pair that is not open in the queue.
Status require_open_pair(Database& database, const std::string& first, const std::string& second) {
    if (TRY(pair_dismissed(database, first, second))) return fail("That pair was already dismissed as not a duplicate.");
    return {};
}

// Prepares and runs a statement once, with the values bound to ?1, ?2 and so on in the order
// given. Errors come back without a sentence for the user, which the callers add.
template <class... Values>
Status run(Database& database, const char* sql, const Values&... values) {
    Statement statement = TRY(database.prepare(sql));
    return statement.execute(values...);
}

// The import id and source row come back through the references because the ledger keeps them as
// columns of its own, outside the record.
Result<LedgerRecord> read_whole_paper(Database& database, const std::string& paper_id, std::string& import_id,
                                      int64_t& source_row) {
    Statement select = TRY(database.prepare(kSelectPaper));
    TRY_VOID(select.bind(1, paper_id));
    if (!TRY(select.step())) return fail("no paper");
    import_id = TRY(select.column_text(0));
    source_row = TRY(select.column_int<int64_t>(1));
    // The fields are set by position, so this order must follow LedgerRecord, and the column
    // numbers go on from the two read above. The last two values start empty; confirm_duplicate
    // fills in the decisions and the replaced values.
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

// `keep` names the suggested record by its side of the pair, not by its paper id.
Json to_json(const QueuedPair& pair) {
    return Json{{"first", to_json(pair.first)},
                {"second", to_json(pair.second)},
                {"score", pair.score},
                {"likely", pair.likely},
                {"reasons", pair.reasons},
                {"keep", pair.keep_second ? "second" : "first"}};
}

// Deleting the old pairs and inserting the new ones are separate statements, so the caller must
// hold a transaction; otherwise a failure between them would leave the queue half filled.
Result<uint64_t> refresh_possible_duplicates(Database& database, const std::string& found_at) {
    const std::string sentence = "The possible duplicates could not be found.";
    std::vector<PaperFacts> facts;
    std::vector<std::string> ids = TRY(with_sentence(read_papers(database, facts), sentence));
    // The finder names papers by their position in `facts`, which is also their position in `ids`.
    std::vector<PossibleDuplicate> found = find_possible_duplicates(facts);
    // Pairs are found before the old ones go, and leftovers that no longer match are cleared even
    // when nothing new is found.
    TRY_VOID(with_sentence(database.execute(kDropOpenPairs), sentence));
    Statement insert = TRY(with_sentence(database.prepare(kInsertPair), sentence));
    for (const PossibleDuplicate& pair : found) {
        TRY_VOID(with_sentence(insert.execute(ids[pair.first], ids[pair.second], pair.score, pair.reasons, found_at),
                               sentence));
    }
    // Counted from the table, not from `found`: a found pair may already be dismissed, and a
    // reopened pair stays open even if it was not found this time.
    return with_sentence(count_open_pairs(database), sentence);
}

Result<uint64_t> count_possible_duplicates(Database& database) {
    return with_sentence(count_open_pairs(database), "The possible duplicates could not be read.");
}

// confirm_duplicate writes this matched_on value into the ledger; rows logged with another reason,
// such as an equal DOI, are not counted.
Result<uint64_t> count_reviewer_duplicates(Database& database) {
    const char* unreadable = "The duplicate ledger could not be read.";
    Statement count = TRY(with_sentence(database.prepare(kCountReviewerDuplicates), unreadable));
    TRY_VOID(with_sentence(count.bind(1, std::string_view(kConfirmedByReviewer)), unreadable));
    if (!TRY(with_sentence(count.step(), unreadable))) return fail(unreadable);
    return with_sentence(count.column_int<uint64_t>(0), unreadable);
}

Result<uint64_t> find_project_possible_duplicates(const std::string& project_path) {
    Database database = TRY(open_queue_database(project_path, ProjectAccess::write));
    {
        // The refresh needs this transaction around it; found pairs become visible to others only
        // with the commit.
        Transaction transaction =
            TRY(begin_project_write(database, "Vantrel could not begin looking for duplicates safely."));
        const uint64_t open_pairs = TRY(refresh_possible_duplicates(database, now_rfc3339()));
        TRY_VOID(with_sentence(transaction.commit(), "The possible duplicates could not be saved."));
        return open_pairs;
    }
}

namespace {

// `which` is joined into the SQL text, so it must be one of the fixed clauses above and never text
// from a user.
Result<std::vector<QueuedPair>> list_pairs(const std::string& project_path, std::string_view which) {
    const std::string sentence = "The possible duplicates could not be read.";
    Database database = TRY(open_queue_database(project_path, ProjectAccess::read));
    Statement select = TRY(with_sentence(database.prepare(std::string(kSelectPairs) + std::string(which)), sentence));
    std::vector<QueuedPair> pairs;
    while (TRY(with_sentence(select.step(), sentence))) {
        QueuedPair pair;
        pair.score = TRY(with_sentence(select.column_int<int64_t>(0), sentence));
        // The limit itself already counts as likely.
        pair.likely = pair.score >= kLikelyDuplicateScore;
        pair.reasons = TRY(with_sentence(select.column_text(1), sentence));
        pair.first = TRY(with_sentence(read_queued_paper(select, 2), sentence));
        pair.second = TRY(with_sentence(read_queued_paper(select, 10), sentence));
        pairs.push_back(std::move(pair));
    }
    // The suggestion needs more fields than the list query gives, so both papers are read again
    // for each pair. It uses the same rule as confirm_duplicate without a choice, so the list
    // shows what that call would keep. One failed read fails the whole list.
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

// Keeps one paper of the pair and moves the other into the ledger. Without keep_paper_id,
// second_is_better chooses. The steps share one transaction, so a failure at any of them returns
// before the commit.
Result<uint64_t> confirm_duplicate(const std::string& project_path, const std::string& first_paper_id,
                                   const std::string& second_paper_id, const std::optional<std::string>& keep_paper_id) {
    // Tested before the database is opened, so an id from outside the pair cannot cause a
    // deletion.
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
        const bool keep_second = keep_paper_id ? *keep_paper_id == second_paper_id : second_is_better(first, second);
        // Both refer to copies read before any change, so they still hold the old values after the
        // kept record has been filled.
        const StoredFields& kept = keep_second ? second : first;
        const StoredFields& removed = keep_second ? first : second;
        std::string import_id;
        int64_t source_row = 0;
        // The record must be read while the paper still exists; import_id and source_row are set
        // here and used by the ledger row and the count below.
        LedgerRecord whole = TRY(with_sentence(read_whole_paper(database, removed.id, import_id, source_row), missing));
        // The paper's screening decisions leave with it, so that no run counts or names a paper that is gone.
        whole.screening = TRY(with_sentence(take_paper_decisions(database, removed.id),
                                            "The screening decisions of the duplicate could not be set aside."));
        // What this returns goes into the ledger record, so the values the kept paper had before
        // are preserved with the duplicate.
        whole.kept_before = TRY(with_sentence(fill_kept_fields(database, kept, removed),
                                              "The kept record could not take the fields it lacks."));
        // The JSON is made only now because decisions and earlier values set after this point
        // would be missing from the ledger.
        const std::string whole_json =
            TRY(with_sentence(ledger_record_json(whole), "The duplicate record could not be preserved."));
        TRY_VOID(with_sentence(run(database, kInsertConfirmed, new_uuid_v4(), import_id, source_row, whole.title,
                                   whole.publication_year, whole.source_title, whole.doi,
                                   std::string_view(kConfirmedByReviewer), kept.id, whole_json),
                               "The duplicate could not be logged."));
        TRY_VOID(with_sentence(run(database, kDeletePaperTexts, removed.id),
                               "The duplicate could not be taken out of the dataset."));
        TRY_VOID(with_sentence(run(database, kDeletePaper, removed.id),
                               "The duplicate could not be taken out of the dataset."));
        // This is the import the removed paper came from, which can differ from that of the kept
        // paper.
        TRY_VOID(with_sentence(run(database, kCountConfirmed, import_id), "The import history could not be updated."));
        TRY_VOID(with_sentence(transaction.commit(), "The confirmation could not be saved."));
    }
    // Counted after the commit: other pairs that named the removed paper have left the queue as
    // well.
    return with_sentence(count_open_pairs(database), "The possible duplicates could not be read.");
}

Result<uint64_t> dismiss_possible_duplicate(const std::string& project_path, const std::string& first_paper_id,
                                            const std::string& second_paper_id) {
    Database database = TRY(open_queue_database(project_path, ProjectAccess::write));
    {
        Transaction transaction = TRY(begin_project_write(database, "The dismissal could not be saved."));
        // Checked under the write transaction, so a pair that was dismissed meanwhile is refused
        // and keeps its first dismissal time.
        TRY_VOID(require_open_pair(database, first_paper_id, second_paper_id));
        TRY_VOID(with_sentence(run(database, kDismissPair, first_paper_id, second_paper_id, now_rfc3339()),
                               "The dismissal could not be saved."));
        TRY_VOID(write_result(database, transaction.commit(), "The dismissal could not be saved."));
    }
    return with_sentence(count_open_pairs(database), "The possible duplicates could not be read.");
}

// The reverse of a dismissal: the pair is listed as open again, and its row keeps both times.
Result<uint64_t> restore_possible_duplicate(const std::string& project_path, const std::string& first_paper_id,
                                            const std::string& second_paper_id) {
    Database database = TRY(open_queue_database(project_path, ProjectAccess::write));
    {
        Transaction transaction = TRY(begin_project_write(database, "The pair could not be put back in the queue."));
        // Here the pair must be dismissed, the opposite of require_open_pair; an open pair is
        // refused so that reopened_at is set only by a real return to the queue.
        if (!TRY(pair_dismissed(database, first_paper_id, second_paper_id))) {
            return fail("That pair is already waiting for a decision.");
        }
        TRY_VOID(with_sentence(run(database, kReopenPair, first_paper_id, second_paper_id, now_rfc3339()),
                               "The pair could not be put back in the queue."));
        TRY_VOID(write_result(database, transaction.commit(), "The pair could not be put back in the queue."));
    }
    return with_sentence(count_open_pairs(database), "The possible duplicates could not be read.");
}
