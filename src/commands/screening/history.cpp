/*
 * Reads the stored screening runs and their decisions back from the project database and turns
 * them into JSON. The two list functions each open the project for reading and copy the rows into
 * plain structs, so their results outlive the connection. A page of decisions takes two queries,
 * one for the total and one for the rows; both are built on kDecisionClause and bound by
 * bind_clause, which keeps them on the same filter and search. The row readers go by column number
 * and depend on the order of the select lists.
 */
#include "commands/screening/history.h"

#include <algorithm>

#include "commands/project/database.h"
#include "core/sqlite.h"
#include "core/text.h"

namespace {

// read_run reads these seven columns by position, so a change here needs the same change there.
constexpr const char* kSelectRuns = R"sql(SELECT id, label, rule_json, data_manifest, created_at,
                    included_count, excluded_count
             FROM screening_rules ORDER BY created_at DESC)sql";

// The text ends just before the FROM of kDecisionClause. read_decision reads the twelve columns by
// position.
constexpr std::string_view kSelectPage = R"sql(SELECT p.title, COALESCE(p.authors_raw, ''), p.publication_year,
                COALESCE(p.source_title, ''), COALESCE(p.issn, ''),
                COALESCE(p.doi, ''), p.citation_count,
                ps.decision, ps.reason, ps.qualifying_list,
                ps.qualifying_grade, ps.match_method
         )sql";

// Every order ends with the paper's row id: rows that tie on the other keys
// keep one order from page to page.
std::string_view order_by(const std::optional<std::string>& sort) {
    // SQLite would treat a bound sort key as a constant, so the caller's word only picks one of
    // these fixed texts. An absent sort equals none of the words, and the comparison is exact:
    // "Year" falls through to the paper order.
    if (sort == "title") return "p.title COLLATE NOCASE ASC, p.rowid ASC";
    // SQLite ranks NULL below every number, so in this descending order papers without a year come
    // last.
    if (sort == "year") return "p.publication_year DESC, p.title COLLATE NOCASE ASC, p.rowid ASC";
    // Here NULL comes first, as the order is ascending: papers without a journal open the list.
    if (sort == "journal") return "p.source_title COLLATE NOCASE ASC, p.title COLLATE NOCASE ASC, p.rowid ASC";
    if (sort == "citations") return "p.citation_count DESC, p.title COLLATE NOCASE ASC, p.rowid ASC";
    return "p.rowid ASC";
}

Result<SavedRule> read_run(const Statement& row) {
    SavedRule rule;
    rule.rule_id = TRY(row.column_text(0));
    rule.label = TRY(row.column_text(1));
    rule.rule_json = TRY(row.column_text(2));
    rule.data_manifest = TRY(row.column_text(3));
    rule.created_at = TRY(row.column_text(4));
    // The two counts are the ones stored with the run; nothing is counted again here.
    rule.included = TRY(row.column_int<int64_t>(5));
    rule.excluded = TRY(row.column_int<int64_t>(6));
    return rule;
}

// Authors, journal, ISSN and DOI arrive coalesced, so a missing one is empty text. Year,
// citations, qualifying list and grade stay optional, which keeps an unknown citation count apart
// from a count of 0.
Result<DecisionRow> read_decision(const Statement& row) {
    DecisionRow decision;
    decision.title = TRY(row.column_text(0));
    decision.authors = TRY(row.column_text(1));
    decision.year = TRY(row.column_optional_int<int64_t>(2));
    decision.journal = TRY(row.column_text(3));
    decision.issn = TRY(row.column_text(4));
    decision.doi = TRY(row.column_text(5));
    decision.citations = TRY(row.column_optional_int<int64_t>(6));
    decision.decision = TRY(row.column_text(7));
    decision.reason = TRY(row.column_text(8));
    decision.qualifying_list = TRY(row.column_optional_text(9));
    decision.qualifying_grade = TRY(row.column_optional_text(10));
    decision.match_method = TRY(row.column_text(11));
    return decision;
}

// Fills the three parameters of kDecisionClause. A query that adds its own must number them from
// ?4, as the page query does with its limit and offset.
Status bind_clause(Statement& statement, const std::string& rule_id, const std::string& decision,
                   std::string_view search) {
    TRY_VOID(statement.bind(1, rule_id));
    TRY_VOID(statement.bind(2, decision));
    return statement.bind(3, search);
}

Result<uint64_t> count_decisions(Database& database, const std::string& rule_id, const std::string& decision,
                                 std::string_view search) {
    auto count = [&]() -> Result<uint64_t> {
        Statement statement = TRY(database.prepare("SELECT COUNT(*) " + std::string(kDecisionClause)));
        TRY_VOID(bind_clause(statement, rule_id, decision, search));
        // COUNT(*) yields one row even when nothing matches, so an unknown run counts as 0 and
        // this branch is not the empty case.
        if (!TRY(statement.step())) return fail("no row");
        return statement.column_int<uint64_t>(0);
    };
    return with_sentence(count(), "The screening decisions could not be counted.");
}

}  // namespace

// The export calls this too. Any other word would reach SQL as a decision no row has, and the
// result would look like a run without decisions.
Status check_decision_filter(std::string_view decision) {
    if (decision == "all" || decision == "included" || decision == "excluded") return {};
    return fail("The decision filter must be all, included or excluded.");
}

Result<std::vector<SavedRule>> list_screening_rules(const std::string& project_path) {
    Database database = TRY(open_project_database(project_path, ProjectAccess::read)).database;
    Statement runs = TRY(with_sentence(database.prepare(kSelectRuns), "The screening history could not be read."));
    std::vector<SavedRule> rules;
    for (;;) {
        bool has_row = TRY(with_sentence(runs.step(), "A screening record is damaged."));
        if (!has_row) return rules;
        // One unreadable run fails the whole list; the runs read before it are not returned.
        rules.push_back(TRY(with_sentence(read_run(runs), "A screening record is damaged.")));
    }
}

Result<DecisionPage> list_screening_decisions(const std::string& project_path, const std::string& rule_id,
                                              const std::string& decision, std::string_view query,
                                              const std::optional<std::string>& sort, uint32_t limit, uint32_t offset) {
    TRY_VOID(check_decision_filter(decision));
    Database database = TRY(open_project_database(project_path, ProjectAccess::read)).database;
    // A query of spaces alone trims to empty text, which turns the search off.
    const std::string_view search = trim(query);

    DecisionPage page;
    // The total ignores the paging: with 2500 matches and a limit of 100 it is 2500, while rows
    // holds 100 at most.
    page.total = TRY(count_decisions(database, rule_id, decision, search));

    const std::string sql = std::string(kSelectPage) + std::string(kDecisionClause) + "\n         ORDER BY " +
                            std::string(order_by(sort)) + " LIMIT ?4 OFFSET ?5";
    Statement rows = TRY(with_sentence(database.prepare(sql), "The screening decisions could not be prepared."));
    TRY_VOID(with_sentence(bind_clause(rows, rule_id, decision, search), "The screening decisions could not be read."));
    // A limit of 5000 is cut to 1000. A limit of 0 or an offset past the last match gives no rows,
    // but the total is still filled in.
    TRY_VOID(with_sentence(rows.bind(4, std::min(limit, kMaxDecisionPageRows)), "The screening decisions could not be read."));
    TRY_VOID(with_sentence(rows.bind(5, offset), "The screening decisions could not be read."));
    for (;;) {
        bool has_row = TRY(with_sentence(rows.step(), "A screening decision is damaged."));
        if (!has_row) return page;
        page.rows.push_back(TRY(with_sentence(read_decision(rows), "A screening decision is damaged.")));
    }
}

Json to_json(const SavedRule& rule) {
    Json out = Json::object();
    out["ruleId"] = rule.rule_id;
    out["label"] = rule.label;
    // The rule goes out as a string holding JSON text, not as a nested object, so the receiver has
    // to parse it itself.
    out["ruleJson"] = rule.rule_json;
    out["dataManifest"] = rule.data_manifest;
    out["createdAt"] = rule.created_at;
    out["included"] = rule.included;
    out["excluded"] = rule.excluded;
    return out;
}

Json to_json(const DecisionRow& row) {
    Json out = Json::object();
    out["title"] = row.title;
    out["authors"] = row.authors;
    out["year"] = optional_json(row.year);
    out["journal"] = row.journal;
    out["issn"] = row.issn;
    out["doi"] = row.doi;
    out["citations"] = optional_json(row.citations);
    out["decision"] = row.decision;
    out["reason"] = row.reason;
    out["qualifyingList"] = optional_json(row.qualifying_list);
    out["qualifyingGrade"] = optional_json(row.qualifying_grade);
    out["matchMethod"] = row.match_method;
    return out;
}

Json to_json(const DecisionPage& page) {
    Json rows = Json::array();
    for (const DecisionRow& row : page.rows) rows.push_back(to_json(row));
    Json out = Json::object();
    out["total"] = page.total;
    // The move hands over the array instead of copying up to a thousand row objects.
    out["rows"] = std::move(rows);
    return out;
}
