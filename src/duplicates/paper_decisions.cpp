/*
 * Moves one paper's rows of paper_screening out of the database and back in, keeping the counts in
 * screening_rules in step. Taking reads the rows into memory, lowers the counts, then deletes the
 * rows; giving back inserts each row and raises its rule's count. The vector returned by the first
 * function is what the second expects.
 */
#include "duplicates/paper_decisions.h"

namespace {

// The column order is the contract with read_decision, which reads by position. Ordering by rowid
// lets a later restore insert the rows in the same sequence.
constexpr const char* kSelectDecisions = R"sql(SELECT rule_id, decision, reason, qualifying_list, qualifying_grade,
                    match_method, decided_at
             FROM paper_screening WHERE paper_id = ?1 ORDER BY rowid)sql";
// SQLite evaluates a comparison to 1 or 0, so 'included' turns counts 3 and 5 into 2 and 5. MAX
// keeps a count from going below 0.
constexpr const char* kDeleteDecisions = "DELETE FROM paper_screening WHERE paper_id = ?1";
// A decision only ever counts as included or excluded, so anything else moves no count.
constexpr const char* kLowerCount = R"sql(UPDATE screening_rules
             SET included_count = MAX(included_count - (?2 = 'included'), 0),
                 excluded_count = MAX(excluded_count - (?2 = 'excluded'), 0)
             WHERE id = ?1)sql";
// Selecting the values under EXISTS inserts no row when the rule is gone, and that is not an
// error.
constexpr const char* kInsertDecision = R"sql(INSERT INTO paper_screening(
                    paper_id, rule_id, decision, reason, qualifying_list,
                    qualifying_grade, match_method, decided_at
                ) SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8
                  WHERE EXISTS (SELECT 1 FROM screening_rules WHERE id = ?2))sql";
constexpr const char* kRaiseCount = R"sql(UPDATE screening_rules
             SET included_count = included_count + (?2 = 'included'),
                 excluded_count = excluded_count + (?2 = 'excluded')
             WHERE id = ?1)sql";

Result<PaperDecision> read_decision(const Statement& row) {
    return PaperDecision{TRY(row.column_text(0)),          TRY(row.column_text(1)), TRY(row.column_text(2)),
                         TRY(row.column_optional_text(3)), TRY(row.column_optional_text(4)),
                         TRY(row.column_text(5)),          TRY(row.column_text(6))};
}

}  // namespace

Result<std::vector<PaperDecision>> take_paper_decisions(Database& database, const std::string& paper_id) {
    std::vector<PaperDecision> decisions;
    {
        // The inner scope ends the select before the same table is changed below.
        Statement select = TRY(database.prepare(kSelectDecisions));
        TRY_VOID(select.bind(1, paper_id));
        while (TRY(select.step())) decisions.push_back(TRY(read_decision(select)));
    }
    if (decisions.empty()) return decisions;
    Statement lower = TRY(database.prepare(kLowerCount));
    for (const PaperDecision& decision : decisions) TRY_VOID(lower.execute(decision.rule_id, decision.decision));
    Statement remove = TRY(database.prepare(kDeleteDecisions));
    TRY_VOID(remove.execute(paper_id));
    return decisions;
}

Status give_back_paper_decisions(Database& database, const std::string& paper_id,
                                 const std::vector<PaperDecision>& decisions) {
    if (decisions.empty()) return {};
    Statement insert = TRY(database.prepare(kInsertDecision));
    Statement raise = TRY(database.prepare(kRaiseCount));
    for (const PaperDecision& d : decisions) {
        TRY_VOID(insert.execute(paper_id, d.rule_id, d.decision, d.reason, d.qualifying_list, d.qualifying_grade,
                                d.match_method, d.decided_at));
        // For a deleted rule this update matches no row, just as the insert added none.
        TRY_VOID(raise.execute(d.rule_id, d.decision));
    }
    return {};
}
