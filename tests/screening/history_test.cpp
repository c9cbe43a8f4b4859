/*
 * Screens small invented projects and reads the results back through the commands that list runs
 * and page through decisions. One helper builds and screens a project, others request a page of
 * its decisions and reduce the rows to their authors, so an expected order is a list of names. The
 * tests cover the order of runs, sorting with ties and missing values, filter, search and paging
 * together, and the largest page. Several expected lists rest on the same five papers, so a change
 * to one paper can alter many of them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "screening/screening_project.h"
#include "support/temp_dir.h"

namespace {

// Five papers whose authors name them; titles, years, journals and counts tie and go missing on purpose.
std::vector<TestPaper> five_papers() {
    // Three titles are equal apart from case, two papers share the year 2020, two share Beta
    // Journal and two have 10 citations. Jones has no journal, year or count, and Lee has no
    // count.
    return {
        {.title = "beta", .source_title = "Zeta Journal", .year = 2020, .document_type = "Article", .authors = "Smith, J", .citations = 5},
        {.title = "Alpha", .document_type = "Article", .authors = "Jones"},
        {.title = "alpha", .source_title = "alpha journal", .year = 2019, .document_type = "Letter", .authors = "Smithson", .citations = 10},
        {.title = "Gamma", .source_title = "Beta Journal", .year = 2020, .document_type = "Article", .authors = "Lee"},
        {.title = "Alpha", .source_title = "Beta Journal", .year = 2021, .document_type = "Article", .authors = "Brown", .citations = 10},
    };
}

struct Screened {
    TempDir dir;
    std::string project;
    std::string rule_id;
};

// The default rule includes Smith, Lee and Brown. Smithson is excluded as a Letter, and Jones,
// though an Article, because the paper has no journal title. The rule must be valid JSON, since
// the parsed result is dereferenced without a check.
std::unique_ptr<Screened> screened(const std::vector<TestPaper>& papers, const char* rule = R"({"documentTypes":["Article"]})") {
    auto s = std::make_unique<Screened>();
    s->project = make_screening_project(s->dir.path() / "p.vantrel", papers);
    Reply reply = call_command("apply_quality_screening",
                               {{"projectPath", s->project}, {"label", "articles"}, {"rule", *parse_json(rule)}});
    EXPECT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
    s->rule_id = reply.value["ruleId"];
    return s;
}

// Project and rule id are separate arguments here, so a test can name a project or a run that does
// not exist.
Reply page_of(const std::string& project, const std::string& rule_id, const std::string& decision,
              const std::string& query, Json sort, uint32_t limit, uint32_t offset) {
    Json args = {{"projectPath", project}, {"ruleId", rule_id}, {"decision", decision}, {"query", query},
                 {"limit", limit}, {"offset", offset}};
    // Leaving the key out and sending null are two different requests, and the tests make both.
    if (!sort.is_discarded()) args["sort"] = sort;
    return call_command("list_screening_decisions", args);
}

Reply page(const Screened& s, const std::string& decision, const std::string& query, Json sort, uint32_t limit,
           uint32_t offset) {
    return page_of(s.project, s.rule_id, decision, query, std::move(sort), limit, offset);
}

std::vector<std::string> authors_of(const Json& rows) {
    std::vector<std::string> authors;
    for (const auto& row : rows) authors.push_back(row["authors"]);
    return authors;
}

// The discarded type of the JSON library stands for "no sort key", because null is itself a value
// to be sent.
const Json kNoSort = Json(Json::value_t::discarded);

}  // namespace

TEST(ScreeningHistory, RunsNewestFirst) {
    TempDir dir;
    const std::string project = make_screening_project(dir.path() / "p.vantrel", five_papers());
    Reply none = call_command("list_screening_rules", {{"projectPath", project}});
    ASSERT_EQ(none.kind, Reply::Kind::ok) << none.message;
    // A project that has not been screened gives an empty list, not an error.
    EXPECT_EQ(none.value, Json::array());

    for (const char* label : {"first", "second"}) {
        ASSERT_EQ(call_command("apply_quality_screening", {{"projectPath", project}, {"label", label},
                                                           {"rule", {{"ft50", true}}}}).kind,
                  Reply::Kind::ok);
    }
    Reply runs = call_command("list_screening_rules", {{"projectPath", project}});
    ASSERT_EQ(runs.kind, Reply::Kind::ok) << runs.message;
    ASSERT_EQ(runs.value.size(), 2u);
    EXPECT_EQ(runs.value[0]["label"], "second");
    EXPECT_EQ(runs.value[1]["label"], "first");
    // The id, the time and the data manifest are taken out so that the rest can be compared as
    // exact text. Comparing the dump also fixes the order of the keys. None of the five papers
    // passes the ft50 rule, hence 0 included and 5 excluded.
    Json first = runs.value[1];
    first.erase("ruleId");
    first.erase("createdAt");
    first.erase("dataManifest");
    EXPECT_EQ(first.dump(),
              R"({"label":"first","ruleJson":"{\"abdc\":null,\"abs\":null,\"scopus\":null,\"ft50\":true,\"yearFrom\":null,\"yearTo\":null,\"documentTypes\":[],\"languages\":[]}","included":0,"excluded":5})");
    EXPECT_EQ(call_command("list_screening_rules", {{"projectPath", (dir.path() / "none").string()}}).message,
              "Open a valid Vantrel project first.");
}

TEST(ScreeningHistory, DecisionOrdersPlaceNullsAndKeepTiesInPaperOrder) {
    auto s = screened(five_papers());
    // Without a sort, with null and with the unknown name "Title", rows come in paper order; an
    // unknown sort is not an error. Missing values go last for year and citations, which run from
    // high to low, and first for journal, which runs upwards.
    struct Case { Json sort; std::vector<std::string> authors; };
    // Titles compare without case, so Alpha, alpha and Alpha tie and stay in paper order: Jones,
    // Smithson, Brown. The journal sort differs: Lee and Brown share Beta Journal, yet Brown, the
    // later paper, comes first.
    for (const auto& [sort, authors] : std::vector<Case>{
             {kNoSort, {"Smith, J", "Jones", "Smithson", "Lee", "Brown"}},
             {nullptr, {"Smith, J", "Jones", "Smithson", "Lee", "Brown"}},
             {"Title", {"Smith, J", "Jones", "Smithson", "Lee", "Brown"}},
             {"title", {"Jones", "Smithson", "Brown", "Smith, J", "Lee"}},
             {"year", {"Brown", "Smith, J", "Lee", "Smithson", "Jones"}},
             {"journal", {"Jones", "Smithson", "Brown", "Lee", "Smith, J"}},
             {"citations", {"Smithson", "Brown", "Smith, J", "Jones", "Lee"}},
         }) {
        Reply whole = page(*s, "all", "", sort, 200, 0);
        ASSERT_EQ(whole.kind, Reply::Kind::ok) << whole.message;
        EXPECT_EQ(whole.value["total"], 5);
        EXPECT_EQ(authors_of(whole.value["rows"]), authors) << sort.dump();
        // One row at a time gives the same sequence: no page repeats or skips a row.
        std::vector<std::string> one_by_one;
        // Each offset is a query of its own, so tied rows must fall in the same order every time.
        // Otherwise a row could appear on two pages and another on none.
        for (uint32_t offset = 0; offset < 5; ++offset) {
            // authors_of copies the names, so they outlive the reply they were read from.
            for (auto& author : authors_of(page(*s, "all", "", sort, 1, offset).value["rows"])) one_by_one.push_back(author);
        }
        EXPECT_EQ(one_by_one, authors) << sort.dump();
    }
}

TEST(ScreeningHistory, FilterSearchAndPaging) {
    auto s = screened(five_papers());
    // total is the number of matches before limit and offset are applied, so it stays 5 even where
    // no rows come back.
    struct Case { const char* decision; const char* query; uint32_t limit; uint32_t offset; int total; std::vector<std::string> authors; };
    // Blanks around the query are dropped, so "  smith \t" finds Smith and Smithson, and blanks
    // alone mean no search. Case is ignored, and journals are searched as well: ZETA is found only
    // in Zeta Journal. Search and filter combine, so "smith" among the excluded leaves Smithson. A
    // limit of 0 or an offset at or past the end gives no rows. The offset 4000000000 fits an
    // unsigned 32-bit number but not a signed one, so it must not be narrowed on its way to the
    // query.
    for (const auto& [decision, query, limit, offset, total, authors] : std::vector<Case>{
             {"included", "", 200, 0, 3, {"Smith, J", "Lee", "Brown"}},
             {"excluded", "", 200, 0, 2, {"Jones", "Smithson"}},
             {"all", "  smith \t", 200, 0, 2, {"Smith, J", "Smithson"}},
             {"excluded", "smith", 200, 0, 1, {"Smithson"}},
             {"all", "   ", 200, 0, 5, {"Smith, J", "Jones", "Smithson", "Lee", "Brown"}},
             {"all", "ZETA", 200, 0, 1, {"Smith, J"}},
             {"all", "ALPHA", 200, 0, 3, {"Jones", "Smithson", "Brown"}},
             {"all", "%", 200, 0, 5, {"Smith, J", "Jones", "Smithson", "Lee", "Brown"}},
             {"all", "", 2, 1, 5, {"Jones", "Smithson"}},
             {"all", "", 0, 0, 5, {}},
             {"all", "", 10, 5, 5, {}},
             {"all", "", 10, 4000000000u, 5, {}},
         }) {
        Reply reply = page(*s, decision, query, kNoSort, limit, offset);
        ASSERT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
        EXPECT_EQ(reply.value["total"], total) << decision << " [" << query << "] " << limit << " " << offset;
        EXPECT_EQ(authors_of(reply.value["rows"]), authors) << decision << " [" << query << "] " << limit << " " << offset;
    }

    // The complete row shows how gaps are returned: missing texts such as journal, issn and doi
    // are empty strings, missing numbers and the qualifying fields are null, and matchMethod is
    // the word "None".
    Reply jones = page(*s, "excluded", "jones", kNoSort, 200, 0);
    EXPECT_EQ(jones.value.dump(),
              R"({"total":1,"rows":[{"title":"Alpha","authors":"Jones","year":null,"journal":"","issn":"","doi":"",)"
              R"("citations":null,"decision":"excluded","reason":"The paper has no journal title, so quality lists cannot be checked",)"
              R"("qualifyingList":null,"qualifyingGrade":null,"matchMethod":"None"}]})");

    // An unknown run gives an empty page here, whereas the CSV export refuses it with a sentence.
    Reply unknown = page_of(s->project, "no-such-run", "all", "", kNoSort, 200, 0);
    ASSERT_EQ(unknown.kind, Reply::Kind::ok) << unknown.message;
    EXPECT_EQ(unknown.value.dump(), R"({"total":0,"rows":[]})");
    // Unlike an unknown sort, an unknown decision filter is refused.
    EXPECT_EQ(page(*s, "Included", "", kNoSort, 200, 0).message, "The decision filter must be all, included or excluded.");
    EXPECT_EQ(page_of((s->dir.path() / "gone").string(), s->rule_id, "all", "", kNoSort, 200, 0).message,
              "Open a valid Vantrel project first.");
}

TEST(ScreeningHistory, PagesHoldAtMostOneThousandRows) {
    // 1005 equal papers are five more than one page can hold, and all of them tie on the title
    // they are sorted by.
    std::vector<TestPaper> papers(1005, TestPaper{.title = "Same title", .source_title = "J", .year = 2020});
    auto s = screened(papers, R"({"yearFrom":2000})");
    Reply reply = page(*s, "all", "", "title", 5000, 0);
    ASSERT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
    EXPECT_EQ(reply.value["total"], 1005);
    // The limit of 5000 is cut to 1000 rows without an error, while total still reports all
    // matches.
    EXPECT_EQ(reply.value["rows"].size(), 1000u);
    // The next page starts after the rows received, not after the number asked for: 1005 - 1000
    // leaves 5.
    EXPECT_EQ(page(*s, "all", "", "title", 5000, 1000).value["rows"].size(), 5u);
}
