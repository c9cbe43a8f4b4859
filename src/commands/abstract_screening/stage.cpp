/*
 * Keeps the title and abstract decisions of a project in two tables: an event log that gains one
 * row per change, and a table with the current decision of each paper. Deciding and undoing both
 * pass through store_change inside a transaction, which writes the log first and then the current
 * decision. Progress, lists and history are computed from these tables on each call, limited to
 * the chosen scope where one applies. A single stage row with id 1 holds the scope, the last
 * proposed paper and the highlight terms. The to_json overloads at the end turn the results into
 * the objects handed out.
 */
#include "commands/abstract_screening/stage.h"

#include <algorithm>

#include "commands/abstract_screening/ranking.h"
#include "commands/abstract_screening/stage_queries.h"
#include "commands/abstract_screening/stopping.h"
#include "commands/project/database.h"
#include "core/clock.h"
#include "core/decimal_text.h"
#include "core/text.h"
#include "journals/matching.h"

namespace {

constexpr std::string_view kReadScope = "SELECT scope_rule_id FROM abstract_screening_stage WHERE id = 1";
constexpr std::string_view kRuleLabel = "SELECT label FROM screening_rules WHERE id = ?1";
// Bound to null, this clears the scope.
constexpr std::string_view kSetScope = "UPDATE abstract_screening_stage SET scope_rule_id = ?1 WHERE id = 1";
// The order is stored beside the paper because proposed_by_model needs both to tell a relevance
// proposal from an import or random one.
constexpr std::string_view kRememberProposal =
    "UPDATE abstract_screening_stage SET proposed_paper_id = ?1, proposed_order = ?2 WHERE id = 1";
constexpr std::string_view kReadProposal =
    "SELECT proposed_paper_id, proposed_order FROM abstract_screening_stage WHERE id = 1";

// The keywords get a separator only when both lists have text: 'a' and 'b' give 'a; b', while 'a'
// and an empty or NULL list give 'a', because a comparison with NULL falls to the ELSE branch.
// Decision, reason and note stay NULL when absent, so the card can tell "undecided" from an empty
// text. read_card reads the columns by position.
constexpr std::string_view kPaperCard = R"sql(SELECT p.id, p.title, COALESCE(p.authors_raw, ''), p.publication_year,
           COALESCE(p.source_title, ''), COALESCE(p.issn, ''), COALESCE(t.abstract, ''),
           TRIM(COALESCE(t.author_keywords, '') || CASE WHEN t.author_keywords <> '' AND t.index_keywords <> ''
                THEN '; ' ELSE '' END || COALESCE(t.index_keywords, '')),
           i.source_file_name, d.decision, r.label, d.note
    FROM papers p
    JOIN imports i ON i.id = p.import_id
    LEFT JOIN paper_texts t ON t.paper_id = p.id
    LEFT JOIN abstract_decisions d ON d.paper_id = p.id
    LEFT JOIN abstract_exclusion_reasons r ON r.id = d.reason_id
    WHERE p.id = ?1)sql";

constexpr std::string_view kPaperExists = "SELECT 1 FROM papers WHERE id = ?1";
constexpr std::string_view kReasonNamed = "SELECT id FROM abstract_exclusion_reasons WHERE label = ?1";
constexpr std::string_view kCurrentDecision = "SELECT 1 FROM abstract_decisions WHERE paper_id = ?1";
constexpr std::string_view kDecisionCount = "SELECT COUNT(*) FROM abstract_decisions";
constexpr std::string_view kLogChange = R"sql(INSERT INTO abstract_decision_events
    (paper_id, decision, reason_id, note, decided_at, reading_position, proposed_by_model, undo_of)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8))sql";
// A paper has at most one row here, so deciding it again overwrites the row. event_id names the
// event the decision stands on, and the answer order, the decision list and its times all depend
// on it.
constexpr std::string_view kStoreDecision = R"sql(INSERT INTO abstract_decisions (paper_id, decision, reason_id, note, event_id)
    VALUES (?1, ?2, ?3, ?4, ?5)
    ON CONFLICT(paper_id) DO UPDATE SET decision = excluded.decision, reason_id = excluded.reason_id,
        note = excluded.note, event_id = excluded.event_id)sql";
// An undecided paper has no row at all, rather than a row with an empty decision.
constexpr std::string_view kForgetDecision = "DELETE FROM abstract_decisions WHERE paper_id = ?1";

// The latest change that undo has not taken back yet (undos themselves are not undone).
constexpr std::string_view kLatestUndoable = R"sql(SELECT id, paper_id FROM abstract_decision_events
    WHERE undo_of IS NULL AND undone = 0 ORDER BY id DESC LIMIT 1)sql";
constexpr std::string_view kUndoableCount =
    "SELECT COUNT(*) FROM abstract_decision_events WHERE undo_of IS NULL AND undone = 0";
// The row stays in the log for the history and the export; the flag only hides it from
// kLatestUndoable and kDecisionBefore.
constexpr std::string_view kMarkUndone = "UPDATE abstract_decision_events SET undone = 1 WHERE id = ?1";
// The paper's decision before that change: its latest earlier change still standing.
constexpr std::string_view kDecisionBefore = R"sql(SELECT id, decision, reason_id, note
    FROM abstract_decision_events
    WHERE paper_id = ?1 AND id < ?2 AND undo_of IS NULL AND undone = 0
    ORDER BY id DESC LIMIT 1)sql";

// Each comparison yields 1 or 0, so SUM counts the matches. Undecided papers give NULL, which SUM
// skips, and COALESCE covers a scope where nothing is decided and SUM itself is NULL. The text
// stops at an open bracket that kScopePapers and kScopeCountsEnd complete.
constexpr std::string_view kScopeCounts = R"sql(SELECT COUNT(*),
           COALESCE(SUM(d.decision = 'include'), 0), COALESCE(SUM(d.decision = 'exclude'), 0),
           COALESCE(SUM(d.decision = 'maybe'), 0)
    FROM (SELECT p.id FROM )sql";
// The left join keeps undecided papers, so COUNT(*) is the size of the whole scope.
constexpr std::string_view kScopeCountsEnd = R"sql() s LEFT JOIN abstract_decisions d ON d.paper_id = s.id)sql";

// Include/exclude answers of the scope in the order they were given.
constexpr std::string_view kAnswersInOrder = R"sql(SELECT d.decision = 'include'
    FROM abstract_decisions d JOIN (SELECT p.id FROM )sql";
// Maybes are left out, since they are neither answer. Sorting by the standing event puts a
// decision restored by undo back at its old place in the sequence.
constexpr std::string_view kAnswersInOrderEnd = R"sql() s ON s.id = d.paper_id
    WHERE d.decision IN ('include', 'exclude') ORDER BY d.event_id)sql";

constexpr std::string_view kReasonCounts = R"sql(SELECT COALESCE(r.label, ''), COUNT(*)
    FROM abstract_decisions d JOIN (SELECT p.id FROM )sql";
// Exclusions without a reason form one group with an empty label. Equal counts follow the position
// of the reasons.
constexpr std::string_view kReasonCountsEnd = R"sql() s ON s.id = d.paper_id
    LEFT JOIN abstract_exclusion_reasons r ON r.id = d.reason_id
    WHERE d.decision = 'exclude' GROUP BY r.label ORDER BY COUNT(*) DESC, r.position)sql";

// Undone changes and the undos themselves are listed too, so the history shows every step and not
// just the decision that stands.
constexpr std::string_view kHistory = R"sql(SELECT COALESCE(e.decision, ''), COALESCE(r.label, ''), COALESCE(e.note, ''),
           e.decided_at, e.undo_of IS NOT NULL
    FROM abstract_decision_events e
    LEFT JOIN abstract_exclusion_reasons r ON r.id = e.reason_id
    WHERE e.paper_id = ?1 ORDER BY e.id)sql";

// ?1 scope run, ?2 decision filter, ?3 search text.
constexpr std::string_view kDecisionRows = R"sql(FROM abstract_decisions d
    JOIN papers p ON p.id = d.paper_id
    JOIN abstract_decision_events e ON e.id = d.event_id
    LEFT JOIN abstract_exclusion_reasons r ON r.id = d.reason_id
    WHERE (?1 IS NULL OR EXISTS (SELECT 1 FROM paper_screening ps
                                 WHERE ps.paper_id = p.id AND ps.rule_id = ?1 AND ps.decision = 'included'))
      AND (?2 = 'all' OR d.decision = ?2)
      AND (?3 = '' OR p.title LIKE '%' || ?3 || '%' OR p.authors_raw LIKE '%' || ?3 || '%'
           OR p.source_title LIKE '%' || ?3 || '%' OR d.note LIKE '%' || ?3 || '%'))sql";
// Goes in front of kDecisionRows. The column order must match the fields of PaperDecisionRow,
// which list_paper_decisions fills by position.
constexpr std::string_view kDecisionPage = R"sql(SELECT p.id, p.title, COALESCE(p.authors_raw, ''), p.publication_year,
           COALESCE(p.source_title, ''), d.decision, COALESCE(r.label, ''), COALESCE(d.note, ''), e.decided_at )sql";

// Upper limit for one page, whatever the caller asks for.
constexpr uint32_t kMaxDecisionPageRows = 500;
// How many of the latest include and exclude answers the recent figures cover.
constexpr uint64_t kRecentWindow = 100;

template <class F>
auto reading(std::string_view sentence, F&& work) -> decltype(work()) {
    return with_sentence(work(), sentence);
}

// Callers run this before they open the database, so a wrong value costs no file access. "all" is
// a filter of the list and no decision, which is why list_paper_decisions lets it pass on its own.
Status check_decision(std::string_view decision) {
    if (decision == "include" || decision == "exclude" || decision == "maybe") return {};
    return fail("The decision must be include, exclude or maybe.");
}

Status check_order(std::string_view order) {
    if (order == "relevance" || order == "import" || order == "random") return {};
    return fail("The order must be relevance, import or random.");
}

// The query must take the key as its only parameter; the answer is whether it yields a row, and
// the row itself is not read.
Result<bool> has_row(Database& database, std::string_view sql, const std::string& key) {
    Statement statement = TRY(database.prepare(sql));
    TRY_VOID(statement.bind(1, key));
    return statement.step();
}

// Reads the first column of the first row, so it also serves for last_insert_rowid(). A query
// without a row is an error here and not a zero.
Result<uint64_t> count_rows(Database& database, std::string_view sql) {
    Statement statement = TRY(database.prepare(sql));
    if (!TRY(statement.step())) return fail("no row");
    return statement.column_int<uint64_t>(0);
}

// A missing or blank reason is allowed and gives no id. A name that matches no reason is an error,
// so a misspelt reason never turns silently into an exclusion without one. The name is trimmed
// before the lookup and must then match the label exactly.
Result<std::optional<int64_t>> reason_id_named(Database& database, const std::optional<std::string>& reason) {
    if (!reason || trim(*reason).empty()) return std::optional<int64_t>();
    Statement statement = TRY(with_sentence(database.prepare(kReasonNamed), "The exclusion reasons could not be read."));
    TRY_VOID(statement.bind(1, trim(*reason)));
    if (!TRY(with_sentence(statement.step(), "The exclusion reasons could not be read."))) {
        return fail("There is no exclusion reason named \"" + std::string(trim(*reason)) + "\".");
    }
    return std::optional<int64_t>(TRY(statement.column_int<int64_t>(0)));
}

// Whether the model proposed this paper as the next one to read.
Result<bool> proposed_by_model(Database& database, const std::string& paper_id) {
    Statement statement = TRY(database.prepare(kReadProposal));
    if (!TRY(statement.step())) return false;
    // Both parts must hold: the paper is the one proposed last, and it was picked by relevance. A
    // paper proposed in import or random order counts as not proposed by the model.
    return TRY(statement.column_optional_text(0)) == paper_id && TRY(statement.column_optional_text(1)) == "relevance";
}

// Runs one query for the counts, one for the answers in order and one for the reasons, each bound
// to the same scope. The undo steps are counted over the whole project, because undo does not look
// at the scope.
Result<ScreeningProgress> read_progress(Database& database) {
    ScreeningProgress progress;
    progress.scope_rule_id = TRY(read_scope_rule(database));
    if (progress.scope_rule_id) {
        Statement label = TRY(database.prepare(kRuleLabel));
        TRY_VOID(label.bind(1, *progress.scope_rule_id));
        // If the run has been deleted while the scope still names it, its id stands in for the
        // label.
        progress.scope_label = TRY(label.step()) ? TRY(label.column_text(0)) : *progress.scope_rule_id;
    }
    Statement counts = TRY(database.prepare(std::string(kScopeCounts) + std::string(kScopePapers) + std::string(kScopeCountsEnd)));
    TRY_VOID(counts.bind(1, progress.scope_rule_id));
    if (!TRY(counts.step())) return fail("no row");
    progress.total = TRY(counts.column_int<uint64_t>(0));
    progress.included = TRY(counts.column_int<uint64_t>(1));
    progress.excluded = TRY(counts.column_int<uint64_t>(2));
    progress.maybe = TRY(counts.column_int<uint64_t>(3));
    // A maybe counts as screened. With 200 papers, 10 includes, 60 excludes and 5 maybes, 75 are
    // screened and 125 unread. The subtraction further down cannot go below zero, as each paper in
    // the total has at most one decision.
    progress.screened = progress.included + progress.excluded + progress.maybe;
    // The ranking needs an example of both classes to tell them apart; maybes do not help.
    progress.can_rank = progress.included > 0 && progress.excluded > 0;

    Statement answers = TRY(database.prepare(std::string(kAnswersInOrder) + std::string(kScopePapers) + std::string(kAnswersInOrderEnd)));
    TRY_VOID(answers.bind(1, progress.scope_rule_id));
    std::vector<bool> included_in_order;
    while (TRY(answers.step())) included_in_order.push_back(TRY(answers.column_int<int64_t>(0)) == 1);
    // With 130 answers the window is the last 100; with 40 it is all 40. The minimum also keeps
    // the iterator below from starting before the first answer.
    progress.recent = std::min<uint64_t>(kRecentWindow, included_in_order.size());
    progress.recent_included = static_cast<uint64_t>(
        std::count(included_in_order.end() - static_cast<std::ptrdiff_t>(progress.recent), included_in_order.end(), true));
    // The estimate gets the answers in reading order, without maybes, and the number of papers
    // that have no decision yet.
    StoppingEstimate estimate = estimate_unread_includes(included_in_order, progress.total - progress.screened);
    progress.unread_includes_bound = estimate.unread_includes_bound;
    progress.likely_done = estimate.likely_done;

    Statement reasons = TRY(database.prepare(std::string(kReasonCounts) + std::string(kScopePapers) + std::string(kReasonCountsEnd)));
    TRY_VOID(reasons.bind(1, progress.scope_rule_id));
    while (TRY(reasons.step())) {
        progress.exclusion_reasons.push_back({TRY(reasons.column_text(0)), TRY(reasons.column_int<uint64_t>(1))});
    }
    progress.undo_steps = TRY(count_rows(database, kUndoableCount));
    return progress;
}

Result<ScreeningProgress> progress_of(Database& database) {
    return with_sentence(read_progress(database), "The screening progress could not be read.");
}

// The journal's grades on the bundled lists, as the card shows them.
std::vector<JournalRating> journal_ratings(const ScreeningPaper& paper) {
    // Without a journal name and an ISSN there is nothing to look up, so the card shows no
    // ratings.
    if (paper.journal.empty() && paper.issn.empty()) return {};
    const JournalMatchPreview match = match_journal(paper.journal, paper.issn, 0);
    std::vector<JournalRating> ratings;
    if (match.abdc2025) ratings.push_back({"ABDC", *match.abdc2025});
    if (match.abs) ratings.push_back({"ABS/AJG", *match.abs});
    if (match.ft50) ratings.push_back({"FT50", "listed"});
    // The bundled Scopus list holds SJR 2024 and SJR's best quartile (kept under the citeScore names).
    if (match.sjr) {
        // A value of 1.25 with quartile Q1 reads "1.25 (Q1)"; without a quartile the number stands
        // alone.
        std::string value = shortest_decimal(*match.sjr);
        if (match.cite_score_quartile) value += " (" + *match.cite_score_quartile + ")";
        ratings.push_back({"SJR 2024", value});
    }
    return ratings;
}

// Relevance and order are not part of the stored record, so the callers fill them in afterwards. A
// missing paper gets its own message, apart from a failed query or an unreadable column.
Result<ScreeningPaper> read_card(Database& database, const std::string& paper_id) {
    Statement card = TRY(with_sentence(database.prepare(kPaperCard), "The paper could not be read."));
    TRY_VOID(card.bind(1, paper_id));
    if (!TRY(with_sentence(card.step(), "The paper could not be read."))) {
        return fail("This paper is no longer in the project.");
    }
    // Inside the lambda TRY returns to the lambda and not from read_card, so one sentence covers a
    // failure in any of the columns.
    auto read = [&]() -> Result<ScreeningPaper> {
        ScreeningPaper paper;
        paper.paper_id = TRY(card.column_text(0));
        paper.title = TRY(card.column_text(1));
        paper.authors = TRY(card.column_text(2));
        paper.year = TRY(card.column_optional_int<int64_t>(3));
        paper.journal = TRY(card.column_text(4));
        paper.issn = TRY(card.column_text(5));
        paper.abstract = TRY(card.column_text(6));
        paper.keywords = TRY(card.column_text(7));
        paper.source_file = TRY(card.column_text(8));
        paper.decision = TRY(card.column_optional_text(9));
        paper.reason = TRY(card.column_optional_text(10));
        paper.note = TRY(card.column_optional_text(11));
        // Comes after the journal and ISSN are set, because the ratings are looked up from them.
        paper.journal_ratings = journal_ratings(paper);
        return paper;
    };
    return with_sentence(read(), "The paper's record is damaged.");
}

// Logs one change and makes it the paper's decision; inside the caller's transaction.
Status store_change(Database& database, const std::string& paper_id, const std::optional<std::string>& decision,
                    std::optional<int64_t> reason_id, const std::optional<std::string>& note,
                    std::optional<int64_t> reading_position, bool by_model, std::optional<int64_t> undo_of,
                    std::optional<int64_t> standing_event) {
    // The event goes first because the decision row refers to its id.
    Statement log = TRY(database.prepare(kLogChange));
    TRY_VOID(log.execute(paper_id, decision, reason_id, note, now_rfc3339(), reading_position,
                         static_cast<int64_t>(by_model), undo_of));
    // Must follow the insert directly: another insert on this connection would change the answer.
    int64_t event = TRY(count_rows(database, "SELECT last_insert_rowid()"));
    // Only undo passes no decision, when the paper had none before. The event is still logged, but
    // the paper's current row goes away.
    if (!decision) {
        Statement forget = TRY(database.prepare(kForgetDecision));
        return forget.execute(paper_id);
    }
    Statement store = TRY(database.prepare(kStoreDecision));
    // A new decision stands on the event just logged. An undo passes the earlier event it returns
    // to, so the paper regains that event's time and place in the answer order instead of looking
    // freshly decided.
    return store.execute(paper_id, *decision, reason_id, note, standing_event.value_or(event));
}

}  // namespace

// Empty both when the stage row is missing and when no scope is set; callers treat the two alike.
Result<std::optional<std::string>> read_scope_rule(Database& database) {
    Statement statement = TRY(database.prepare(kReadScope));
    if (!TRY(statement.step())) return std::optional<std::string>();
    return statement.column_optional_text(0);
}

// Opens the project for writing although it only fetches a paper, because the proposal is saved
// for decide_paper to compare with later. The order saved and returned is the one the choice
// reports, which need not be taken from the request.
Result<std::optional<ScreeningPaper>> next_paper_to_screen(const std::string& project_path, const std::string& order) {
    TRY_VOID(check_order(order));
    Database database = TRY(open_project_database(project_path, ProjectAccess::write)).database;
    std::optional<RankedChoice> choice = TRY(choose_next_paper(database, project_path, order));
    // No paper left to propose is a normal result and becomes null in the JSON. The earlier
    // proposal then stays as it was.
    if (!choice) return std::optional<ScreeningPaper>();
    Statement remember = TRY(with_sentence(database.prepare(kRememberProposal), "The screening stage could not be saved."));
    TRY_VOID(with_sentence(remember.execute(choice->paper_id, choice->order), "The screening stage could not be saved."));
    ScreeningPaper paper = TRY(read_card(database, choice->paper_id));
    paper.relevance = choice->relevance;
    paper.order = choice->order;
    return std::optional<ScreeningPaper>(std::move(paper));
}

// Leaves the saved proposal alone. A paper opened this way is therefore logged as proposed by the
// model only if it was also the last relevance proposal.
Result<ScreeningPaper> show_paper_to_screen(const std::string& project_path, const std::string& paper_id) {
    Database database = TRY(open_project_database(project_path, ProjectAccess::read)).database;
    ScreeningPaper paper = TRY(read_card(database, paper_id));
    paper.relevance = TRY(paper_relevance(database, project_path, paper_id));
    return paper;
}

// Checks the input first, then reads and writes within one transaction, so the event and the
// current decision are saved together or not at all. The progress is read after the commit and
// includes the new decision. Deciding a paper again is allowed and logs another event.
Result<ScreeningProgress> decide_paper(const std::string& project_path, const std::string& paper_id,
                                       const std::string& decision, const std::optional<std::string>& reason,
                                       const std::optional<std::string>& note) {
    TRY_VOID(check_decision(decision));
    // A blank reason passes with each decision, since reason_id_named treats it as none.
    if (decision != "exclude" && reason && !trim(*reason).empty()) return fail("Only an exclusion takes a reason.");
    Database database = TRY(open_project_database(project_path, ProjectAccess::write)).database;
    Transaction transaction = TRY(begin_project_write(database, "The decision could not be saved."));
    if (!TRY(with_sentence(has_row(database, kPaperExists, paper_id), "The decision could not be saved."))) {
        return fail("This paper is no longer in the project.");
    }
    std::optional<int64_t> reason_id = TRY(reason_id_named(database, reason));
    auto store = [&]() -> Status {
        // These lookups describe the state before this decision, so they must come before
        // store_change, which adds the paper's row.
        bool first_reading = !TRY(has_row(database, kCurrentDecision, paper_id));
        std::optional<int64_t> position;
        // With 41 papers decided, a paper read for the first time gets position 42. The count
        // covers the whole project, not just the scope. A paper that already has a decision gets
        // no position, so changing one's mind does not count as another reading.
        if (first_reading) position = static_cast<int64_t>(TRY(count_rows(database, kDecisionCount)) + 1);
        bool by_model = TRY(proposed_by_model(database, paper_id));
        std::optional<std::string> kept_note;
        // A note of blanks only is stored as NULL, the same as no note.
        if (note && !trim(*note).empty()) kept_note = std::string(trim(*note));
        return store_change(database, paper_id, decision, reason_id, kept_note, position, by_model, std::nullopt,
                            std::nullopt);
    };
    TRY_VOID(with_sentence(store(), "The decision could not be saved."));
    TRY_VOID(with_sentence(transaction.commit(), "The decision could not be saved."));
    return progress_of(database);
}

// Takes back the latest standing change of the project, whichever paper it belongs to. Say a paper
// was included in event 5 and excluded in event 8: the first undo marks 8, logs event 9 as its
// undo and restores the include standing on 5. The next undo passes over 9 and 8, takes back 5 and
// leaves the paper undecided.
Result<ScreeningProgress> undo_paper_decision(const std::string& project_path) {
    Database database = TRY(open_project_database(project_path, ProjectAccess::write)).database;
    Transaction transaction = TRY(begin_project_write(database, "The decision could not be taken back."));
    auto undo = [&]() -> Result<bool> {
        Statement latest = TRY(database.prepare(kLatestUndoable));
        if (!TRY(latest.step())) return false;
        const int64_t event = TRY(latest.column_int<int64_t>(0));
        const std::string paper_id = TRY(latest.column_text(1));
        Statement mark = TRY(database.prepare(kMarkUndone));
        // Without this mark the next undo would find the same event again and never get further
        // back.
        TRY_VOID(mark.execute(event));
        Statement before = TRY(database.prepare(kDecisionBefore));
        TRY_VOID(before.bind(1, paper_id));
        TRY_VOID(before.bind(2, event));
        if (!TRY(before.step())) {
            // No earlier change stands, so the paper returns to being undecided.
            TRY_VOID(store_change(database, paper_id, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
                                  event, std::nullopt));
            return true;
        }
        // Decision, reason and note come from the earlier event, and its id becomes the standing
        // event. The undo has no reading position and is not credited to the model.
        TRY_VOID(store_change(database, paper_id, TRY(before.column_optional_text(1)),
                              TRY(before.column_optional_int<int64_t>(2)), TRY(before.column_optional_text(3)),
                              std::nullopt, false, event, TRY(before.column_int<int64_t>(0))));
        return true;
    };
    if (!TRY(with_sentence(undo(), "The decision could not be taken back."))) {
        // Nothing was written at this point, so leaving without a commit loses nothing.
        return fail("There is no decision to take back.");
    }
    TRY_VOID(with_sentence(transaction.commit(), "The decision could not be taken back."));
    return progress_of(database);
}

Result<ScreeningProgress> screening_progress(const std::string& project_path) {
    Database database = TRY(open_project_database(project_path, ProjectAccess::read)).database;
    return progress_of(database);
}

// The count and the page use the same filter text, so the total is the number of all matches and
// not of the rows on the page. The newest standing decisions come first, and a blank query matches
// everything.
Result<PaperDecisionPage> list_paper_decisions(const std::string& project_path, const std::string& decision,
                                               std::string_view query, uint32_t limit, uint32_t offset) {
    if (decision != "all") TRY_VOID(check_decision(decision));
    Database database = TRY(open_project_database(project_path, ProjectAccess::read)).database;
    const std::string search(trim(query));
    auto read = [&]() -> Result<PaperDecisionPage> {
        std::optional<std::string> rule = TRY(read_scope_rule(database));
        PaperDecisionPage page;
        Statement count = TRY(database.prepare("SELECT COUNT(*) " + std::string(kDecisionRows)));
        TRY_VOID(count.bind(1, rule));
        TRY_VOID(count.bind(2, decision));
        TRY_VOID(count.bind(3, search));
        if (!TRY(count.step())) return fail("no row");
        page.total = TRY(count.column_int<uint64_t>(0));
        Statement rows = TRY(database.prepare(std::string(kDecisionPage) + std::string(kDecisionRows) +
                                              " ORDER BY d.event_id DESC LIMIT ?4 OFFSET ?5"));
        TRY_VOID(rows.bind(1, rule));
        TRY_VOID(rows.bind(2, decision));
        TRY_VOID(rows.bind(3, search));
        // A request for 2000 rows gets 500; the caller reaches the rest through the offset.
        TRY_VOID(rows.bind(4, std::min(limit, kMaxDecisionPageRows)));
        TRY_VOID(rows.bind(5, offset));
        while (TRY(rows.step())) {
            page.rows.push_back({TRY(rows.column_text(0)), TRY(rows.column_text(1)), TRY(rows.column_text(2)),
                                 TRY(rows.column_optional_int<int64_t>(3)), TRY(rows.column_text(4)),
                                 TRY(rows.column_text(5)), TRY(rows.column_text(6)), TRY(rows.column_text(7)),
                                 TRY(rows.column_text(8))});
        }
        return page;
    };
    return with_sentence(read(), "The screening decisions could not be read.");
}

// Oldest change first. A paper without any events, or an unknown id, gives an empty list and no
// error.
Result<std::vector<DecisionChange>> paper_decision_history(const std::string& project_path, const std::string& paper_id) {
    Database database = TRY(open_project_database(project_path, ProjectAccess::read)).database;
    auto read = [&]() -> Result<std::vector<DecisionChange>> {
        Statement rows = TRY(database.prepare(kHistory));
        TRY_VOID(rows.bind(1, paper_id));
        std::vector<DecisionChange> changes;
        while (TRY(rows.step())) {
            changes.push_back({TRY(rows.column_text(0)), TRY(rows.column_text(1)), TRY(rows.column_text(2)),
                               TRY(rows.column_text(3)), TRY(rows.column_int<int64_t>(4)) == 1});
        }
        return changes;
    };
    return with_sentence(read(), "The decision history could not be read.");
}

// Only the stored scope changes; the decisions on papers outside it remain and show up again once
// the scope is widened. No run id means no scope. The progress returned is already that of the new
// scope.
Result<ScreeningProgress> set_screening_scope(const std::string& project_path, const std::optional<std::string>& rule_id) {
    Database database = TRY(open_project_database(project_path, ProjectAccess::write)).database;
    // The run must exist when it is chosen. One deleted later is handled by the label fallback in
    // read_progress.
    if (rule_id) {
        Statement label = TRY(with_sentence(database.prepare(kRuleLabel), "The screening runs could not be read."));
        TRY_VOID(label.bind(1, *rule_id));
        if (!TRY(with_sentence(label.step(), "The screening runs could not be read."))) {
            return fail("There is no journal-quality run with that id.");
        }
    }
    Statement update = TRY(with_sentence(database.prepare(kSetScope), "The screening scope could not be saved."));
    TRY_VOID(with_sentence(update.execute(rule_id), "The screening scope could not be saved."));
    return progress_of(database);
}

Json to_json(const ScreeningProgress& progress) {
    Json reasons = Json::array();
    for (const ReasonCount& reason : progress.exclusion_reasons) {
        reasons.push_back({{"reason", reason.reason}, {"count", reason.count}});
    }
    Json out = Json::object();
    out["total"] = progress.total;
    out["screened"] = progress.screened;
    out["included"] = progress.included;
    out["excluded"] = progress.excluded;
    out["maybe"] = progress.maybe;
    out["recent"] = progress.recent;
    out["recentIncluded"] = progress.recent_included;
    out["unreadIncludesBound"] = progress.unread_includes_bound;
    out["likelyDone"] = progress.likely_done;
    // Sent along with the bound so that whoever shows the figure can name the method behind it.
    out["stoppingMethod"] = kStoppingMethod;
    out["canRank"] = progress.can_rank;
    out["scopeRuleId"] = optional_json(progress.scope_rule_id);
    out["scopeLabel"] = progress.scope_label;
    out["exclusionReasons"] = reasons;
    out["undoSteps"] = progress.undo_steps;
    return out;
}

Json to_json(const ScreeningPaper& paper) {
    Json out = Json::object();
    out["paperId"] = paper.paper_id;
    out["title"] = paper.title;
    out["authors"] = paper.authors;
    out["year"] = optional_json(paper.year);
    out["journal"] = paper.journal;
    out["issn"] = paper.issn;
    out["abstract"] = paper.abstract;
    out["keywords"] = paper.keywords;
    out["sourceFile"] = paper.source_file;
    Json ratings = Json::array();
    for (const JournalRating& rating : paper.journal_ratings) ratings.push_back({{"list", rating.list}, {"value", rating.value}});
    out["journalRatings"] = ratings;
    out["relevance"] = optional_json(paper.relevance);
    out["order"] = paper.order;
    out["decision"] = optional_json(paper.decision);
    out["reason"] = optional_json(paper.reason);
    out["note"] = optional_json(paper.note);
    return out;
}

// Null tells the receiver that there is no paper left to propose.
Json to_json(const std::optional<ScreeningPaper>& paper) { return paper ? to_json(*paper) : Json(nullptr); }

Json to_json(const PaperDecisionRow& row) {
    Json out = Json::object();
    out["paperId"] = row.paper_id;
    out["title"] = row.title;
    out["authors"] = row.authors;
    out["year"] = optional_json(row.year);
    out["journal"] = row.journal;
    out["decision"] = row.decision;
    out["reason"] = row.reason;
    out["note"] = row.note;
    out["decidedAt"] = row.decided_at;
    return out;
}

Json to_json(const PaperDecisionPage& page) {
    Json rows = Json::array();
    for (const PaperDecisionRow& row : page.rows) rows.push_back(to_json(row));
    return Json{{"total", page.total}, {"rows", rows}};
}

Json to_json(const DecisionChange& change) {
    Json out = Json::object();
    out["decision"] = change.decision;
    out["reason"] = change.reason;
    out["note"] = change.note;
    out["decidedAt"] = change.decided_at;
    out["undo"] = change.undo;
    return out;
}

namespace {

constexpr std::string_view kReadTerms =
    "SELECT include_terms_json, exclude_terms_json FROM abstract_screening_stage WHERE id = 1";
constexpr std::string_view kWriteTerms =
    "UPDATE abstract_screening_stage SET include_terms_json = ?1, exclude_terms_json = ?2 WHERE id = 1";

// Lenient on purpose of reading: text that is no JSON array gives an empty list, and entries that
// are not strings are skipped, so damaged terms do not block the screening.
std::vector<std::string> terms_from_json(std::string_view text) {
    std::vector<std::string> terms;
    std::optional<Json> parsed = parse_json(text);
    if (!parsed || !parsed->is_array()) return terms;
    for (const Json& term : *parsed) {
        if (term.is_string()) terms.push_back(term.get<std::string>());
    }
    return terms;
}

// Trims each term, drops blanks and repeats, and keeps the order of first appearance: " trust",
// "trust", "" and "Trust" become "trust" and "Trust", since the comparison heeds case. The search
// through the kept terms is linear, which suits short lists.
std::vector<std::string> kept_terms(const std::vector<std::string>& terms) {
    std::vector<std::string> kept;
    for (const std::string& term : terms) {
        std::string trimmed(trim(term));
        if (!trimmed.empty() && std::find(kept.begin(), kept.end(), trimmed) == kept.end()) kept.push_back(trimmed);
    }
    return kept;
}

}  // namespace

Result<HighlightTerms> get_highlight_terms(const std::string& project_path) {
    Database database = TRY(open_project_database(project_path, ProjectAccess::read)).database;
    auto read = [&]() -> Result<HighlightTerms> {
        Statement statement = TRY(database.prepare(kReadTerms));
        if (!TRY(statement.step())) return HighlightTerms{};
        return HighlightTerms{terms_from_json(TRY(statement.column_text(0))), terms_from_json(TRY(statement.column_text(1)))};
    };
    return with_sentence(read(), "The highlight terms could not be read.");
}

// Replaces both lists as a whole, so a caller changing one must pass the other as well. It returns
// the cleaned terms as stored, which can differ from those passed in.
Result<HighlightTerms> set_highlight_terms(const std::string& project_path, const std::vector<std::string>& include_terms,
                                           const std::vector<std::string>& exclude_terms) {
    Database database = TRY(open_project_database(project_path, ProjectAccess::write)).database;
    HighlightTerms terms{kept_terms(include_terms), kept_terms(exclude_terms)};
    Statement write = TRY(with_sentence(database.prepare(kWriteTerms), "The highlight terms could not be saved."));
    TRY_VOID(with_sentence(write.execute(dump_json(Json(terms.include_terms)), dump_json(Json(terms.exclude_terms))),
                           "The highlight terms could not be saved."));
    return terms;
}

Json to_json(const HighlightTerms& terms) {
    return Json{{"includeTerms", terms.include_terms}, {"excludeTerms", terms.exclude_terms}};
}
