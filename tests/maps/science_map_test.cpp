/*
 * Runs the science map commands on small projects whose results can be worked out by hand, and
 * checks the network, country and reference helpers directly. Most tests add papers with their
 * metadata as JSON, send a command through the dispatcher and turn the reply into short strings of
 * nodes and links, so that one comparison covers labels, counts, strengths and order. The export
 * test has Python read the written files back and compares what it prints with the same figures.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "host/command_table.h"
#include "maps/countries.h"
#include "maps/folded_text.h"
#include "maps/network.h"
#include "maps/paper_terms.h"
#include "support/project_fixture.h"

namespace {

// Goes through the command table by name, so argument reading and error messages are tested along
// with the map itself.
Reply call(const std::string& command, Json args) { return command_table().dispatch(command, args); }

// Five papers worked by hand. Author keywords a, b, c, d, e occur in 4, 4, 2, 1 and 1 papers
// (P5 spells "a" and "b" with other case and spacing; it has no year).
std::filesystem::path keyword_project(const TempDir& dir) {
    auto project = make_project(dir);
    // The papers name the field in different ways ("Author Keywords", "DE", "KW" and
    // "author_keywords"), and the expected counts hold only if all of these are read as author
    // keywords. Index keywords stand in P1 alone.
    add_paper(project, "'P1', 'Smith, J.', 2018, 'J', NULL, NULL, 5",
              R"('{"Author Keywords":"a; b; c","Index Keywords":"x; y"}')");
    add_paper(project, "'P2', 'Doe, A.', 2020, 'J', NULL, NULL, 1", R"('{"Author Keywords":"a; b"}')");
    add_paper(project, "'P3', 'Roe, B.', 2019, 'J', NULL, NULL, 0", R"('{"DE":"a; c; d"}')");
    add_paper(project, "'P4', 'Poe, C.', 2021, 'J', NULL, NULL, 0", R"('{"KW":"b; e"}')");
    add_paper(project, "'P5', 'Low, D.', NULL, 'J', NULL, NULL, 0", R"('{"author_keywords":" A ;  b  "}')");
    return project;
}

Json keyword_map(const std::filesystem::path& project, Json extra = Json::object()) {
    Json args = {{"projectPath", project.string()}, {"kind", "keywords"}, {"fields", "author"}, {"minOccurrences", 2}};
    // Values in `extra` replace the defaults above, so a test can lower minOccurrences to 1 or
    // switch the fields to "index".
    for (auto& [key, value] : extra.items()) args[key] = value;
    Reply reply = call("science_map", args);
    EXPECT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
    return reply.value;
}

// "label:occurrences" of every node, and "label-label:strength" of every link.
std::vector<std::string> figures(const Json& map) {
    std::vector<std::string> out;
    // Links refer to nodes by id, so the nodes are read first to fill this table. An id without a
    // node would give an empty label and make the comparison fail.
    std::map<uint64_t, std::string> labels;
    for (const Json& node : map["nodes"]) {
        labels[node["id"].get<uint64_t>()] = node["label"].get<std::string>();
        out.push_back(node["label"].get<std::string>() + ":" + std::to_string(node["occurrences"].get<uint64_t>()));
    }
    for (const Json& link : map["links"]) {
        char strength[32];
        // %g drops trailing zeros, so 3.0 becomes "3" and 2.5 stays "2.5", which lets whole and
        // fractional strengths share one form.
        std::snprintf(strength, sizeof strength, "%g", link["strength"].get<double>());
        out.push_back(labels[link["source"].get<uint64_t>()] + "-" + labels[link["target"].get<uint64_t>()] + ":" + strength);
    }
    return out;
}

// Gives what the script prints on standard output. The two paths stand in single quotes for the
// shell, so they may hold blanks but no single quote.
std::string run_python(const TempDir& dir, const std::string& script, const std::filesystem::path& argument) {
    auto script_file = dir.write("read.py", script);
    std::string command = "/usr/bin/python3 '" + script_file.string() + "' '" + argument.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string output;
    char buffer[65536];
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    // pclose waits for the script and gives its status, so an exception in Python, such as a
    // failed import of networkx, fails the test here.
    EXPECT_EQ(pipe ? pclose(pipe) : -1, 0) << output;
    return output;
}

}  // namespace

TEST(ScienceMap, CoOccurrenceUnderFullAndFractionalCounting) {
    TempDir dir;
    auto project = keyword_project(dir);

    // d and e are under the threshold; a and b tie on 4 and go in label order.
    const Json full = keyword_map(project);
    // The pair a-b occurs in P1, P2 and P5, a-c in P1 and P3, and b-c in P1 alone. The links of a
    // add up to 3 + 2 = 5, its linkStrength below.
    EXPECT_EQ(figures(full), (std::vector<std::string>{"a:4", "b:4", "c:2", "a-b:3", "a-c:2", "b-c:1"}));
    EXPECT_EQ(full["documents"], 5);
    // Candidates are counted before the threshold, so d and e are among the five.
    EXPECT_EQ(full["candidates"], 5);
    EXPECT_EQ(full["nodes"][0]["linkStrength"], 5.0);
    EXPECT_EQ(full["nodes"][0]["averageYear"], 2019.0);  // 2018, 2020, 2019; P5 has no year
    EXPECT_NEAR(full["nodes"][1]["averageYear"].get<double>(), (2018 + 2020 + 2021) / 3.0, 1e-9);

    // A paper of n keywords adds 1/(n - 1) to each pair, counting d, which is not shown, in P3.
    const Json fractional = keyword_map(project, {{"counting", "fractional"}});
    // P1 has three keywords and adds 1/2 to each of its pairs, while P2 and P5 have two and add 1,
    // so a-b is 0.5 + 1 + 1 = 2.5. P3 also has three, counting d, which gives a-c 0.5 + 0.5 = 1.
    EXPECT_EQ(figures(fractional), (std::vector<std::string>{"a:4", "b:4", "c:2", "a-b:2.5", "a-c:1", "b-c:0.5"}));
    EXPECT_EQ(fractional["nodes"][0]["linkStrength"], 3.5);

    // The top N keeps the most frequent; index keywords come from their own field.
    EXPECT_EQ(figures(keyword_map(project, {{"topCount", 2}})), (std::vector<std::string>{"a:4", "b:4", "a-b:3"}));
    // The threshold has to come down to 1 here, as x and y occur in one paper only.
    EXPECT_EQ(figures(keyword_map(project, {{"fields", "index"}, {"minOccurrences", 1}})),
              (std::vector<std::string>{"x:1", "y:1", "x-y:1"}));
}

TEST(ScienceMap, AuthorsCountriesCoCitationAndCoupling) {
    TempDir dir;
    auto project = make_project(dir);
    const std::string r1 = "Aria M, 2017, J INFORMETR, V11, P959";
    const std::string r2 = "Small H, 1973, J AM SOC INFORM SCI, V24, P265";
    // The first two papers cite both works and the third only the second one, which fixes the
    // co-citation and coupling figures below. Affiliations and references come under "C1" and "CR"
    // or under "Affiliations" and "References", and both pairs of names must be read.
    add_paper(project, "'P1', 'Smith, J.; Doe, A.', 2019, 'J', NULL, NULL, 9",
              "'{\"C1\":\"[Smith, J] Univ A, Oslo, Norway; [Doe, A] Univ B, Paris, France\",\"CR\":\"" + r1 + "; " + r2 + "\"}'");
    add_paper(project, "'P2', 'Smith J.; Roe B.', 2020, 'J', NULL, NULL, 4",
              "'{\"Affiliations\":\"Univ A, Oslo, Norway\",\"References\":\"" + r1 + "; " + r2 + "\"}'");
    add_paper(project, "'P3', 'SMITH, J; Doe A.', 2021, 'J', NULL, NULL, 1",
              "'{\"C1\":\"Univ C, Lyon, France.\",\"CR\":\"" + r2 + "\"}'");
    // With a threshold of 1 nothing is filtered out, so the expected lists show every node and
    // link.
    auto map_of = [&](const std::string& kind) {
        Reply reply = call("science_map", {{"projectPath", project.string()}, {"kind", kind}, {"minOccurrences", 1}});
        EXPECT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
        return figures(reply.value);
    };
    // One person, one name: "Smith, J.", "Smith J." and "SMITH, J" are one author, shown as first written.
    EXPECT_EQ(map_of("authors"), (std::vector<std::string>{"Smith, J.:3", "Doe, A.:2", "Roe B.:1", "Smith, J.-Doe, A.:2",
                                                           "Smith, J.-Roe B.:1"}));
    // P1 names both countries, P2 only Norway and P3 only France, so each counts 2 with one shared
    // paper, and the tie goes in label order. The full stop after "France" in P3 must not hide the
    // country.
    EXPECT_EQ(map_of("countries"), (std::vector<std::string>{"France:2", "Norway:2", "France-Norway:1"}));
    // P1 and P2 cite both works together, hence a link of 2. The labels leave out volume and page.
    EXPECT_EQ(map_of("cocitation"), (std::vector<std::string>{"Small H, 1973, J AM SOC INFORM SCI:3",
                                                              "Aria M, 2017, J INFORMETR:2",
                                                              "Small H, 1973, J AM SOC INFORM SCI-Aria M, 2017, J INFORMETR:2"}));
    // Documents weigh by their citations and are linked by the references they share.
    EXPECT_EQ(map_of("coupling"), (std::vector<std::string>{"Smith (2019):9", "Smith (2020):4", "SMITH (2021):1",
                                                            "Smith (2019)-Smith (2020):2", "Smith (2019)-SMITH (2021):1",
                                                            "Smith (2020)-SMITH (2021):1"}));
}

TEST(ScienceMap, AssociationStrength) {
    // Totals a = 5, b = 4, c = 3; twice the total strength is 12.
    const std::vector<NetworkLink> links = {{0, 1, 3}, {0, 2, 2}, {1, 2, 1}};
    // The second argument is the number of nodes. Each link counts towards both of its ends, so a
    // gets 3 + 2, b gets 3 + 1 and c gets 2 + 1.
    const std::vector<double> totals = total_link_strengths(links, 3);
    EXPECT_EQ(totals, (std::vector<double>{5, 4, 3}));
    const std::vector<double> strengths = association_strengths(links, totals);
    ASSERT_EQ(strengths.size(), 3u);
    // A link's strength is multiplied by twice the total and divided by the product of its ends'
    // totals: 36 / 20 = 1.8 here, then 24 / 15 = 1.6 and 12 / 12 = 1.
    EXPECT_DOUBLE_EQ(strengths[0], 12.0 * 3 / (5 * 4));
    EXPECT_DOUBLE_EQ(strengths[1], 12.0 * 2 / (5 * 3));
    EXPECT_DOUBLE_EQ(strengths[2], 12.0 * 1 / (4 * 3));
}

TEST(ScienceMap, ThesaurusMergesAndDropsTerms) {
    TempDir dir;
    auto project = keyword_project(dir);
    // b becomes a (a paper with both counts once), d is dropped; labels match whatever their case.
    auto thesaurus = dir.write("thesaurus.txt", "label\treplace by\r\nB\ta\nD\t\n");
    // With a threshold of 1, d can be missing only because the thesaurus drops it; e, which also
    // occurs once, must remain.
    const Json map = keyword_map(project, {{"minOccurrences", 1}, {"thesaurusPath", thesaurus.string()}});
    // After the merge every paper holds a, which makes 5, and the former link a-b is gone because
    // both ends are now one term. P4 held b and e, so it now gives a-e.
    EXPECT_EQ(figures(map), (std::vector<std::string>{"a:5", "c:2", "e:1", "a-c:2", "a-e:1"}));

    auto broken = dir.write("broken.txt", "label\treplace by\nno tab here\n");
    Reply reply = call("science_map", {{"projectPath", project.string()}, {"kind", "keywords"},
                                       {"thesaurusPath", broken.string()}});
    EXPECT_EQ(reply.message, "Line 2 of the thesaurus file has no tab between the label and its replacement.");
}

TEST(ScienceMap, SameSeedSameClustersAndPositions) {
    TempDir dir;
    auto project = make_project(dir);
    // Two groups of keywords that travel together, joined by one paper.
    for (int i = 0; i < 6; ++i) {
        // Six papers for each group give every pair inside a group a strength of 6, against 1 for
        // the pair alpha-red that joins the groups.
        add_paper(project, "'A', 'X', 2020, 'J', NULL, NULL, 0", R"('{"DE":"alpha; beta; gamma; delta"}')");
        add_paper(project, "'B', 'X', 2021, 'J', NULL, NULL, 0", R"('{"DE":"red; green; blue; yellow"}')");
    }
    add_paper(project, "'C', 'X', 2022, 'J', NULL, NULL, 0", R"('{"DE":"alpha; red"}')");
    const Json first = keyword_map(project, {{"seed", 7}});
    const Json again = keyword_map(project, {{"seed", 7}});
    // The whole replies are compared as text, so any difference in positions, clusters or order
    // shows.
    EXPECT_EQ(first.dump(), again.dump());
    ASSERT_EQ(first["clusters"].size(), 2u);
    std::vector<std::string> firsts;
    for (const Json& cluster : first["clusters"]) {
        EXPECT_EQ(cluster["size"], 4);
        // The first label of a cluster is its most frequent term. The joining paper lifts alpha
        // and red to 7 while the others stay at 6, so the expected names don't depend on how ties
        // are settled.
        firsts.push_back(cluster["labels"][0].get<std::string>());
    }
    EXPECT_EQ(firsts, (std::vector<std::string>{"alpha", "red"}));  // alpha and red occur 7 times

    // Another seed may place the nodes elsewhere but finds the same two groups.
    const Json other = keyword_map(project, {{"seed", 8}});
    ASSERT_EQ(other["clusters"].size(), 2u);
}

TEST(ScienceMap, CountriesOfAffiliations) {
    // Countries are expected once each and in order of first mention, which is why South Korea
    // comes before Papua New Guinea. The cases also cover other names for a country (England,
    // Peoples R China), a postcode before USA, mail addresses after the country, and a text
    // without a known country, which gives an empty list.
    struct Case { std::string affiliations; std::vector<std::string_view> countries; };
    const std::vector<Case> cases = {
        {"[Owen-Smith, J; Powell, WW] Univ Michigan, Ann Arbor, MI 48109 USA; [Powell, WW] Stanford Univ, "
         "Stanford, CA 94305 USA; Univ Oxford, Oxford OX1 2JD, England",
         {"United States", "United Kingdom"}},
        {"Dept of Finance, Tsinghua University, Beijing, China; Zhejiang Univ, Hangzhou, Peoples R China",
         {"China"}},
        {"Hospital X, Seoul, South Korea. someone@example.org; Univ Y, Papua New Guinea", {"South Korea", "Papua New Guinea"}},
        {"Department of Surgery, Boston, MA, USA. Electronic address: x@y.org", {"United States"}},
        {"Unknown Institute, Nowhere", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(affiliation_countries(c.affiliations), c.countries) << c.affiliations;
}

TEST(ScienceMap, CitedReferenceKeys) {
    // The same work cited with and without volume, page and DOI is one term.
    const Term wos = cited_reference("Aria M, 2017, J INFORMETR, V11, P959, DOI 10.1016/j.joi.2017.08.007");
    // The key ignores case as well as the details after the journal, while the label keeps the
    // spelling of the text it was made from.
    EXPECT_EQ(wos.key, cited_reference("ARIA M, 2017, J Informetr").key);
    EXPECT_EQ(wos.label, "Aria M, 2017, J INFORMETR");
    const Term scopus = cited_reference(
        "Jensen, M.C., Meckling, W.H., Theory of the firm: Managerial behavior (1976) Journal of Financial Economics, 3 (4), "
        "pp. 305-360");
    // In this style the year stands in brackets after the title. The key is made of the first
    // author without punctuation, the year and the journal, in lower case; the second author, the
    // title, the volume and the pages play no part.
    EXPECT_EQ(scopus.key, "jensen mc|1976|journal of financial economics");
    EXPECT_EQ(scopus.label, "Jensen, M.C. (1976) Journal of Financial Economics");
}

TEST(ScienceMap, ExportsReadBackByOtherPrograms) {
    TempDir dir;
    auto project = keyword_project(dir);
    const Json map = keyword_map(project);
    auto export_as = [&](const std::string& format, const std::string& name) {
        auto destination = dir.path() / name;
        // The arguments repeat those of keyword_map, so the exported files must show the same
        // network as `map`.
        Reply reply = call("export_science_map", {{"projectPath", project.string()}, {"kind", "keywords"},
                                                  {"fields", "author"}, {"minOccurrences", 2}, {"format", format},
                                                  {"destinationPath", destination.string()}});
        EXPECT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
        return destination;
    };

    const std::string graph = run_python(dir, R"(import sys, networkx
g = networkx.read_graphml(sys.argv[1])
for n, d in g.nodes(data=True): print(n, d['label'], d['cluster'], d['occurrences'], d['linkStrength'], abs(round(d['x'], 4) - d['x']) < 1e-9)
for a, b, d in g.edges(data=True): print(a, b, d['weight'])
)", export_as("graphml", "map.graphml"));
    // Cluster numbers are taken from the map reply instead of being written out, which also checks
    // that the export groups the nodes alike. The final True on a node line says that its x has no
    // more than four decimals.
    EXPECT_EQ(graph, "n1 a " + std::to_string(map["nodes"][0]["cluster"].get<int>()) +
                         " 4 5.0 True\n"
                         "n2 b " + std::to_string(map["nodes"][1]["cluster"].get<int>()) +
                         " 4 4.0 True\n"
                         "n3 c " + std::to_string(map["nodes"][2]["cluster"].get<int>()) +
                         " 2 3.0 True\nn1 n2 3.0\nn1 n3 2.0\nn2 n3 1.0\n");

    // The last argument is a comma expression: both exports run first, in order, and only the
    // folder is passed on. The files therefore exist before Python opens them.
    const std::string files = run_python(dir, R"(import csv, sys
rows = list(csv.DictReader(open(sys.argv[1] + '/map.txt', newline=''), delimiter='\t'))
print(list(rows[0].keys()))
print([(r['id'], r['label'], r['weight<Occurrences>'], r['weight<Total link strength>'], r['score<Avg. pub. year>']) for r in rows])
print([line.split('\t') for line in open(sys.argv[1] + '/network.txt').read().splitlines()])
)", (export_as("map", "map.txt"), export_as("network", "network.txt"), dir.path()));
    // Average years are rounded to two decimals without trailing zeros, so b's (2018 + 2020 +
    // 2021) / 3 is written 2019.67 and a's is plain 2019. The network file has no heading, just
    // two ids and a strength on each line.
    EXPECT_EQ(files,
              "['id', 'label', 'x', 'y', 'cluster', 'weight<Occurrences>', 'weight<Total link strength>', "
              "'score<Avg. pub. year>']\n"
              "[('1', 'a', '4', '5', '2019'), ('2', 'b', '4', '4', '2019.67'), ('3', 'c', '2', '3', '2018.5')]\n"
              "[['1', '2', '3'], ['1', '3', '2'], ['2', '3', '1']]\n");

    Reply wrong = call("export_science_map", {{"projectPath", project.string()}, {"kind", "journals"},
                                              {"format", "map"}, {"destinationPath", (dir.path() / "x").string()}});
    EXPECT_EQ(wrong.message, "A map is of keywords, authors, countries, cocitation or coupling, not \"journals\".");
}

TEST(ScienceMap, OnlyThePapersIncludedAtTitleAndAbstractScreening) {
    TempDir dir;
    auto project = keyword_project(dir);
    // P5 is left out on purpose, so the project also holds a paper without a decision.
    const std::map<std::string, std::string> decisions = {{"P1", "include"}, {"P2", "include"}, {"P3", "exclude"}, {"P4", "maybe"}};
    for (const auto& [title, decision] : decisions) {
        // A lookup by title works because the titles in this project are unique.
        const std::string id = query_rows(project, "SELECT id FROM papers WHERE title = '" + title + "'")[0][0];
        Reply decided = call("decide_paper", {{"projectPath", project.string()}, {"paperId", id}, {"decision", decision},
                                              {"reason", decision == "exclude" ? Json("Not empirical") : Json(nullptr)}});
        ASSERT_EQ(decided.kind, Reply::Kind::ok) << decided.message;
    }

    const Json included = keyword_map(project, {{"titleAbstractIncluded", true}});
    EXPECT_EQ(included["documents"], 2);  // a maybe and an exclusion are not included
    // Only P1 and P2 remain, and both hold a and b. Occurrences are counted among these papers
    // alone, so c, found once in P1, falls under the threshold of 2.
    EXPECT_EQ(figures(included), (std::vector<std::string>{"a:2", "b:2", "a-b:2"}));
    // Passing false is the same as leaving the argument out: all five papers count, whatever was
    // decided on them.
    EXPECT_EQ(keyword_map(project, {{"titleAbstractIncluded", false}})["documents"], 5);
}
