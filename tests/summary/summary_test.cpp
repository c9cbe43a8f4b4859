/*
 * Checks the project summary from stored rows to finished reply. Projects are filled with SQL
 * through make_project and add_paper, summarize() runs the command on the folder, and the tests
 * compare the JSON value or the failure message; the growth formula is also called directly. Tests
 * that check journal figures first pin the title-matching level, which is process-wide state, and
 * the guard puts the old level back when the test ends.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "commands/summary/summary.h"
#include "duplicates/author_key.h"
#include "host/command_table.h"
#include "journals/matching.h"
#include "support/project_fixture.h"
#include "support/scoped_state.h"

namespace {

// Dispatches by command name, so the table entry and the handling of the projectPath argument are
// tested along with the figures.
Reply summarize(const std::filesystem::path& project) {
    return command_table().dispatch("project_summary", {{"projectPath", project.string()}});
}

}  // namespace

// Growth is the compound yearly rate between the first and last year, in percent: 4 papers in 2019
// and 9 in 2021 give sqrt(9/4) - 1 = 50%, and 10 falling to 5 over one year gives -50%. A single
// year, or none, spans no time and so has no rate.
TEST(Summary, AnnualGrowth) {
    struct Case { std::map<int32_t, uint64_t> years; std::optional<double> growth; };
    const std::vector<Case> cases = {
        {{{2019, 4}, {2021, 9}}, 50.0},
        {{{2019, 4}, {2020, 100}, {2021, 9}}, 50.0},  // years between are not used
        {{{2020, 10}, {2021, 5}}, -50.0},
        {{{2021, 7}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto growth = annual_growth(c.years);
        ASSERT_EQ(growth.has_value(), c.growth.has_value());
        if (growth) {
            EXPECT_NEAR(*growth, *c.growth, 1e-9);
        }
    }
}

// Null citation counts add 0 but their papers stay in the divisor: 13 / 5 = 2.6, and 2 cited
// papers of 5 are 40%. Undated P3 is left out of the yearly counts, so growth runs from 1 paper in
// 2019 to 2 in 2021: sqrt(2) - 1 = 41.42%. P2, P3 and P5 tie at 0 citations and are expected in
// insertion order.
TEST(Summary, WholeSummaryOfASmallProject) {
    ScopedTitleMatching standard(1);
    TempDir dir;
    auto project = make_project(dir);
    // title, authors, year, journal, doi, issn, citations
    add_paper(project, "'P1', 'Smith, J.; Doe, A.; Smith, J.', 2019, 'Decision Analysis', '10.1/a', '15458490', 10");
    add_paper(project, "'P2', 'Doe, Anne; doe, a.', 2020, 'Decision Analysis', NULL, NULL, 0");
    add_paper(project, "'P3', 'Roe, B. and Poe, C.', NULL, '   ', NULL, NULL, NULL");
    // The bracketed placeholder adds nobody to the four authors counted, yet topPapers still shows
    // the stored text.
    add_paper(project, "'P4', '[No author name available]', 2021, 'Unknown Journal of Things', NULL, '', 3");
    add_paper(project, "'P5', NULL, 2021, 'Decision Analysis', NULL, '', NULL");
    Reply reply = summarize(project);
    ASSERT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
    // Decision Analysis is one source although one record has its ISSN and the
    // others none, and it is matched by that ISSN. A name listed twice in P1
    // counts once; "Doe, A.", "Doe, Anne" and "doe, a." are one person, shown
    // by the fullest form; P3 is in no journal.
    EXPECT_EQ(reply.value.dump(),
              R"({"documents":5,"yearMin":2019,"yearMax":2021,"sources":2,"authors":4,"totalCitations":13,)"
              R"("averageCitations":2.6,"citedShare":40.0,"annualGrowth":41.42135623730952,)"
              R"("documentsPerYear":{"2019":1,"2020":1,"2021":2},)"
              R"("topJournals":[{"journal":"Decision Analysis","papers":3,"citations":10,"abdc":"A","abs":"1","quartile":"Q2","verified":true},)"
              R"({"journal":"Unknown Journal of Things","papers":1,"citations":3,"abdc":null,"abs":null,"quartile":null,"verified":false}],)"
              R"("topPapers":[{"title":"P1","authors":"Smith, J.; Doe, A.; Smith, J.","year":2019,"journal":"Decision Analysis","citations":10},)"
              R"({"title":"P4","authors":"[No author name available]","year":2021,"journal":"Unknown Journal of Things","citations":3},)"
              R"({"title":"P2","authors":"Doe, Anne; doe, a.","year":2020,"journal":"Decision Analysis","citations":0},)"
              R"({"title":"P3","authors":"Roe, B. and Poe, C.","year":null,"journal":"   ","citations":0},)"
              R"({"title":"P5","authors":"","year":2021,"journal":"Decision Analysis","citations":0}],)"
              R"("topAuthors":[{"author":"Doe, Anne","papers":2,"citations":10},{"author":"Smith, J.","papers":1,"citations":10},)"
              R"({"author":"Poe, C.","papers":1,"citations":0},{"author":"Roe, B.","papers":1,"citations":0}],)"
              R"("abdcDistribution":[["A",3],["Not listed",1]]})");
}

// Eleven records are one more than the lists of ten hold, so T11 drops out; T10 coming last also
// shows that equal papers are not sorted by title text, which would put it right after T1. T5 has
// an empty journal, leaving ten records under "Not listed", while i % 3 still yields three
// distinct journal names.
TEST(Summary, ElevenUncitedUndatedRecordsInUnlistedJournals) {
    ScopedTitleMatching standard(1);
    TempDir dir;
    auto project = make_project(dir);
    for (int i = 1; i <= 11; ++i) {
        add_paper(project, "'T" + std::to_string(i) + "', 'A" + std::to_string(i) + "', NULL, " +
                               (i == 5 ? "''" : "'No Such Journal " + std::to_string(i % 3) + "'") + ", NULL, NULL, NULL");
    }
    Reply reply = summarize(project);
    ASSERT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
    const Json& s = reply.value;
    std::vector<std::string> top;
    for (const auto& paper : s["topPapers"]) {
        top.push_back(paper["title"]);
        EXPECT_EQ(paper["citations"], 0);
    }
    EXPECT_EQ(top, (std::vector<std::string>{"T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9", "T10"}));
    EXPECT_EQ(s["yearMin"], nullptr);
    EXPECT_EQ(s["yearMax"], nullptr);
    EXPECT_EQ(s["annualGrowth"], nullptr);
    EXPECT_EQ(s["documentsPerYear"], Json::object());
    EXPECT_EQ(s["citedShare"], 0.0);
    EXPECT_EQ(s["sources"], 3);
    EXPECT_EQ(s["topAuthors"].size(), 10u);
    EXPECT_EQ(dump_json(s["abdcDistribution"]), R"([["Not listed",10]])");
}

TEST(Summary, Failures) {
    TempDir dir;
    auto empty = make_project(dir, "empty");
    auto damaged = make_project(dir, "damaged");
    add_paper(damaged, "'Fine', NULL, 2020, NULL, NULL, NULL, 1");
    // 4294967296 is 2^32, one more than an unsigned 32-bit integer can hold. This one count fails
    // the whole summary, although the paper before it is readable.
    add_paper(damaged, "'Too many', NULL, 2020, NULL, NULL, NULL, 4294967296");
    struct Case { std::filesystem::path project; std::string message; };
    for (const auto& c : {Case{dir.path() / "none.vantrel", "Open a valid Vantrel project first."},
                          Case{empty, "This project contains no records to summarize."},
                          Case{damaged, "A project record is damaged."}}) {
        Reply reply = summarize(c.project);
        EXPECT_EQ(reply.kind, Reply::Kind::failure);
        EXPECT_EQ(reply.message, c.message) << c.project;
    }
}
