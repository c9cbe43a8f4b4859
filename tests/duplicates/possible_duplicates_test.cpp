/*
 * Checks which pairs of papers are offered as possible duplicates, with what wording and with how
 * much confidence. The first test runs a table in which every row is one pair, given on its own to
 * find_possible_duplicates, whose answer must match exactly: the two indexes, the sentence of
 * reasons and the side of kLikelyDuplicateScore the score falls on. The second test puts two pairs
 * into one list to check ordering and indexes. The last one checks the surname that first_author
 * takes from differently written author lists.
 */
#include "duplicates/possible_duplicates.h"

#include <gtest/gtest.h>

#include "duplicates/author_key.h"

namespace {

// One pair and the verdict expected for it. likely is read only when reasons is set, so rows that
// must give no suggestion leave it out.
struct PairCase {
    const char* why;
    PaperFacts earlier;
    PaperFacts later;
    const char* reasons;  // nullptr when the pair must not be suggested
    bool likely = false;
};

// Fills PaperFacts by position, so the order of the values here must follow the order of its
// fields. DOI, volume and pages default to empty text, which lets a row name just the facts that
// matter to it.
PaperFacts paper(const char* title, const char* authors, std::optional<int32_t> year, const char* doi = "",
                 const char* volume = "", const char* pages = "") {
    return PaperFacts{title, authors, year, doi, volume, pages};
}

}  // namespace

TEST(PossibleDuplicates, SuggestsWhatTheRuleMissesAndExplainsWhy) {
    // The reasons are compared as whole strings, so a change of wording must be made here too.
    // Pages agree across styles: "280-284" with "280-4", "46-54" with "46--54", and "1517-1521"
    // with a bare "1517". Years one apart may still pair, while 2003 and 2005 may not. The row
    // with the extreme years guards the subtraction: INT32_MAX minus INT32_MIN is 4294967295,
    // which wrapped to 32 bits is -1 and would pass for neighbouring years.
    const PairCase cases[] = {
        {"only one has a DOI", paper("Platform work and its discontents", "Smith, J.", 2020),
         paper("Platform Work and Its Discontents.", "Smith, John", 2020, "10.1000/pw"),
         "Same title and year; only one has a DOI; same first author", true},
        {"bracketed notes", paper("Current aspects of hemolytic uremic syndrome in children", "Brumariu, O.", 2003, "", "107", "253-260"),
         paper("[Current aspects of hemolytic uremic syndrome in children]. [Review] [16 refs] [Romanian]", "Brumariu O",
               2003, "", "107", "253-260"),
         "Same title once bracketed notes are set aside and year; same first author, volume and pages", true},
        {"correction tail", paper("Eculizumab for atypical hemolytic-uremic syndrome", "Philipp, T.", 2009),
         paper("Eculizumab for atypical hemolytic-uremic syndrome (vol 360, pg 542, 2009)", "Philipp, T.", 2009),
         "Same title once bracketed notes are set aside and year; same first author", true},
        {"spelling", paper("Plasma therapy in atypical haemolytic uraemic syndrome", "Davin, J. C.", 2008, "", "23", "1517-1521"),
         paper("Plasma therapy in atypical hemolytic uremic syndrome", "Davin, J.", 2008, "", "23", "1517"),
         "Titles differ only in spelling and year; same first author, volume and pages", true},
        {"one word", paper("Complement activation during liver transplantation with special emphasis on patients in Finland", "Koskinen, A.", 2011),
         paper("Complement activation during liver transplantation with special emphasis on patients in Sweden", "Koskinen, A. R.", 2011),
         "Titles differ by one word and year; same first author", false},
        {"dropped subtitle", paper("Sponsorship and IT vendor management of projects: a case study", "Liu, L.", 2009, "", "24", "46-54"),
         paper("Sponsorship and IT vendor management of projects", "Liu, Li", 2010, "", "24", "46--54"),
         "One title contains the other; years differ by one; same first author, volume and pages", true},
        {"translation", paper("Antibiotic prophylaxis in pulmonary surgery", "Train, M. and Soulard, D.", 1994, "", "13", "280-284"),
         paper("[Comparison of amoxicillin and cefamandole in pulmonary surgery]", "Train, M.", 1994, "", "13", "280-4"),
         "Different titles and year; same first author, volume and pages", true},

        {"first author as surname and initials",
         paper("Snag use by foraging woodpeckers in burned forests", "Tingley M.W.; Hutto R.L.", 2016),
         paper("Snag use by foraging woodpeckers in burned forests", "Tingley, Morgan W. and Hutto, Richard L.", 2016,
               "10.1000/snag"),
         "Same title and year; only one has a DOI; same first author", true},
        {"two parts of one work", paper("Fire and birds in western forests (part one)", "Hutto R.L.", 2008, "", "18", "1827"),
         paper("Fire and birds in western forests (part two)", "Hutto, R. L.", 2008, "", "18", "1827"),
         "Titles largely the same and year; same first author, volume and pages; titles name different parts", false},
        {"Part 1 and Part 2", paper("Managing snags in burned forests: Part 1", "Rumble M.A.", 2010),
         paper("Managing snags in burned forests: Part 2", "Rumble, Mark A.", 2010),
         "Titles largely the same and year; same first author; titles name different parts", false},
        {"I and II", paper("Woodpecker nesting ecology in burned forests I", "Saab V.A.", 2007, "", "9"),
         paper("Woodpecker nesting ecology in burned forests II", "Saab, Victoria A.", 2007, "", "9"),
         "Titles largely the same and year; same first author and volume; titles name different parts", false},
        {"initials that differ", paper("Snag dynamics after wildfire", "Russell R.E.", 2009),
         paper("Snag dynamics after wildfire.", "Russell, Karen A.", 2009), "Same title and year; different first authors", false},
        {"years two apart", paper("Gateways to clinical trials", "Bayes, M.", 2003), paper("Gateways to clinical trials", "Bayes, M.", 2005),
         nullptr},
        {"different authors and pages", paper("Atypical hemolytic uremic syndrome in children", "Loirat, C.", 2011, "", "6", "60"),
         paper("Atypical hemolytic uremic syndrome in children and adults", "Kavanagh, D.", 2011, "", "17", "432-438"),
         nullptr},
        {"different DOIs", paper("Editorial", "", 2019, "10.1000/a"), paper("Editorial", "", 2019, "10.1000/b"), nullptr},
        {"years at the ends of the 32-bit range", paper("Gateways to clinical trials", "Bayes, M.", INT32_MAX),
         paper("Gateways to clinical trials", "Bayes, M.", INT32_MIN), nullptr},
        {"unrelated", paper("Crowdwork and inequality", "Abendroth, A.", 2020), paper("Labour markets online", "Greef, S.", 2020),
         nullptr},
    };
    for (const PairCase& c : cases) {
        auto found = find_possible_duplicates({c.earlier, c.later});
        // A null reasons means the pair must give no suggestion at all, not merely one with a low
        // score.
        if (!c.reasons) {
            EXPECT_TRUE(found.empty()) << c.why << ": " << (found.empty() ? "" : found[0].reasons);
            continue;
        }
        // ASSERT leaves the test when the count is wrong, because the checks below index found[0].
        ASSERT_EQ(found.size(), 1u) << c.why;
        EXPECT_EQ(found[0].first, 0u) << c.why;
        EXPECT_EQ(found[0].second, 1u) << c.why;
        EXPECT_EQ(found[0].reasons, c.reasons) << c.why;
        // A score equal to the threshold already counts as likely. The flag is compared both ways,
        // so a doubtful pair that scores too high fails just like a likely one that scores too
        // low.
        EXPECT_EQ(found[0].score >= kLikelyDuplicateScore, c.likely) << c.why << " scored " << found[0].score;
    }
}

// The earlier paper of a pair comes first whatever the sorted orders make of them, best pairs first.
TEST(PossibleDuplicates, PairsNameTheEarlierPaperFirstBestFirst) {
    // The inputs have indexes 0 to 3 and the two pairs are interleaved. In alphabetical order "dry
    // soil" (3) comes before "dry soils" (1), and both come before the zebras, so indexes taken
    // from a sorted order would give (3, 1). The Aardvark pair must rank first although its titles
    // differ by a letter; it also agrees on volume and first page, which the Zebra pair leaves
    // empty.
    auto found = find_possible_duplicates({
        paper("Zebra crossings and road safety", "Ng, K.", 2001),
        paper("Aardvark burrows in dry soils", "Lee, P.", 1999, "", "3", "10-20"),
        paper("Zebra crossings and road safety.", "Ng, K.", 2001, "10.1000/z"),
        paper("Aardvark burrows in dry soil", "Lee, P.", 1999, "", "3", "10"),
    });
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(std::pair(found[0].first, found[0].second), std::pair(1u, 3u));
    EXPECT_EQ(std::pair(found[1].first, found[1].second), std::pair(0u, 2u));
    EXPECT_GT(found[0].score, found[1].score);
}

TEST(PossibleDuplicates, FirstAuthorSurnameInTheUsualStyles) {
    // The expected surname is in lower case with its inner spaces removed, so "Le Quintrec" gives
    // "lequintrec". A comma has two roles here: in "Zuber, J" it parts surname from initial, in
    // "Zuber J, Loirat C" it parts two authors. An empty list gives an empty surname.
    const std::pair<const char*, const char*> cases[] = {
        {"Zuber, J and Le Quintrec, M", "zuber"}, {"Le Quintrec, M.; Zuber, J.", "lequintrec"},
        {"Zuber J, Loirat C", "zuber"},           {"John Zuber and Chantal Loirat", "zuber"},
        {"Tingley M.W.", "tingley"},              {"", ""},
    };
    for (auto [authors, surname] : cases) EXPECT_EQ(first_author(authors).surname, surname) << authors;
}
