#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "core/digest.h"
#include "journals/reference_lists.h"

namespace {

// The digests recorded in the manifest's sha256sum block, by file name.
std::map<std::string, std::string> recorded_digests() {
    std::ifstream file(VANTREL_DATA_MANIFEST);
    std::map<std::string, std::string> digests;
    std::regex line_pattern("([0-9a-f]{64})  (\\S+)");
    std::smatch match;
    for (std::string line; std::getline(file, line);) {
        if (std::regex_match(line, match, line_pattern)) digests[match[2]] = match[1];
    }
    return digests;
}

}  // namespace

TEST(ReferenceLists, ManifestRecordsTheDigestOfEveryEmbeddedList) {
    auto digests = recorded_digests();
    ASSERT_EQ(digests.size(), embedded_lists().size()) << "app/data/MANIFEST.md lists another set of files";
    for (const EmbeddedList& list : embedded_lists()) {
        SCOPED_TRACE(std::string(list.file_name));
        ASSERT_TRUE(digests.contains(std::string(list.file_name)));
        EXPECT_EQ(sha256_hex(list.text), digests[std::string(list.file_name)])
            << "the embedded list differs from the one app/data/MANIFEST.md records";
    }
}

TEST(ReferenceLists, ManifestTextNamesTheBundledData) {
    EXPECT_EQ(kManifestText,
              "ABDC bundled editions 2010-2025; ABS/AJG 2024; Scopus via SCImago SJR 2024; FT50 \xE2\x80\x94 "
              "hashes in app/data/MANIFEST.md");
}

TEST(ReferenceLists, AbdcRowsKeepOrderRatingsAsPublishedAndSkipUnknownKeys) {
    auto rows = parse_abdc_list(R"([
        {"t":"Abacus","p":"Wiley","issn":"0001-3072","issn2":"1467-6281","for":"3501","r":{"2025":"A","2022":"A"}},
        {"t":"Old Journal","r":{"2010":"c"},"extra":{"nested":[1,2]}}
    ])");
    ASSERT_TRUE(rows) << rows.error().sentence;
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].title, "Abacus");
    EXPECT_EQ((*rows)[0].issn2, "1467-6281");
    EXPECT_EQ((*rows)[0].ratings.at("2022"), "A");
    EXPECT_EQ((*rows)[1].issn, "");
    EXPECT_EQ((*rows)[1].ratings.at("2010"), "c");
}

TEST(ReferenceLists, AbsRowWithoutIssnReadsEmpty) {
    auto rows = parse_abs_list(R"([{"t":"No Print","r":"2","eissn":"1234-5679","f":"ECON"}])");
    ASSERT_TRUE(rows) << rows.error().sentence;
    EXPECT_EQ((*rows)[0].issn, "");
    EXPECT_EQ((*rows)[0].eissn, "1234-5679");
    EXPECT_EQ((*rows)[0].grade, "2");
}

TEST(ReferenceLists, ScopusNullMetricsAreAbsentNotZero) {
    auto rows = parse_scopus_sources(R"([
        {"title":"Economia","normalizedTitle":"economia","ambiguousTitle":true,"citeScore":null,
         "citeScoreQuartile":"Q3","highestPercentile":null,"snip":null,"sjr":0,"publisher":null,"variant":1},
        {"title":"Whole","normalizedTitle":"whole","ambiguousTitle":false,"citeScore":4,
         "citeScoreQuartile":null,"highestPercentile":"33.0%\n465/697\nVisual Arts","snip":1.25,"sjr":0.5,
         "publisher":"Press","sourceFiles":["a.csv"]}
    ])");
    ASSERT_TRUE(rows) << rows.error().sentence;
    const ScopusSource& first = (*rows)[0];
    EXPECT_TRUE(first.ambiguous);
    EXPECT_FALSE(first.snip.has_value());
    EXPECT_FALSE(first.publisher.has_value());
    EXPECT_EQ(first.sjr, 0.0);
    EXPECT_EQ(first.quartile, "Q3");
    const ScopusSource& second = (*rows)[1];
    EXPECT_EQ(second.cite_score, 4.0);  // an integer in the text reads as a number
    EXPECT_FALSE(second.quartile.has_value());
    EXPECT_EQ(second.highest_percentile, "33.0%\n465/697\nVisual Arts");
}

TEST(ReferenceLists, ScopusIssnTableAndFt50Titles) {
    auto table = parse_scopus_issn_table(R"({"20 & 21: revue d'histoire":"2649664x","abacus":"00013072"})");
    ASSERT_TRUE(table) << table.error().sentence;
    ASSERT_EQ(table->size(), 2u);
    EXPECT_EQ((*table)[0].title, "20 & 21: revue d'histoire");
    EXPECT_EQ((*table)[0].issn, "2649664x");

    auto titles = parse_ft50_titles(R"(["Journal of Finance","MIS Quarterly"])");
    ASSERT_TRUE(titles);
    EXPECT_EQ(*titles, (std::vector<std::string>{"Journal of Finance", "MIS Quarterly"}));
}

TEST(ReferenceLists, MalformedListsAreRefusedWithASentence) {
    struct Case { Result<std::vector<AbsEntry>> parsed; std::string sentence; };
    for (auto& [parsed, sentence] : std::vector<Case>{
             {parse_abs_list(R"({"t":"x"})"), "The ABS list is not a JSON array."},
             {parse_abs_list(R"([{"t":"A","r":"4"},{"r":"3"}])"), "Entry 2 of the ABS list has no \"t\"."},
             {parse_abs_list(R"([{"t":"A","r":4}])"), "Entry 1 of the ABS list has \"r\" that is not text."},
             {parse_abs_list(R"([{"t":"A","r":"4"},7])"), "Entry 2 of the ABS list is not an object."},
         }) {
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().sentence, sentence);
    }
    auto scopus = parse_scopus_sources(R"([{"title":"T","normalizedTitle":"t","ambiguousTitle":false,"sjr":"high"}])");
    ASSERT_FALSE(scopus);
    EXPECT_EQ(scopus.error().sentence, "Entry 1 of the Scopus sources list has \"sjr\" that is not a number or null.");
    auto quartile = parse_scopus_sources(
        R"([{"title":"T","normalizedTitle":"t","ambiguousTitle":false,"citeScoreQuartile":3}])");
    ASSERT_FALSE(quartile);
    EXPECT_EQ(quartile.error().sentence,
              "Entry 1 of the Scopus sources list has \"citeScoreQuartile\" that is not text or null.");
    EXPECT_FALSE(parse_abdc_list(R"([{"t":"No ratings"}])"));
    EXPECT_FALSE(parse_ft50_titles("[\"Unclosed"));
}

TEST(ReferenceLists, BundledListsLoadWithStableFacts) {
    EXPECT_EQ(FT50_TITLES().size(), 50u);
    EXPECT_NE(std::ranges::find(FT50_TITLES(), "Journal of Finance"), FT50_TITLES().end());

    auto accounting_review = std::ranges::find_if(ABS(), [](const AbsEntry& row) { return row.issn == "0001-4826"; });
    ASSERT_NE(accounting_review, ABS().end());
    EXPECT_EQ(accounting_review->grade, "4*");

    EXPECT_GT(ABDC().size(), 2000u);
    EXPECT_GT(SCOPUS_SOURCES().size(), 20000u);
    EXPECT_GT(SCOPUS_ISSN().size(), 20000u);
    // The views of the bundled lists show the one loaded copy of each list.
    ReferenceLists views = bundled_reference_lists();
    EXPECT_EQ(views.abdc.data(), ABDC().data());
    EXPECT_EQ(views.abs.data(), ABS().data());
    EXPECT_EQ(views.scopus_sources.data(), SCOPUS_SOURCES().data());
    EXPECT_EQ(views.scopus_issn.data(), SCOPUS_ISSN().data());
    EXPECT_EQ(views.ft50_titles.data(), FT50_TITLES().data());
}
