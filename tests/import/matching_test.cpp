#include <gtest/gtest.h>

#include "commands/import/matching.h"

namespace {

// Sets a title-matching level for one test and restores the start level after.
class LevelGuard {
public:
    explicit LevelGuard(uint8_t level) { EXPECT_TRUE(set_title_matching(level)); }
    ~LevelGuard() { TITLE_MATCHING = 1; }
};

// Small lists written for these tests; each row is there for one rule.
struct TestLists {
    std::vector<AbdcEntry> abdc = *parse_abdc_list(R"([
        {"t":"Journal of Alpha","issn":"1111-1111","issn2":"1111-222X","r":{"2025":"A","2022":"B"}},
        {"t":"Journal of Beta","issn":"3333-3333","issn2":"","r":{"2025":"B"}},
        {"t":"Journal of Alpha","issn":"1111-1111","issn2":"","r":{"2016":"A*"}},
        {"t":"Journal of Gamma","issn":"","issn2":"","r":{"2019":"C"}}
    ])");
    std::vector<AbsEntry> abs = *parse_abs_list(R"([
        {"t":"Journal of Beta","r":"3","issn":"4444-4444","f":"X"},
        {"t":"Journal of Delta","r":"2","eissn":"5555-5555","f":"X"},
        {"t":"\u2014","r":"1","f":"X"}
    ])");
    std::vector<ScopusSource> scopus_sources = *parse_scopus_sources(R"([
        {"title":"Journal of Beta","normalizedTitle":"journal of beta","ambiguousTitle":false,"citeScore":null,
         "citeScoreQuartile":"Q2","highestPercentile":null,"snip":null,"sjr":1.5,"publisher":"Beta Press"},
        {"title":"Engineering","normalizedTitle":"engineering","ambiguousTitle":true,"citeScore":null,
         "citeScoreQuartile":"Q1","highestPercentile":null,"snip":null,"sjr":1.7,"publisher":"One"},
        {"title":"Engineering","normalizedTitle":"engineering","ambiguousTitle":true,"citeScore":null,
         "citeScoreQuartile":"Q4","highestPercentile":null,"snip":null,"sjr":0.1,"publisher":"Two"},
        {"title":"  ","normalizedTitle":"untitled source","ambiguousTitle":false,"citeScore":null,
         "citeScoreQuartile":"Q3","highestPercentile":null,"snip":null,"sjr":null,"publisher":null},
        {"title":"Journal of Beta","normalizedTitle":"journal of beta","ambiguousTitle":false,"citeScore":null,
         "citeScoreQuartile":"Q4","highestPercentile":null,"snip":null,"sjr":0.2,"publisher":"Later"}
    ])");
    ScopusIssnTable scopus = *parse_scopus_issn_table(R"({"engineering":"20958099","journal of beta":"33333333"})");
    std::vector<std::string> ft50 = *parse_ft50_titles(R"(["Accounting Review","Manufacturing & Service Operations Management"])");

    ReferenceLists view() const { return {abdc, abs, scopus_sources, scopus, ft50}; }
};

const TestLists& test_lists() {
    static const TestLists lists;
    return lists;
}

JournalMatchPreview match_at(uint8_t level, std::string_view title, std::string_view issn = "") {
    RankingIndex index = build_ranking_index(test_lists().view(), level);
    return match_journal_in(index, title, issn, 1);
}

}  // namespace

TEST(Matching, TitleKeysAtEachLevel) {
    struct Case { const char* title; uint8_t level; const char* key; };
    for (auto [title, level, key] : std::vector<Case>{
             {"The Journal of Finance", 1, "journal of finance"},
             {"The Journal of Finance", 0, "the journal of finance"},
             {"Journal of Banking & Finance", 1, "journal of banking and finance"},
             {"Journal of Banking & Finance", 0, "journal of banking finance"},
             {"R&D Management", 1, "r and d management"},
             {"R&D Management", 0, "r d management"},
             {"Science+Business", 2, "science and business"},
             {"THE ACCOUNTING REVIEW", 1, "accounting review"},
             {"Theory and Society", 1, "theory and society"},
             {"The", 1, ""},
             {"The", 2, ""},
             {"The", 0, "the"},
             {"The The Review", 1, "the review"},
             {"  Accounting,   Organizations and Society. ", 0, "accounting organizations and society"},
             {"Revista Brasileira de Gest\u00E3o de Neg\u00F3cios", 1, "revista brasileira de gest\u00E3o de neg\u00F3cios"},
             {"\u00C9CONOMIE & Soci\u00E9t\u00E9", 1, "\u00E9conomie and soci\u00E9t\u00E9"},
             {"THE \u00C9CONOMIE", 1, "\u00E9conomie"},
             {"\u65E5\u672C\u7D4C\u55B6\u5B66\u4F1A\u8A8C\u3001\u7B2C\u2166\u5DFB", 0,
              "\u65E5\u672C\u7D4C\u55B6\u5B66\u4F1A\u8A8C \u7B2C\u2176\u5DFB"},  // full case mapping: U+2166 -> U+2176
             {"", 1, ""},
         }) {
        EXPECT_EQ(normalize_title_at(title, level), key) << title << " at level " << int(level);
    }
    // Accents are kept, so an unaccented spelling is another key.
    EXPECT_NE(normalize_title_at("Revista Brasileira de Gest\u00E3o de Neg\u00F3cios", 1),
              normalize_title_at("Revista Brasileira de Gestao de Negocios", 1));
}

TEST(Matching, ColonVariantsOnlyAtLevelTwo) {
    using Variants = std::vector<std::string>;
    struct Case { const char* title; uint8_t level; Variants variants; };
    for (const auto& [title, level, variants] : std::vector<Case>{
             {"Journal of Business & Industrial Marketing: JBIM", 2,
              {"journal of business and industrial marketing jbim", "journal of business and industrial marketing"}},
             {"Journal of Business & Industrial Marketing: JBIM", 1,
              {"journal of business and industrial marketing jbim"}},
             {": Leading Colon", 2, {"leading colon"}},
             {"Journal:", 2, {"journal"}},
             {"The: Review", 2, {"review"}},
             {"Plain Title", 2, {"plain title"}},
         }) {
        EXPECT_EQ(title_variants_at(title, level), variants) << title << " at level " << int(level);
    }
    LevelGuard extended(2);
    EXPECT_EQ(title_variants("Journal: Sub").size(), 2u);
}

TEST(Matching, IssnKeys) {
    struct Case { const char* issn; const char* key; };
    for (auto [issn, key] : std::vector<Case>{
             {"0001-4826", "00014826"},
             {"1475-679x", "1475679X"},
             {"ISSN 0001-4826", "ISSN00014826"},
             {"0001-4826; 1558-7967", "0001482615587967"},
             {" 1234\u2013567x ", "1234567X"},
             {"", ""},
         }) {
        EXPECT_EQ(normalize_issn(issn), key) << issn;
    }
}

TEST(Matching, AbdcAndAbsPreferIssnAndAreLookedUpIndependently) {
    // ISSN of "Journal of Alpha" with the title of "Journal of Beta": ABDC by
    // ISSN (Alpha's "A"), ABS by title (Beta's "3"), Scopus by title.
    auto preview = match_at(1, "Journal of Beta", "1111-1111");
    EXPECT_EQ(preview.abdc2025, "A");
    EXPECT_EQ(preview.abs, "3");
    EXPECT_EQ(preview.sjr, 1.5);
    EXPECT_EQ(preview.matched_by, "ISSN");

    // The second ISSN and a lower-case check letter find the same row.
    EXPECT_EQ(match_at(1, "", "1111-222x").abdc2025, "A");
    // The first row in list order owns a shared ISSN and title.
    EXPECT_EQ(match_at(1, "Journal of Alpha").abdc2025, "A");
    // A row without a 2025 rating still counts as matched.
    auto gamma = match_at(1, "Journal of Gamma");
    EXPECT_FALSE(gamma.abdc2025.has_value());
    EXPECT_EQ(gamma.matched_by, "Normalized title");
    // ABS by its electronic ISSN alone.
    auto delta = match_at(1, "Unlisted", "5555-5555");
    EXPECT_EQ(delta.abs, "2");
    EXPECT_EQ(delta.matched_by, "ISSN");
    // An unknown ISSN falls back to the title.
    auto beta = match_at(1, "Journal of Beta", "9999-9999");
    EXPECT_EQ(beta.abdc2025, "B");
    EXPECT_EQ(beta.matched_by, "Normalized title");
}

TEST(Matching, ScopusIsFoundByTitleOnly) {
    auto by_issn = match_at(1, "Something Else", "3333-3333");  // Beta's ABDC ISSN
    EXPECT_EQ(by_issn.abdc2025, "B");
    EXPECT_FALSE(by_issn.sjr.has_value());
    EXPECT_FALSE(by_issn.scopus_issn.has_value());

    auto beta = match_at(1, "JOURNAL OF BETA");
    EXPECT_EQ(beta.cite_score_quartile, "Q2");  // the first source owns the title
    EXPECT_EQ(beta.publisher, "Beta Press");
    EXPECT_EQ(beta.scopus_issn, "33333333");
    EXPECT_FALSE(beta.snip.has_value());

    // A source with a blank title is indexed by its normalised title.
    auto untitled = match_at(1, "Untitled Source");
    EXPECT_EQ(untitled.cite_score_quartile, "Q3");
    EXPECT_FALSE(untitled.sjr.has_value());
    EXPECT_EQ(untitled.matched_by, "Normalized title");
}

TEST(Matching, AmbiguousScopusTitleGetsNoMetricsButKeepsItsIssn) {
    auto engineering = match_at(1, "Engineering");
    EXPECT_FALSE(engineering.cite_score_quartile.has_value());
    EXPECT_FALSE(engineering.sjr.has_value());
    EXPECT_FALSE(engineering.publisher.has_value());
    EXPECT_EQ(engineering.scopus_issn, "20958099");
    EXPECT_EQ(engineering.matched_by, "Normalized title");
}

TEST(Matching, Ft50AloneLeavesAJournalUnmatched) {
    struct Case { uint8_t level; const char* title; bool ft50; };
    for (auto [level, title, ft50] : std::vector<Case>{
             {1, "The Accounting Review", true},
             {0, "The Accounting Review", false},
             {1, "Manufacturing and Service Operations Management", true},
             {0, "Manufacturing and Service Operations Management", false},
             {2, "Accounting Review: Supplement", true},
             {1, "Accounting Review: Supplement", false},
         }) {
        auto preview = match_at(level, title);
        EXPECT_EQ(preview.ft50, ft50) << title << " at level " << int(level);
        EXPECT_EQ(preview.matched_by, "Unmatched") << title;
    }
}

TEST(Matching, ColonPrefixMatchesAtLevelTwo) {
    EXPECT_EQ(match_at(1, "Journal of Beta: Special Issue").matched_by, "Unmatched");
    auto extended = match_at(2, "Journal of Beta: Special Issue");
    EXPECT_EQ(extended.abdc2025, "B");
    EXPECT_EQ(extended.sjr, 1.5);
    EXPECT_EQ(extended.matched_by, "Normalized title");
}

TEST(Matching, EmptyKeysFindNothing) {
    // "The" has the empty key at level 1, as does the ABS row titled with a dash.
    auto the = match_at(1, "The");
    EXPECT_FALSE(the.abs.has_value());
    EXPECT_EQ(the.matched_by, "Unmatched");
    EXPECT_EQ(match_at(1, "", "").matched_by, "Unmatched");
    EXPECT_EQ(match_at(1, "", "-").matched_by, "Unmatched");
}

TEST(Matching, PreviewJsonKeepsKeyOrderAndWritesAbsentAsNull) {
    RankingIndex index = build_ranking_index(test_lists().view(), 1);
    auto preview = match_journal_in(index, "Journal of Beta", "1111-1111", 7);
    EXPECT_EQ(dump_json(to_json(preview)),
              R"({"journal":"Journal of Beta","issn":"1111-1111","papers":7,"abdc2025":"A","abs":"3","ft50":false,)"
              R"("scopusIssn":"33333333","citeScore":null,"citeScoreQuartile":"Q2","highestPercentile":null,)"
              R"("snip":null,"sjr":1.5,"publisher":"Beta Press","matchedBy":"ISSN"})");
}

TEST(Matching, BundledListsStableFacts) {
    LevelGuard standard(1);
    auto by_issn = match_journal("Any Title At All", "0001-4826", 3);
    EXPECT_EQ(by_issn.abs, "4*");
    EXPECT_EQ(by_issn.matched_by, "ISSN");

    auto by_title = match_journal("The Accounting Review", "", 1);
    EXPECT_EQ(by_title.abs, "4*");
    EXPECT_TRUE(by_title.ft50);
    EXPECT_EQ(by_title.matched_by, "Normalized title");

    EXPECT_TRUE(match_journal("Journal of Finance", "", 1).ft50);
    // The first ABDC row with this ISSN carries the current ratings.
    EXPECT_EQ(match_journal("Academy of Management Annals", "1941-6520", 1).abdc2025, "A*");
}

TEST(Matching, SwitchingLevelsReusesEachLevelsIndex) {
    LevelGuard standard(1);
    auto level1 = ranking_index();
    EXPECT_EQ(level1->level, 1);
    match_journal("Journal of Finance", "", 1);

    ASSERT_TRUE(set_title_matching(2));
    auto level2 = ranking_index();
    EXPECT_EQ(level2->level, 2);
    EXPECT_NE(level2.get(), level1.get());
    match_journal("Journal of Finance: Special", "", 1);

    ASSERT_TRUE(set_title_matching(1));
    EXPECT_EQ(ranking_index().get(), level1.get());
    EXPECT_EQ(ranking_index().get(), level1.get());
}
