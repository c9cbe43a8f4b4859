/*
 * Tests screening from the verdict on a single journal up to whole runs stored in a project
 * database. The verdict test uses small hand-written lists, while the run tests go through
 * apply_quality_screening and the bundled lists. A run stores one screening_rules row and one
 * paper_screening row per paper, and the tests compare the returned summary with those rows. Runs
 * are also made to fail or are killed part-way, after which both tables have to be empty. The last
 * test drives import, screening, listing and export as batch lines, feeding the rule id from the
 * first batch into the second.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "commands/screening/run.h"
#include "host/cli.h"
#include "screening/screening_project.h"
#include "support/kill_point_child.h"
#include "support/scoped_state.h"
#include "support/temp_dir.h"

namespace {

// Small lists written for these tests; each row is there for one rule of the verdict.
struct TestLists {
    // Pairs of edition and grade for the entries below. Being static, the arrays outlive any
    // TestLists object.
    static constexpr AbdcRating alpha[] = {{"2025", "A"}, {"2019", "B"}};
    static constexpr AbdcRating alpha_formerly[] = {{"2016", "A*"}};
    static constexpr AbdcRating beta[] = {{"2025", "B"}};
    static constexpr AbdcRating gamma[] = {{"2025", "A*"}};
    static constexpr AbdcRating delta[] = {{"2022", "A"}};
    static constexpr AbdcRating lowercase[] = {{"2025", "c"}};
    // An empty grade does not count as a rating, so a rule for edition 2010 passes over this row
    // and takes the A from split_again.
    static constexpr AbdcRating split[] = {{"2025", "B"}, {"2010", ""}};
    static constexpr AbdcRating split_again[] = {{"2010", "A"}};
    // The first two rows share ISSN 1111-1111. A rule for 2016 finds no such edition in the first
    // and uses the A* of the second, while a rule for 2019 stops at the first row's B. "Split
    // Title" and "Split  title" differ in case and spacing but share one title key.
    std::vector<AbdcEntry> abdc = {
        {"Journal of Alpha", "1111-1111", "", alpha},
        {"Journal of Alpha (formerly Alpha Letters)", "1111-1111", "1111-1111", alpha_formerly},
        {"Journal of Beta", "2222-2222", "", beta},
        {"Journal of Gamma", "", "", gamma},
        {"Journal of Delta", "5555-5555", "", delta},
        {"Lowercase Grade", "", "", lowercase},
        {"Split Title", "", "", split},
        {"Split  title", "", "", split_again},
    };
    // Journal of Epsilon has its ISSN in the last field only, so the paper titled "Anything" with
    // 6666-6666 shows that this field is searched as well.
    std::vector<AbsEntry> abs = {
        {"Journal of Alpha", "3", "1111-1111", ""},
        {"Journal of Epsilon", "4*", "", "6666-6666"},
    };
    // Normalized titles are given by hand, and a paper's title has to reduce to the same text to
    // match: "THE JOURNAL OF ALPHA" reaches "journal of alpha" at level 1. Journal of Zeta has no
    // quartile, so it fails even a minimum of Q4.
    std::vector<ScopusSource> scopus_sources = {
        {.title = "Journal of Alpha", .normalized_title = "journal of alpha", .quartile = "Q2", .sjr = 1.5,
         .publisher = "Alpha Press"},
        {.title = "Journal of Zeta", .normalized_title = "journal of zeta"},
    };
    // Nothing is put in this table, which is why the Scopus rows expect a match by title even for
    // a paper with ISSN 1111-1111.
    ScopusIssnTable scopus;
    std::vector<std::string_view> ft50 = {"Journal of Alpha", "Journal of Eta"};

    ReferenceLists view() const { return {abdc, abs, scopus_sources, scopus, ft50}; }
};

// Fills in the ranking criteria only. The window, document types and languages keep their
// defaults, so the verdict rests on the lists alone.
QualityRule make_rule(std::optional<AbdcCriterion> abdc, std::optional<AbsCriterion> abs = {},
                      std::optional<ScopusCriterion> scopus = {}, bool ft50 = false) {
    QualityRule rule;
    rule.abdc = std::move(abdc);
    rule.abs = std::move(abs);
    rule.scopus = std::move(scopus);
    rule.ft50 = ft50;
    return rule;
}

// Runs batch lines inside the test process and returns everything written. Callers split the
// result into lines and read one answer from each.
std::string batch(const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    run_batch(in, out);
    return out.str();
}

// The parse result is dereferenced without a check, so the text has to be valid JSON.
Json rule_json(const std::string& text) { return *parse_json(text); }

}  // namespace

TEST(ScreeningRun, JournalVerdicts) {
    // Declared before the two indexes, so the lists outlive them.
    const TestLists lists;
    const RankingIndex standard = build_ranking_index(lists.view(), 1);
    // Level 2 matches more loosely than level 1: "Journal of Eta: Special Issue" finds Journal of
    // Eta on the FT50 list here, but not in the standard index.
    const RankingIndex extended = build_ranking_index(lists.view(), 2);
    QualityRule window_only;
    window_only.year_from = 2000;
    const QualityRule ft50_only = make_rule({}, {}, {}, true);

    // The method is "None" whenever no list qualifies the journal, even if a row was found. ISSN
    // 2222-2222 finds Journal of Beta, but its B is below the minimum A, so no list, grade or
    // method is reported.
    struct Case {
        const RankingIndex* index;
        QualityRule rule;
        const char* title;
        const char* issn;
        const char* list;  // nullptr: excluded, or included by no list
        const char* grade;
        const char* method;
        const char* reason;
    };
    const char* none_met = "No enabled ranking list met its threshold for this journal";
    // Journal of Alpha is on all four lists with A, 3, Q2 and FT50. The first rows raise one
    // threshold at a time to push the verdict to the next list: A* rules out ABDC, 4 rules out
    // ABS, Q1 rules out Scopus, and FT50 remains. With FT50 switched off as well, no list is left
    // and the journal is excluded.
    for (const auto& [index, rule, title, issn, list, grade, method, reason] : std::vector<Case>{
             // ABDC comes before ABS, ABS before Scopus, Scopus before FT50.
             {&standard, make_rule(AbdcCriterion{"2025", "A"}, AbsCriterion{"3"}), "Journal of Alpha", "1111-1111",
              "ABDC", "A", "ISSN", "ABDC 2025 grade A meets the minimum A"},
             {&standard, make_rule(AbdcCriterion{"2025", "A*"}, AbsCriterion{"3"}), "Journal of Alpha", "1111-1111",
              "ABS", "3", "ISSN", "ABS/AJG grade 3 meets the minimum 3"},
             {&standard, make_rule(AbdcCriterion{"2025", "A*"}, AbsCriterion{"4"}, ScopusCriterion{"Q2"}),
              "Journal of Alpha", "1111-1111", "Scopus", "Q2", "Title", "SJR quartile Q2 meets the minimum Q2"},
             {&standard, make_rule(AbdcCriterion{"2025", "A*"}, AbsCriterion{"4"}, ScopusCriterion{"Q1"}, true),
              "Journal of Alpha", "1111-1111", "FT50", "FT50", "Title", "The journal is on the FT50 list"},
             {&standard, make_rule(AbdcCriterion{"2025", "A*"}, AbsCriterion{"4"}, ScopusCriterion{"Q1"}),
              "Journal of Alpha", "1111-1111", nullptr, nullptr, "None", none_met},
             {&standard, make_rule({}, {}, ScopusCriterion{"Q3"}), "THE JOURNAL OF ALPHA", "", "Scopus", "Q2", "Title",
              "SJR quartile Q2 meets the minimum Q3"},
             {&standard, make_rule({}, AbsCriterion{"3"}), "journal of alpha", "", "ABS", "3", "Title",
              "ABS/AJG grade 3 meets the minimum 3"},
             {&standard, make_rule({}, AbsCriterion{"4"}), "Anything", "6666-6666", "ABS", "4*", "ISSN",
              "ABS/AJG grade 4* meets the minimum 4"},
             // A row found by ISSN is the only ABDC row considered: no title lookup after it.
             {&standard, make_rule(AbdcCriterion{"2025", "A"}), "Journal of Gamma", "2222-2222", nullptr, nullptr,
              "None", none_met},
             {&standard, make_rule(AbdcCriterion{"2025", "A"}), "Journal of Gamma", "", "ABDC", "A*", "Title",
              "ABDC 2025 grade A* meets the minimum A"},
             // An unrated edition or a grade outside the table never qualifies.
             {&standard, make_rule(AbdcCriterion{"2025", "C"}), "Journal of Delta", "5555-5555", nullptr, nullptr,
              "None", none_met},
             {&standard, make_rule(AbdcCriterion{"2025", "C"}), "Lowercase Grade", "", nullptr, nullptr, "None", none_met},
             // A journal split over rows sharing a key is judged on the first row rating the edition.
             {&standard, make_rule(AbdcCriterion{"2016", "A"}), "Alpha Letters", "1111-1111", "ABDC", "A*", "ISSN",
              "ABDC 2016 grade A* meets the minimum A"},
             {&standard, make_rule(AbdcCriterion{"2010", "A"}), "Split Title", "", "ABDC", "A", "Title",
              "ABDC 2010 grade A meets the minimum A"},
             {&standard, make_rule(AbdcCriterion{"2019", "A"}), "Journal of Alpha", "1111-1111", nullptr, nullptr,
              "None", none_met},
             // No list in the rule: any titled journal is included; no title excludes whatever the rule.
             {&standard, window_only, "Journal of Nowhere", "", nullptr, nullptr, "None",
              "No journal-quality criterion applied"},
             {&standard, window_only, " \t ", "1111-1111", nullptr, nullptr, "None",
              "The paper has no journal title, so quality lists cannot be checked"},
             {&standard, ft50_only, "", "", nullptr, nullptr, "None",
              "The paper has no journal title, so quality lists cannot be checked"},
             {&standard, ft50_only, "Journal of Eta", "", "FT50", "FT50", "Title", "The journal is on the FT50 list"},
             {&standard, ft50_only, "Journal of Eta: Special Issue", "", nullptr, nullptr, "None", none_met},
             {&extended, ft50_only, "Journal of Eta: Special Issue", "", "FT50", "FT50", "Title",
              "The journal is on the FT50 list"},
             {&standard, make_rule({}, {}, ScopusCriterion{"Q4"}), "Journal of Zeta", "", nullptr, nullptr, "None", none_met},
         }) {
        JournalDecision verdict = journal_verdict(*index, rule, title, issn);
        const std::string context = stored_rule_text(rule) + " " + title + " " + issn;
        // A dash stands for "no value" on both sides, so an unexpected list name fails the
        // comparison just as a missing one does.
        EXPECT_EQ(verdict.qualifying_list.value_or("-"), list ? list : "-") << context;
        EXPECT_EQ(verdict.qualifying_grade.value_or("-"), grade ? grade : "-") << context;
        EXPECT_EQ(verdict.match_method, method) << context;
        EXPECT_EQ(verdict.reason, reason) << context;
        // A journal is included in two cases: some list qualified it, or the rule names no list at
        // all. The second leaves the list null, so it has to be recognized by its reason.
        EXPECT_EQ(verdict.included, list != nullptr || std::string_view(reason) == "No journal-quality criterion applied")
            << context;
    }
}

// One run over the bundled lists: every paper gets one decision, eligibility
// comes before the journal, and the totals and reasons add up.
TEST(ScreeningRun, StoresOneDecisionPerPaperAndCounts) {
    // The level is pinned because "Ranked by title" has no ISSN and qualifies through its title
    // alone, and because the stored manifest text names the level.
    ScopedTitleMatching standard(1);
    TempDir dir;
    // Two papers qualify and five do not. "Old" carries a qualifying ISSN but falls outside the
    // window, and "No journal, old" breaks two conditions, so it shows which one is reported.
    const std::string project = make_screening_project(dir.path() / "p.vantrel", {
        {"Ranked", "Whatever Title", "0001-4826", 2020},             // ABS 4* by ISSN
        {"Ranked by title", "The Accounting Review", std::nullopt, 2021},
        {"Old", "The Accounting Review", "0001-4826", 1990},
        {"No journal, old", std::nullopt, std::nullopt, 1990},
        {"No journal", "   ", std::nullopt, 2020},
        {"Unlisted", "Journal of Nothing Much", "", 2020},
        {"No year", "The Accounting Review", "0001-4826", std::nullopt},
    });
    Reply reply = call_command("apply_quality_screening",
                               {{"projectPath", project}, {"label", "ABS 4, since 2000"},
                                {"rule", rule_json(R"({"abs":{"minGrade":"4"},"yearFrom":2000})")}});
    ASSERT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
    const Json& summary = reply.value;
    const std::string rule_id = summary["ruleId"];
    EXPECT_EQ(summary["label"], "ABS 4, since 2000");
    EXPECT_EQ(summary["included"], 2);
    EXPECT_EQ(summary["excluded"], 5);
    // Counts papers without a journal title whatever excluded them. "No journal, old" is rejected
    // for its year and still counts here, together with the blank title of "No journal".
    EXPECT_EQ(summary["excludedMissingJournal"], 2);
    // Reasons are sorted by falling count, and the three with a count of 1 come in text order, not
    // in the order of the papers. The two papers from 1990 are grouped without their year, as
    // "Published before 2000".
    EXPECT_EQ(summary["exclusionReasons"].dump(),
              R"([["Published before 2000",2],["No enabled ranking list met its threshold for this journal",1],)"
              R"(["No publication year recorded",1],["The paper has no journal title, so quality lists cannot be checked",1]])");
    // Collected in iteration order, so the comparison fixes the order of the keys as well as their
    // names.
    std::vector<std::string> keys;
    for (const auto& [key, value] : summary.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"ruleId", "label", "included", "excluded", "excludedMissingJournal",
                                              "createdAt", "exclusionReasons"}));

    const auto db = dir.path() / "p.vantrel" / "dataset.db";
    // Comparing decided_at with the summary's createdAt shows that the run puts one timestamp on
    // its decisions. Sorting by rowid returns the papers in the order in which they were inserted.
    EXPECT_EQ(database_rows(db, "SELECT p.title, decision, reason, qualifying_list, qualifying_grade, match_method, "
                             "decided_at = '" + std::string(summary["createdAt"]) + "' FROM paper_screening ps "
                             "JOIN papers p ON p.id = ps.paper_id ORDER BY p.rowid"),
              (std::vector<std::vector<std::string>>{
                  {"Ranked", "included", "ABS/AJG grade 4* meets the minimum 4", "ABS", "4*", "ISSN", "1"},
                  {"Ranked by title", "included", "ABS/AJG grade 4* meets the minimum 4", "ABS", "4*", "Title", "1"},
                  {"Old", "excluded", "Published 1990, before 2000", "NULL", "NULL", "None", "1"},
                  {"No journal, old", "excluded", "Published 1990, before 2000", "NULL", "NULL", "None", "1"},
                  {"No journal", "excluded", "The paper has no journal title, so quality lists cannot be checked", "NULL",
                   "NULL", "None", "1"},
                  {"Unlisted", "excluded", "No enabled ranking list met its threshold for this journal", "NULL", "NULL",
                   "None", "1"},
                  {"No year", "excluded", "No publication year recorded", "NULL", "NULL", "None", "1"},
              }));
    // The rule is stored in full, with the parts the caller left out written as null, false or
    // empty arrays. The counts have to agree with the summary returned above.
    EXPECT_EQ(database_rows(db, "SELECT id, label, rule_json, data_manifest, created_at, included_count, excluded_count "
                             "FROM screening_rules"),
              (std::vector<std::vector<std::string>>{
                  {rule_id, "ABS 4, since 2000",
                   R"({"abdc":null,"abs":{"minGrade":"4"},"scopus":null,"ft50":false,"yearFrom":2000,"yearTo":null,"documentTypes":[],"languages":[]})",
                   "ABDC bundled editions 2010-2025; ABS/AJG 2024; Scopus via SCImago SJR 2024; FT50 \u2014 hashes in "
                   "app/data/MANIFEST.md; title matching: standard (& = and, leading 'The' ignored)",
                   summary["createdAt"], "2", "5"}}));

    // The same rule again at another level is a second run naming that level.
    Reply again;
    {
        // Lives only for the inner block, so just the second run is made at level 0.
        ScopedTitleMatching exact(0);
        again = call_command("apply_quality_screening", {{"projectPath", project}, {"label", "again"},
                                                         {"rule", rule_json(R"({"abs":{"minGrade":"4"},"yearFrom":2000})")}});
    }
    ASSERT_EQ(again.kind, Reply::Kind::ok) << again.message;
    // Screening again with the same criteria adds a run under a new id and does not replace the
    // first.
    EXPECT_NE(again.value["ruleId"], rule_id);
    EXPECT_EQ(again.value["included"], 1);  // "The Accounting Review" no longer matches by title
    EXPECT_EQ(database_rows(db, "SELECT data_manifest LIKE '%; title matching: exact' FROM screening_rules WHERE label = 'again'"),
              (std::vector<std::vector<std::string>>{{"1"}}));
}

// Each part of the rule that excluded is one reason, however many years or types it caught; every part is listed.
TEST(ScreeningRun, ReasonsGroupedByThePartOfTheRuleThatExcluded) {
    TempDir dir;
    std::vector<TestPaper> papers;
    // Against a window of 2000 to 2008, four of these years are too early (1990, 1995 twice,
    // 1999), two are too late (2009, 2010), and the six from 2003 to 2008 pass.
    for (int64_t year : {1990, 1995, 1995, 1999, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 2010}) {
        papers.push_back(TestPaper{.title = "T", .source_title = "J", .year = year, .document_type = "Article"});
    }
    // All four are inside the window, so the document type alone decides: three are excluded and
    // the Article passes.
    for (const char* type : {"Letter", "Editorial", "Note", "Article"}) {
        papers.push_back(TestPaper{.title = "T", .source_title = "J", .year = 2005, .document_type = type});
    }
    // With no year set, this paper gives the single "No publication year recorded".
    papers.push_back(TestPaper{.title = "T", .source_title = "J", .document_type = "Article"});
    const std::string project = make_screening_project(dir.path() / "p.vantrel", papers);
    Reply reply = call_command("apply_quality_screening",
                               {{"projectPath", project}, {"label", "window"},
                                {"rule", rule_json(R"({"yearFrom":2000,"yearTo":2008,"documentTypes":["Article","Review"]})")}});
    ASSERT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
    // 4 too early, 3 of the wrong type, 2 too late and 1 without a year make 10 of the 17 papers.
    EXPECT_EQ(reply.value["excluded"], 10);
    EXPECT_EQ(reply.value["exclusionReasons"].dump(),
              R"([["Published before 2000",4],["Document type not Article or Review",3],)"
              R"(["Published after 2008",2],["No publication year recorded",1]])");
}

TEST(ScreeningRun, FailuresLeaveNoRun) {
    TempDir dir;
    // A project without papers is not a failure: the run succeeds and its rule is stored with both
    // counts at zero.
    const std::string empty = make_screening_project(dir.path() / "empty.vantrel", {});
    Reply reply = call_command("apply_quality_screening",
                               {{"projectPath", empty}, {"label", "none"}, {"rule", rule_json(R"({"ft50":true})")}});
    ASSERT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
    EXPECT_EQ(reply.value["included"], 0);
    EXPECT_EQ(reply.value["excluded"], 0);
    EXPECT_EQ(reply.value["exclusionReasons"], Json::array());
    EXPECT_EQ(database_rows(dir.path() / "empty.vantrel" / "dataset.db", "SELECT included_count, excluded_count FROM screening_rules"),
              (std::vector<std::vector<std::string>>{{"0", "0"}}));

    std::vector<TestPaper> papers(10, TestPaper{.title = "T", .source_title = "J", .year = 2020});
    const std::string project = make_screening_project(dir.path() / "p.vantrel", papers);
    const auto db = dir.path() / "p.vantrel" / "dataset.db";
    // Reduces a reply to "ok" or its message, so a run that wrongly succeeds shows up as a plain
    // mismatch.
    auto screen = [&](const std::string& path, const char* rule) {
        Reply r = call_command("apply_quality_screening", {{"projectPath", path}, {"label", "x"}, {"rule", rule_json(rule)}});
        return r.kind == Reply::Kind::ok ? std::string("ok") : r.message;
    };
    // The rule is checked before the project is looked at.
    EXPECT_EQ(screen((dir.path() / "missing.vantrel").string(), "{}"),
              "Set at least one criterion \u2014 a publication window, document type, language, or ranking list.");
    // The same missing project with a usable rule, so this time the project check is what answers.
    EXPECT_EQ(screen((dir.path() / "missing.vantrel").string(), R"({"ft50":true})"),
              "Open a valid Vantrel project first.");

    // A decision that cannot be written part-way through undoes the whole run.
    {
        Database database = *Database::open(db);
        // The run can insert decisions for other papers before it reaches paper-6, so there is
        // something to undo when this trigger aborts the insert.
        ASSERT_TRUE(database.execute("CREATE TRIGGER refuse_sixth BEFORE INSERT ON paper_screening "
                                     "WHEN NEW.paper_id = 'paper-6' BEGIN SELECT RAISE(ABORT, 'no'); END"));
    }
    EXPECT_EQ(screen(project, R"({"yearFrom":2000})"), "A screening decision could not be saved.");
    {
        Database database = *Database::open(db);
        // The trigger has to go first, or the next run could fail on it instead of on the damaged
        // year. SQLite keeps the word as text in the year column, and the run has to refuse it
        // rather than treat it as a missing year.
        ASSERT_TRUE(database.execute("DROP TRIGGER refuse_sixth; UPDATE papers SET publication_year = 'soon' WHERE id = 'paper-9'"));
    }
    EXPECT_EQ(screen(project, R"({"yearFrom":2000})"), "A paper record is damaged.");
    // Checked after both failures: neither the rule row nor any decision may be left from either
    // run.
    EXPECT_EQ(database_rows(db, "SELECT (SELECT COUNT(*) FROM screening_rules), (SELECT COUNT(*) FROM paper_screening)"),
              (std::vector<std::vector<std::string>>{{"0", "0"}}));
}

// Killed inside its transaction (after its first decision, half way, between
// the decisions and the totals, just before the commit), a run leaves nothing;
// the project then takes a complete run.
TEST(ScreeningRun, KilledRunLeavesNoPartialRun) {
    TempDir dir;
    std::vector<TestPaper> papers;
    // Years cycle through 1990 to 2019 and every third paper carries an ISSN graded 4* by ABS, so
    // decisions of both kinds occur. For example, paper 12 is from 2002 with the ISSN and is
    // included, while paper 30 is from 1990 and is excluded.
    for (int i = 0; i < 20000; ++i) {
        papers.push_back(TestPaper{.title = "Paper " + std::to_string(i),
                                   .source_title = "Journal " + std::to_string(i % 700),
                                   .issn = i % 3 ? std::optional<std::string>() : "0001-4826",
                                   .year = 1990 + i % 30});
    }
    const std::string project = make_screening_project(dir.path() / "big.vantrel", papers);
    const auto db = dir.path() / "big.vantrel" / "dataset.db";
    QualityRule rule;
    rule.abs = AbsCriterion{"4"};
    rule.year_from = 2000;
    (void)ranking_index();  // built once here, inherited by every child

    // The number after the colon counts decisions, so 10000 is half of the 20000 papers. The last
    // two points come after the decisions have been written, when the most work is waiting to be
    // undone.
    for (const char* point : {"screening-decision:1", "screening-decision:10000", "screening-before-totals",
                              "screening-before-commit"}) {
        // The run has to die at the named point. If it finished normally, the empty tables
        // expected below would say nothing about recovery, so a point that is not reached is a
        // failure in itself.
        EXPECT_TRUE(dies_at_kill_point(point, [&] { (void)apply_quality_screening(project, "killed", rule); }))
            << point << " was not reached";
        // Read from the parent process after the child is gone. SQLite discards a transaction that
        // was never committed, so both counts have to be zero before the next point is tried.
        EXPECT_EQ(database_rows(db, "SELECT (SELECT COUNT(*) FROM screening_rules), (SELECT COUNT(*) FROM paper_screening)"),
                  (std::vector<std::vector<std::string>>{{"0", "0"}}))
            << point;
    }
    // Runs in the test process on the same file, which shows that four killed runs left neither a
    // lock nor damage behind.
    ASSERT_TRUE(apply_quality_screening(project, "after", rule));
    // The left join keeps rules that have no decisions, so a rule row left by a killed run would
    // appear here as a second line with a count of 0.
    EXPECT_EQ(database_rows(db, "SELECT r.label, r.included_count + r.excluded_count, COUNT(ps.paper_id) "
                                "FROM screening_rules r LEFT JOIN paper_screening ps ON ps.rule_id = r.id GROUP BY r.id"),
              (std::vector<std::vector<std::string>>{{"after", "20000", "20000"}}));
}

// Real exports, end to end through batch lines as a script would drive them.
TEST(ScreeningRun, RealSamplesBatchSession) {
    // Fixes the title matching level so that the counts do not depend on the setting in force when
    // the test starts.
    ScopedTitleMatching standard(1);
    TempDir dir;
    const std::string project = (dir.path() / "Review.vantrel").string();
    // The import names a project that has not been created yet, so it has to be the first line of
    // the batch.
    const Json commit = {{"command", "commit_import_many"},
                         {"args", {{"sourcePaths", {sample_path("synthesisr__scopus.csv").string(),
                                                    sample_path("synthesisr__zoorec.txt").string(),
                                                    sample_path("bibliometrix__scopus.bib").string()}},
                                   {"projectPath", project}}}};
    // Adds the project path to its own copy of the arguments and writes the command as one line.
    // dump() without an indent puts no line breaks in the JSON, which matters because a batch is
    // read line by line.
    auto line = [&](const char* command, Json args) {
        args["projectPath"] = project;
        return Json{{"command", command}, {"args", args}}.dump() + "\n";
    };
    const std::string export_path = (dir.path() / "screening-included.csv").string();
    // The answers come back in the order of the commands: 0 is the import, 1 and 2 the two runs, 3
    // the list of rules, 4 the saved report and 5 the loaded one. The indexes used below rely on
    // this.
    std::istringstream answers(batch(
        commit.dump() + "\n" +
        line("apply_quality_screening", {{"label", "Default"}, {"rule", rule_json(R"({"abdc":{"edition":"2025","minGrade":"A"}})")}}) +
        line("apply_quality_screening", {{"label", "Articles since 2010, ABS 2"},
                                         {"rule", rule_json(R"({"abs":{"minGrade":"2"},"yearFrom":2010,"documentTypes":["Article"]})")}}) +
        line("list_screening_rules", Json::object()) +
        line("save_prisma_report", {{"reportJson", R"({"identified":"12"})"}}) +
        line("load_prisma_report", Json::object())));
    std::vector<Json> results;
    for (std::string text; std::getline(answers, text);) {
        Json answer = *parse_json(text);
        // Stops at the first failed command and prints its whole answer, since later commands
        // depend on earlier ones.
        ASSERT_TRUE(answer.contains("ok")) << text;
        results.push_back(answer["ok"]);
    }
    ASSERT_EQ(results.size(), 6u);
    const uint64_t papers = results[0]["recordCount"];
    ASSERT_GT(papers, 100u);
    const auto db = dir.path() / "Review.vantrel" / "dataset.db";
    // Both runs cover the full project, so included plus excluded has to equal the number of
    // imported records whatever the rule is.
    for (const Json& summary : {results[1], results[2]}) {
        EXPECT_EQ(summary["included"].get<uint64_t>() + summary["excluded"].get<uint64_t>(), papers);
        uint64_t listed = 0;
        for (const auto& reason : summary["exclusionReasons"]) listed += reason[1].get<uint64_t>();
        // A paper is counted under one reason at most, so the reasons together cannot exceed the
        // number of excluded papers.
        EXPECT_LE(listed, summary["excluded"].get<uint64_t>());
        // Every paper has exactly one decision in the run.
        EXPECT_EQ(database_rows(db, "SELECT COUNT(*), COUNT(DISTINCT ps.paper_id) FROM papers p JOIN paper_screening ps "
                                 "ON ps.paper_id = p.id AND ps.rule_id = '" + std::string(summary["ruleId"]) + "'"),
                  (std::vector<std::vector<std::string>>{{std::to_string(papers), std::to_string(papers)}}));
    }
    EXPECT_GT(results[1]["included"], 0);
    EXPECT_GT(results[2]["included"], 0);
    ASSERT_EQ(results[3].size(), 2u);
    EXPECT_EQ(results[3][0]["ruleId"], results[2]["ruleId"]);  // newest first
    EXPECT_EQ(results[3][1]["label"], "Default");
    // The report returns as a JSON string holding the saved text, not as a parsed object.
    EXPECT_EQ(results[5], R"({"identified":"12"})");

    // Known only once the first batch has been answered, which is why the remaining commands need
    // a second one.
    const std::string rule_id = results[2]["ruleId"];
    // The first request filters by decision and names a sort, while the second leaves the sort out
    // and searches for a word with spaces around it.
    std::istringstream more(batch(
        line("list_screening_decisions", {{"ruleId", rule_id}, {"decision", "included"}, {"query", ""}, {"sort", "year"},
                                          {"limit", 200}, {"offset", 0}}) +
        line("list_screening_decisions", {{"ruleId", rule_id}, {"decision", "all"}, {"query", " the "}, {"limit", 5},
                                          {"offset", 0}}) +
        line("export_screening_csv", {{"ruleId", rule_id}, {"decision", "included"}, {"destinationPath", export_path}})));
    std::vector<Json> pages;
    for (std::string text; std::getline(more, text);) pages.push_back((*parse_json(text))["ok"]);
    ASSERT_EQ(pages.size(), 3u);
    // The total counts all decisions that pass the filter, so it has to match the run's included
    // count and not the size of the page.
    EXPECT_EQ(pages[0]["total"], results[2]["included"]);
    EXPECT_LE(pages[1]["rows"].size(), 5u);
    EXPECT_GT(pages[1]["total"], 0);
    // The export answers with the number of papers it wrote.
    EXPECT_EQ(pages[2], results[2]["included"]);
    std::istringstream exported(read_bytes(export_path));
    size_t lines = 0;
    for (std::string text; std::getline(exported, text);) ++lines;
    // The file holds six lines besides one for each included paper. getline counts physical lines,
    // so a line break inside an exported field would upset this total.
    EXPECT_EQ(lines, 6 + results[2]["included"].get<size_t>());
}
