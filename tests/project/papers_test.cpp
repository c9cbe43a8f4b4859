/*
 * Fixes what list_papers returns: the order of rows, paging, text matching, the exact shape of a
 * row and the failures. Each test builds its own project with the fixture, puts rows straight into
 * the database with SQL, and then asks for pages through the command table. Skipping the import
 * lets the tests store values such as missing titles' neighbours, null years or a negative
 * citation count exactly as they need them.
 */
#include <gtest/gtest.h>

#include "host/command_table.h"
#include "support/project_fixture.h"

namespace {

Reply call(const std::string& name, const Json& args) { return command_table().dispatch(name, args); }

// Keeps the order of the page, which is what the ordering test compares.
std::vector<std::string> titles_of(const Json& page) {
    std::vector<std::string> titles;
    for (const auto& row : page["rows"]) titles.push_back(row["title"]);
    return titles;
}

}  // namespace

TEST(ListPapers, OrdersPlaceNullsLastAndTiesInStorageOrder) {
    TempDir dir;
    auto project = make_project(dir);
    // title, authors, year, journal, doi, issn, citations
    add_paper(project, "'beta', 'X', 2020, 'J', NULL, NULL, 5");
    add_paper(project, "'Alpha', NULL, NULL, NULL, NULL, NULL, NULL");
    add_paper(project, "'gamma', 'Y', 2021, 'J', '10.1/g', '1234', 5");
    add_paper(project, "'alpha', 'Z', 2020, 'K', NULL, NULL, 9");
    add_paper(project, "'Delta', 'W', 2019, 'K', NULL, NULL, NULL");

    // `sort` is Json so that a null can stand for a request without any sort key.
    struct Case { Json sort; std::vector<std::string> titles; };
    // Sort names are case-sensitive: "Title" is as unknown as "unknown" and gives storage order.
    // Titles sort without regard to case, so Alpha and alpha tie and stay as stored. Citations run
    // downwards: 9, then beta and gamma with 5 as stored, then the two nulls. Years also run
    // downwards, but the two papers of 2020 come as alpha, beta although beta was stored first.
    const std::vector<Case> cases = {
        {nullptr, {"beta", "Alpha", "gamma", "alpha", "Delta"}},
        {"Title", {"beta", "Alpha", "gamma", "alpha", "Delta"}},
        {"unknown", {"beta", "Alpha", "gamma", "alpha", "Delta"}},
        {"title", {"Alpha", "alpha", "beta", "Delta", "gamma"}},
        {"citations", {"alpha", "beta", "gamma", "Alpha", "Delta"}},
        {"year", {"gamma", "alpha", "beta", "Delta", "Alpha"}},
    };
    for (const auto& c : cases) {
        Json args = {{"projectPath", project.string()}, {"query", ""}, {"limit", 50}, {"offset", 0}};
        if (!c.sort.is_null()) args["sort"] = c.sort;
        Reply reply = call("list_papers", args);
        ASSERT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
        EXPECT_EQ(titles_of(reply.value), c.titles) << c.sort;
        EXPECT_EQ(reply.value["total"], 5);
    }

    // The row shape: absent texts are empty, absent numbers null; each row names the file it came from.
    Reply reply = call("list_papers", {{"projectPath", project.string()}, {"query", ""}, {"sort", nullptr}, {"limit", 2}, {"offset", 1}});
    ASSERT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
    // Compared as text, so the order of the keys and the difference between null, a number and an
    // empty string count too.
    EXPECT_EQ(dump_json(reply.value),
              R"({"total":5,"rows":[{"title":"Alpha","authors":"","year":null,"journal":"","citations":null,"doi":"","issn":"",)"
              R"("sourceFile":"one.csv"},)"
              R"({"title":"gamma","authors":"Y","year":2021,"journal":"J","citations":5,"doi":"10.1/g","issn":"1234",)"
              R"("sourceFile":"one.csv"}]})");
}

TEST(ListPapers, PagesAndQueries) {
    TempDir dir;
    auto project = make_project(dir);
    // Makes papers 1 to 600; every hundredth is by MÜLLER, ANNA, which gives six.
    run_sql(project, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                     "INSERT INTO papers(id, import_id, source_row, title, authors_raw, source_title, doi, issn) "
                     "SELECT 'p' || i, 'i1', i, 'Paper ' || i, CASE WHEN i % 100 = 0 THEN 'MÜLLER, ANNA' ELSE 'Smith' END, "
                     "'Journal', '10.5/' || i, 'ISSN' || i FROM n");
    struct Case { std::string query; uint32_t limit; uint32_t offset; uint64_t total; size_t rows; std::string first; };
    // A limit of 0 is valid and returns only the total; 10000 is cut to 500. "paper 59" finds 59
    // and 590 to 599, which is 11, and "10.5/12" finds 12 and 120 to 129. "Paper _0" finds 60:
    // nine from 10 to 90, ten in each hundred from 100 to 509, and 600.
    const std::vector<Case> cases = {
        {"", 0, 0, 600, 0, ""},
        {"", 10000, 0, 600, 500, "Paper 1"},
        {"", 500, 550, 600, 50, "Paper 551"},
        {"", 10, 600, 600, 0, ""},
        {"  \t paper 59\n", 10, 0, 11, 10, "Paper 59"},  // trimmed; ASCII case ignored
        {"müller", 10, 0, 0, 0, ""},                     // other letters keep their case: "ü" is not "Ü"
        {"mÜller", 10, 0, 6, 6, "Paper 100"},
        {"10.5/12", 10, 0, 11, 10, "Paper 12"},        // DOI searched
        {"ISSN1", 10, 0, 0, 0, ""},                    // ISSN not searched
        {"Paper _0", 100, 0, 60, 60, "Paper 10"},      // "_" is a wildcard
    };
    for (const auto& c : cases) {
        Reply reply = call("list_papers", {{"projectPath", project.string()}, {"query", c.query}, {"limit", c.limit}, {"offset", c.offset}});
        ASSERT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
        EXPECT_EQ(reply.value["total"], c.total) << c.query;
        // An ASSERT, because the first row is read next and a missing one must stop the test.
        ASSERT_EQ(reply.value["rows"].size(), c.rows) << c.query << " " << c.limit << " " << c.offset;
        if (c.rows > 0) {
            EXPECT_EQ(reply.value["rows"][0]["title"], c.first) << c.query;
        }
    }
}

TEST(ListPapers, Failures) {
    TempDir dir;
    auto project = make_project(dir);
    add_paper(project, "'Fine', NULL, 2020, NULL, NULL, NULL, 1");
    // One bad record fails the whole listing: the sound paper is not returned without it.
    add_paper(project, "'Negative count', NULL, 2020, NULL, NULL, NULL, -1");
    const Json page = {{"query", ""}, {"limit", 10}, {"offset", 0}};
    struct Case { std::filesystem::path project; std::string message; };
    // A folder that is no project and a path that does not exist get the same sentence; only the
    // real project reaches its records.
    for (const auto& c : {Case{dir.path(), "Open a valid Vantrel project first."},
                          Case{dir.path() / "none.vantrel", "Open a valid Vantrel project first."},
                          Case{project, "A project record is damaged."}}) {
        Json args = page;
        args["projectPath"] = c.project.string();
        Reply reply = call("list_papers", args);
        EXPECT_EQ(reply.kind, Reply::Kind::failure);
        EXPECT_EQ(reply.message, c.message) << c.project;
    }
    // Uses the project with the damaged record, yet the answer is bad_arguments: a negative limit
    // is refused as an argument and not reported as a failed listing.
    Reply reply = call("list_papers", {{"projectPath", project.string()}, {"query", ""}, {"limit", -1}, {"offset", 0}});
    EXPECT_EQ(reply.kind, Reply::Kind::bad_arguments);
}
