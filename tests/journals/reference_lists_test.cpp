/*
 * Checks the compiled reference lists from three sides: the digests in the real manifest against
 * those in the compiled data, small made-up lists sent through the Python compiler and read back,
 * and a few facts of the bundled lists. The round trip starts in a ListFolder, whose JSON texts a
 * test may replace before compile() writes them with a matching manifest and runs the compiler.
 * After a zero status the compiled bytes are in its block for read_compiled_lists; after a failure
 * the tests look in the compiler's error output for the expected sentence.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "core/digest.h"
#include "journals/reference_lists.h"
#include "support/temp_dir.h"

namespace {

// The digests recorded in a manifest's sha256sum block, by file name.
std::map<std::string, std::string> recorded_digests(const std::filesystem::path& manifest) {
    std::ifstream file(manifest);
    std::map<std::string, std::string> digests;
    // The pattern must match a whole line: 64 lowercase hex digits, two spaces and a name without
    // blanks. Code fences and prose are therefore passed over, and if a name occurs twice the
    // later digest replaces the earlier one. A manifest that can't be opened gives an empty map.
    std::regex line_pattern("([0-9a-f]{64})  (\\S+)");
    std::smatch match;
    for (std::string line; std::getline(file, line);) {
        if (std::regex_match(line, match, line_pattern)) digests[match[2]] = match[1];
    }
    return digests;
}

// Five small list files and a manifest recording their digests, compiled the
// way the build compiles the bundled ones.
struct ListFolder {
    TempDir dir;
    std::map<std::string, std::string> files = {
        {"abdc.json", R"([
            {"t":"Abacus","p":"Wiley","issn":"0001-3072","issn2":"1467-6281","for":"3501","r":{"2025":"A","2022":"A"}},
            {"t":"Old Journal","r":{"2010":"c"},"extra":{"nested":[1,2]}}
        ])"},
        {"abs.json", R"([{"t":"No Print","r":"2","eissn":"1234-5679","f":"ECON"}])"},
        {"scopus_sources.json", R"([
            {"title":"Economia","normalizedTitle":"economia","ambiguousTitle":true,"citeScore":null,
             "citeScoreQuartile":"Q3","highestPercentile":null,"snip":null,"sjr":0,"publisher":null,"variant":1},
            {"title":"Whole","normalizedTitle":"whole","ambiguousTitle":false,"citeScore":4,
             "citeScoreQuartile":null,"highestPercentile":"33.0%\n465/697\nVisual Arts","snip":1.25,"sjr":0.5,
             "publisher":"Press \u00e9","sourceFiles":["a.csv"]}
        ])"},
        {"scopus_issn.json", R"({"20 & 21: revue d'histoire":"2649664x","abacus":"00013072"})"},
        {"ft50.json", R"(["Journal of Finance","MIS Quarterly"])"},
    };

    // Writes the files and a manifest (with `wrong_digest_for` given a wrong
    // digest), runs the compiler and gives its exit status; the block is in
    // `block`, what it said in `said`.
    int compile(const std::string& wrong_digest_for = "") {
        // Digests are taken from the current texts in `files`, so a test that replaces a text
        // still gets a matching manifest and reaches the compiler's checks of the content. Only
        // the name passed as `wrong_digest_for` gets 64 zeros.
        std::string manifest = "```\n";
        for (const auto& [name, text] : files) {
            dir.write(name, text);
            std::string digest = name == wrong_digest_for ? std::string(64, '0') : sha256_hex(text);
            manifest += digest + "  " + name + "\n";
        }
        dir.write("MANIFEST.md", manifest + "```\n");
        std::string command = std::string(VANTREL_PYTHON) + " " + VANTREL_LISTS_COMPILER + " " + dir.path().string() +
                              " " + (dir.path() / "MANIFEST.md").string() + " " + (dir.path() / "lists.bin").string() +
                              " 2>" + (dir.path() / "said.txt").string();
        // On POSIX this is a wait status, in which exit code 1 shows as 256, so callers compare it
        // with zero only.
        int status = std::system(command.c_str());
        said = read_bytes(dir.path() / "said.txt");
        // After a failed run `block` keeps what it held before, which is empty in a new folder.
        if (status == 0) block = read_bytes(dir.path() / "lists.bin");
        return status;
    }

    // The lists read from this hold string views, such as the FT50 titles, so it must stay alive
    // and unchanged for as long as they are used.
    std::string block;
    std::string said;
};

}  // namespace

TEST(ReferenceLists, ManifestRecordsTheDigestOfEveryCompiledList) {
    auto digests = recorded_digests(VANTREL_DATA_MANIFEST);
    std::vector<CompiledListDigest> compiled = compiled_list_digests();
    // The loop below looks up the compiled names only, so a file recorded in the manifest but not
    // compiled would go unnoticed without this comparison of sizes.
    ASSERT_EQ(digests.size(), compiled.size()) << "app/data/MANIFEST.md lists another set of files";
    for (const CompiledListDigest& list : compiled) {
        SCOPED_TRACE(std::string(list.file_name));
        ASSERT_TRUE(digests.contains(std::string(list.file_name)));
        // Indexing a map adds an empty entry for a missing name; the assertion above stops the
        // test before that can happen.
        EXPECT_EQ(list.digest, digests[std::string(list.file_name)])
            << "the compiled list differs from the one app/data/MANIFEST.md records";
    }
}

// The text is compared byte for byte, with the dash spelled as its three UTF-8 bytes.
TEST(ReferenceLists, ManifestTextNamesTheBundledData) {
    EXPECT_EQ(kManifestText,
              "ABDC bundled editions 2010-2025; ABS/AJG 2024; Scopus via SCImago SJR 2024; FT50 \xE2\x80\x94 "
              "hashes in app/data/MANIFEST.md");
}

TEST(ReferenceLists, CompiledListsReadBackAsWritten) {
    ListFolder folder;
    ASSERT_EQ(folder.compile(), 0) << folder.said;
    auto lists = read_compiled_lists(folder.block);
    ASSERT_TRUE(lists) << lists.error().sentence;
    EXPECT_EQ(lists->digests[0].file_name, "abdc.json");
    EXPECT_EQ(lists->digests[0].digest, sha256_hex(folder.files["abdc.json"]));

    // ABDC rows keep their order and their ratings as published; unknown keys are skipped.
    ASSERT_EQ(lists->abdc.size(), 2u);
    EXPECT_EQ(lists->abdc[0].title, "Abacus");
    EXPECT_EQ(lists->abdc[0].issn2, "1467-6281");
    EXPECT_EQ(abdc_rating(lists->abdc[0], "2022"), "A");
    // A text key missing from an ABDC row reads as an empty string, while a year without a rating
    // gives no value at all, as checked for 2025 below.
    EXPECT_EQ(lists->abdc[1].issn, "");
    EXPECT_EQ(abdc_rating(lists->abdc[1], "2010"), "c");
    EXPECT_FALSE(abdc_rating(lists->abdc[1], "2025"));

    ASSERT_EQ(lists->abs.size(), 1u);
    EXPECT_EQ(lists->abs[0].issn, "");
    EXPECT_EQ(lists->abs[0].eissn, "1234-5679");
    EXPECT_EQ(lists->abs[0].grade, "2");

    // Null metrics are absent, not zero; an integer reads as a number.
    ASSERT_EQ(lists->scopus_sources.size(), 2u);
    const ScopusSource first = lists->scopus_sources[0];
    EXPECT_TRUE(first.ambiguous);
    EXPECT_FALSE(first.snip.has_value());
    EXPECT_FALSE(first.publisher.has_value());
    // The source gives sjr as 0, which must survive as a value: an empty optional would not equal
    // 0.0.
    EXPECT_EQ(first.sjr, 0.0);
    EXPECT_EQ(first.quartile, "Q3");
    const ScopusSource second = lists->scopus_sources[1];
    EXPECT_EQ(second.cite_score, 4.0);
    EXPECT_EQ(second.snip, 1.25);
    EXPECT_FALSE(second.quartile.has_value());
    EXPECT_EQ(second.highest_percentile, "33.0%\n465/697\nVisual Arts");
    EXPECT_EQ(second.publisher, "Press \u00e9");

    ASSERT_EQ(lists->scopus_issn.size(), 2u);
    EXPECT_EQ(lists->scopus_issn[0].title, "20 & 21: revue d'histoire");
    EXPECT_EQ(lists->scopus_issn[0].issn, "2649664x");
    EXPECT_EQ(lists->ft50_titles, (std::vector<std::string_view>{"Journal of Finance", "MIS Quarterly"}));

    // A block cut short is refused, never read past its end.
    for (size_t size : {size_t{0}, size_t{3}, size_t{200}, folder.block.size() - 1}) {
        // The last length drops a single byte. The length of 200 has to stay below the block's
        // own, since substr would otherwise hand over the whole block, which is valid.
        auto cut = read_compiled_lists(std::string_view(folder.block).substr(0, size));
        ASSERT_FALSE(cut) << size;
    }
}

TEST(ReferenceLists, CompilerRefusesAListTheManifestDoesNotRecordOrThatIsMalformed) {
    ListFolder changed;
    EXPECT_NE(changed.compile("abs.json"), 0);
    EXPECT_NE(changed.said.find("abs.json"), std::string::npos) << changed.said;
    // The message quotes the digest from the manifest, here the zeros written by compile().
    EXPECT_NE(changed.said.find("records 0000"), std::string::npos) << changed.said;

    struct Case { const char* file; const char* text; const char* sentence; };
    // Entries are counted from 1 in the messages, so the object without "t" in second place is
    // entry 2. For the unclosed FT50 text only the list's name is expected, which leaves the
    // wording of the JSON error open.
    for (auto [file, text, sentence] : std::vector<Case>{
             {"abs.json", R"({"t":"x"})", "The ABS list is not a JSON array."},
             {"abs.json", R"([{"t":"A","r":"4"},{"r":"3"}])", "Entry 2 of the ABS list has no \"t\"."},
             {"abs.json", R"([{"t":"A","r":"4"},7])", "Entry 2 of the ABS list is not an object."},
             {"abdc.json", R"([{"t":"No ratings"}])", "Entry 1 of the ABDC list has no \"r\"."},
             {"scopus_sources.json", R"([{"title":"T","normalizedTitle":"t","ambiguousTitle":false,"sjr":"high"}])",
              "Entry 1 of the Scopus sources list has \"sjr\" that is not a number or null."},
             {"ft50.json", "[\"Unclosed", "ft50"},
         }) {
        // Each case starts from five valid lists, so the replaced text is the only thing that can
        // make the compiler fail.
        ListFolder folder;
        folder.files[file] = text;
        EXPECT_NE(folder.compile(), 0) << text;
        EXPECT_NE(folder.said.find(sentence), std::string::npos) << folder.said;
    }
}

TEST(ReferenceLists, BundledListsLoadWithStableFacts) {
    EXPECT_EQ(FT50_TITLES().size(), 50u);
    EXPECT_NE(std::ranges::find(FT50_TITLES(), "Journal of Finance"), FT50_TITLES().end());

    auto accounting_review = std::ranges::find_if(ABS(), [](const AbsEntry& row) { return row.issn == "0001-4826"; });
    ASSERT_NE(accounting_review, ABS().end());
    EXPECT_EQ(accounting_review->grade, "4*");

    // These are lower bounds, so they still hold when a bundled list gains rows, unlike the exact
    // count of 50 above.
    EXPECT_GT(ABDC().size(), 2000u);
    EXPECT_GT(SCOPUS_SOURCES().size(), 20000u);
    EXPECT_GT(SCOPUS_ISSN().size(), 20000u);
    // The views of the bundled lists show the one loaded copy of each list.
    ReferenceLists views = bundled_reference_lists();
    // Equal addresses prove shared storage; a copy with the same rows would fail here.
    EXPECT_EQ(views.abdc.data(), ABDC().data());
    EXPECT_EQ(views.abs.data(), ABS().data());
    // The Scopus sources are read from the compiled block where they lie.
    EXPECT_EQ(views.scopus_sources[0].title.data(), SCOPUS_SOURCES()[0].title.data());
    EXPECT_EQ(views.scopus_issn.data(), SCOPUS_ISSN().data());
    EXPECT_EQ(views.ft50_titles.data(), FT50_TITLES().data());
}
