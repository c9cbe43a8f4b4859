/*
 * Checks how journal titles and ISSNs become lookup keys and how those keys find rows in the
 * ranking lists. Most cases build an index from the small lists in TestLists at a level passed by
 * the caller, so they do not depend on the global title matching level. The later tests use
 * match_journal and ranking_index, which work on the bundled lists at the global level and
 * therefore need that level set first. The last two write an index out as a block of bytes, to
 * compare it with another or to read it back.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <type_traits>

#include "commands/import/matching.h"
#include "support/scoped_state.h"

namespace {

// Small lists written for these tests; each row is there for one rule.
struct TestLists {
    // Ratings are listed by year, and the lookup reports just the 2025 one. The Alpha row with a
    // 2016 rating and the Gamma row with a 2019 one are there to show what happens without it.
    static constexpr AbdcRating alpha_ratings[] = {{"2025", "A"}, {"2022", "B"}};
    static constexpr AbdcRating beta_ratings[] = {{"2025", "B"}};
    static constexpr AbdcRating alpha_again_ratings[] = {{"2016", "A*"}};
    static constexpr AbdcRating gamma_ratings[] = {{"2019", "C"}};
    std::vector<AbdcEntry> abdc = {
        {"Journal of Alpha", "1111-1111", "1111-222X", alpha_ratings},
        {"Journal of Beta", "3333-3333", "", beta_ratings},
        {"Journal of Alpha", "1111-1111", "", alpha_again_ratings},
        {"Journal of Gamma", "", "", gamma_ratings},
    };
    // Beta has another ISSN here than in the first list, so 3333-3333 does not find it in this
    // one. The title of the last row is a lone dash, which leaves an empty key.
    std::vector<AbsEntry> abs = {
        {"Journal of Beta", "3", "4444-4444", ""},
        {"Journal of Delta", "2", "", "5555-5555"},
        {"\u2014", "1", "", ""},
    };
    // The two Engineering rows stand for different sources under one title and are marked
    // ambiguous, so their metrics cannot be assigned by title. The two Beta rows are not marked,
    // and the first wins.
    std::vector<ScopusSource> scopus_sources = {
        {.title = "Journal of Beta", .normalized_title = "journal of beta", .quartile = "Q2", .sjr = 1.5,
         .publisher = "Beta Press"},
        {.title = "Engineering", .normalized_title = "engineering", .ambiguous = true, .quartile = "Q1", .sjr = 1.7,
         .publisher = "One"},
        {.title = "Engineering", .normalized_title = "engineering", .ambiguous = true, .quartile = "Q4", .sjr = 0.1,
         .publisher = "Two"},
        {.title = "  ", .normalized_title = "untitled source", .quartile = "Q3"},
        {.title = "Journal of Beta", .normalized_title = "journal of beta", .quartile = "Q4", .sjr = 0.2,
         .publisher = "Later"},
    };
    // Leads from a normalised title to a normalised ISSN. It is also used backwards: 33333333
    // gives "journal of beta", and that title gives the source with its metrics.
    ScopusIssnTable scopus = {{"engineering", "20958099"}, {"journal of beta", "33333333"}, {"untitled source", "77777777"}};
    std::vector<std::string_view> ft50 = {"Accounting Review", "Manufacturing & Service Operations Management"};

    ReferenceLists view() const { return {abdc, abs, scopus_sources, scopus, ft50}; }
};

// One instance lives until the program ends, so anything an index keeps pointing to in these lists
// stays valid.
const TestLists& test_lists() {
    static const TestLists lists;
    return lists;
}

// Builds a fresh index for each call, so no case can be affected by the one before it. The paper
// count is fixed at 1 because it has no part in the match.
JournalMatchPreview match_at(uint8_t level, std::string_view title, std::string_view issn = "") {
    RankingIndex index = build_ranking_index(test_lists().view(), level);
    return match_journal_in(index, title, issn, 1);
}

}  // namespace

TEST(Matching, TitleKeysAtEachLevel) {
    struct Case { const char* title; uint8_t level; const char* key; };
    // At level 0 "&" just separates words, so "R&D" becomes "r d"; from level 1 it is read as
    // "and", giving "r and d". From level 1 one leading "the" is dropped, as a whole word:
    // "Theory" keeps its start, "The The Review" keeps its second "the", and "The" alone leaves an
    // empty key.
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
    // The key of the full title comes first, then the key of the part before the colon. That
    // second key is left out when it is empty, as for "The: Review", whose front part normalises
    // to nothing, and when it equals the first, as for "Journal:".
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
    // title_variants takes no level and reads the global one, so it has to be set here.
    ScopedTitleMatching extended(2);
    EXPECT_EQ(title_variants("Journal: Sub").size(), 2u);
}

TEST(Matching, IssnKeys) {
    struct Case { const char* issn; const char* key; };
    // A key is the ISSN without its hyphen and with a capital X as check letter. Text that holds
    // no ISSN is not emptied: the nine digits come back as nine, so a caller cannot count on eight
    // characters.
    for (auto [issn, key] : std::vector<Case>{
             {"0001-4826", "00014826"},
             {"1475-679x", "1475679X"},
             // The first ISSN-shaped value of a field that holds more.
             {"ISSN 0001-4826", "00014826"},
             {"0001-4826; 1558-7967", "00014826"},
             {"SN 0001-6454; 1734-8471", "00016454"},
             {"00014826", "00014826"},
             // Digits running on are no ISSN.
             {"123456789", "123456789"},
             {" 1234\u2013567x ", "1234567X"},
             {"", ""},
         }) {
        EXPECT_EQ(normalize_issn(issn), key) << issn;
    }
}

// Each row: a journal looked up in the test lists, and what the lookup finds,
// written as "abdc2025 abs sjr quartile publisher scopusIssn | matchedBy"
// with "-" for an absent value.
TEST(Matching, WhatEachListFinds) {
    struct Case {
        uint8_t level;
        const char* title;
        const char* issn;
        const char* found;
        const char* why;
    };
    // Each list tries the ISSN first and falls back to the title by itself. With Beta's title and
    // Alpha's ISSN, the ABDC list gives Alpha's "A", while ABS and Scopus do not know 1111-1111
    // and give Beta's "3" and "Q2". One list found by ISSN is enough for "ISSN" to be reported,
    // even if the others were found by title.
    const Case cases[] = {
        {1, "Journal of Beta", "1111-1111", "A 3 1.5 Q2 Beta Press 33333333 | ISSN",
         "ABDC by Alpha's ISSN, ABS and Scopus by Beta's title: the lists are looked up independently"},
        {1, "", "1111-222x", "A - - - - - | ISSN", "the second ISSN, with a lower-case check letter"},
        {1, "Journal of Alpha", "", "A - - - - - | Normalized title", "the first row in list order owns a shared title"},
        {1, "Journal of Gamma", "", "- - - - - - | Normalized title", "a row without a 2025 rating still matches"},
        {1, "Unlisted", "5555-5555", "- 2 - - - - | ISSN", "ABS by its electronic ISSN alone"},
        {1, "Journal of Beta", "9999-9999", "B 3 1.5 Q2 Beta Press 33333333 | Normalized title",
         "an unknown ISSN falls back to the title"},
        {1, "Something Else", "3333-3333", "B - 1.5 Q2 Beta Press 33333333 | ISSN",
         "Scopus by ISSN through the title-to-ISSN table"},
        {1, "Journal of Beta", "7777-7777", "B 3 - Q3 - 77777777 | ISSN",
         "the ISSN finds its Scopus source before the title finds another"},
        {1, "Journal of Beta", "2095-8099", "B 3 1.5 Q2 Beta Press 33333333 | Normalized title",
         "the ISSN of an ambiguous title finds no source, so the title does"},
        {1, "JOURNAL OF BETA", "", "B 3 1.5 Q2 Beta Press 33333333 | Normalized title",
         "the first Scopus source owns its title"},
        {1, "Untitled Source", "", "- - - Q3 - 77777777 | Normalized title", "a blank Scopus title is indexed by its normalised title"},
        {1, "Engineering", "", "- - - - - 20958099 | Normalized title",
         "an ambiguous Scopus title gets no metrics but keeps its ISSN"},
        {1, "Journal of Beta: Special Issue", "", "- - - - - - | Unmatched", "no colon variant below level 2"},
        {2, "Journal of Beta: Special Issue", "", "B 3 1.5 Q2 Beta Press 33333333 | Normalized title",
         "the part before the colon at level 2"},
        {1, "The", "", "- - - - - - | Unmatched", "the empty key of \"The\" does not find the ABS row titled with a dash"},
        {1, "", "", "- - - - - - | Unmatched", "nothing to look up"},
        {1, "", "-", "- - - - - - | Unmatched", "an ISSN without letters or digits"},
    };
    // Turns an optional value into text. Doubles go through a stream because it prints 1.5 as
    // "1.5", where std::to_string would give "1.500000". The branch has to be "if constexpr",
    // since a double cannot be returned as a string.
    auto text = [](const auto& value) -> std::string {
        if (!value) return "-";
        if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, double>) {
            std::ostringstream out;
            out << *value;
            return out.str();
        } else {
            return *value;
        }
    };
    for (const Case& c : cases) {
        JournalMatchPreview p = match_at(c.level, c.title, c.issn);
        std::string found = text(p.abdc2025) + " " + text(p.abs) + " " + text(p.sjr) + " " + text(p.cite_score_quartile) +
                            " " + text(p.publisher) + " " + text(p.scopus_issn) + " | " + p.matched_by;
        EXPECT_EQ(found, c.found) << c.why;
    }
}

TEST(Matching, Ft50AloneLeavesAJournalUnmatched) {
    struct Case { uint8_t level; const char* title; bool ft50; };
    // The list holds "Accounting Review" and "Manufacturing & Service Operations Management". At
    // level 0 "the" stays in the key and "and" differs from a dropped "&", so neither spelling is
    // found; level 1 makes both equal.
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
        // The FT50 flag is set apart from the match: a journal found just there still counts as
        // unmatched.
        EXPECT_EQ(preview.matched_by, "Unmatched") << title;
    }
}

TEST(Matching, PreviewJsonKeepsKeyOrderAndWritesAbsentAsNull) {
    RankingIndex index = build_ranking_index(test_lists().view(), 1);
    // The ISSN belongs to Alpha and the title to Beta, so the JSON shows a mixed result: the
    // rating "A" comes from one journal and the metrics from the other. The given ISSN is written
    // with its hyphen, the Scopus one without.
    auto preview = match_journal_in(index, "Journal of Beta", "1111-1111", 7);
    EXPECT_EQ(dump_json(to_json(preview)),
              R"({"journal":"Journal of Beta","issn":"1111-1111","papers":7,"abdc2025":"A","abs":"3","ft50":false,)"
              R"("scopusIssn":"33333333","citeScore":null,"citeScoreQuartile":"Q2","highestPercentile":null,)"
              R"("snip":null,"sjr":1.5,"publisher":"Beta Press","matchedBy":"ISSN"})");
}

TEST(Matching, BundledListsStableFacts) {
    ScopedTitleMatching standard(1);
    // The title is in no list, so a result here can have come from the ISSN alone.
    auto by_issn = match_journal("Any Title At All", "0001-4826", 3);
    EXPECT_EQ(by_issn.abs, "4*");
    EXPECT_EQ(by_issn.matched_by, "ISSN");

    auto by_title = match_journal("The Accounting Review", "", 1);
    EXPECT_EQ(by_title.abs, "4*");
    EXPECT_TRUE(by_title.ft50);
    EXPECT_EQ(by_title.matched_by, "Normalized title");

    EXPECT_TRUE(match_journal("Journal of Finance", "", 1).ft50);
    // A journal in no business list is verified through the Scopus title-to-ISSN table.
    auto forestry = match_journal("Forest Ecology and Management", "0378-1127", 13);
    EXPECT_EQ(forestry.matched_by, "ISSN");
    EXPECT_EQ(forestry.cite_score_quartile, "Q1");
    // The first ABDC row with this ISSN carries the current ratings.
    EXPECT_EQ(match_journal("Academy of Management Annals", "1941-6520", 1).abdc2025, "A*");
}

TEST(Matching, SwitchingLevelsReusesEachLevelsIndex) {
    ScopedTitleMatching standard(1);
    auto level1 = ranking_index();
    EXPECT_EQ(level1->level, 1);
    // At level 1 the text after the colon stays in the key, so the list entry is not found. The
    // same call is repeated at level 2 below.
    EXPECT_FALSE(match_journal("Journal of Finance: Special", "", 1).ft50);

    ScopedTitleMatching extended(2);
    auto level2 = ranking_index();
    EXPECT_EQ(level2->level, 2);
    EXPECT_NE(level2.get(), level1.get());
    EXPECT_TRUE(match_journal("Journal of Finance: Special", "", 1).ft50);  // by the part before the colon

    // Goes back to level 1 while the level 2 scope is still open, so the index has to follow the
    // level in force at the time of the call.
    ASSERT_TRUE(set_title_matching(1));
    // Compares addresses and not contents: an equal index built anew would fail here.
    EXPECT_EQ(ranking_index().get(), level1.get());
    EXPECT_EQ(ranking_index().get(), level1.get());
}

TEST(Matching, CompiledIndexIsTheIndexBuiltFromTheBundledLists) {
    // The build compiles the tables of each title key form; they must be what
    // the index code makes of the lists the program carries, level by level.
    for (uint8_t level : {0, 1, 2}) {
        ScopedTitleMatching at(level);
        std::string compiled, built;
        // Both indexes are written to bytes and compared whole, so a difference in order counts as
        // much as one in content.
        write_ranking_tables(*ranking_index(), compiled);
        write_ranking_tables(build_ranking_index(bundled_reference_lists(), level), built);
        // EXPECT_TRUE on the comparison keeps a failure from printing both blocks, which EXPECT_EQ
        // would do.
        EXPECT_TRUE(compiled == built) << "level " << int(level);
        EXPECT_EQ(ranking_index()->level, level);
    }
}

TEST(Matching, TablesReadBackInPlaceAndRefuseACutBlock) {
    std::string block;
    write_ranking_tables(build_ranking_index(test_lists().view(), 1), block);
    std::string_view whole = block;
    // The reader takes the view by reference and moves it past what it has read. An empty view
    // afterwards shows that nothing was left over.
    auto index = read_ranking_tables(whole, test_lists().view(), 1);
    ASSERT_TRUE(index);
    EXPECT_TRUE(whole.empty());
    EXPECT_EQ(match_journal_in(*index, "Journal of Alpha", "", 1).abdc2025, "A");
    // The first Alpha row answers for the title, and the second, with the 2016 rating, is kept
    // aside as a later row and not lost.
    EXPECT_EQ(index->later_abdc(index->abdc_later_by_title, "journal of alpha").size(), 1u);
    // Tries each shorter length in steps of 4 bytes, starting with an empty block. The view is
    // made anew each time because the reader may move it.
    for (size_t size = 0; size < block.size(); size += 4) {
        std::string_view cut = std::string_view(block).substr(0, size);
        EXPECT_FALSE(read_ranking_tables(cut, test_lists().view(), 1)) << "cut at " << size;
    }
}
