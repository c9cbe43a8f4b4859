/*
 * Runs the import inspection from source files to finished preview and checks the counts, issues,
 * samples and errors that come back. Files are written to a temporary folder or taken from the
 * samples, then go through scan_sources or, for the JSON shape, through the command table. The
 * files of one scan share a single duplicate check, so their order decides which record is kept.
 * The title matching level is state outside the call, so tests that depend on it set it with
 * ScopedTitleMatching before scanning. Progress and cancelling likewise reach the scan through a
 * ProgressScope that is alive around the call, not through an argument.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "commands/import/inspect.h"
#include "core/progress.h"
#include "host/command_table.h"
#include "journals/matching.h"
#include "support/scoped_state.h"
#include "support/temp_dir.h"

namespace {

// Gives each path the same empty ColumnMapping, so columns must be recognised from the headers or
// tags alone. A test that needs a mapping per file calls scan_sources itself.
Result<MultiImportPreview> scan(const std::vector<std::filesystem::path>& paths) {
    std::vector<std::string> texts;
    for (const auto& p : paths) texts.push_back(p.string());
    return scan_sources(texts, ColumnMapping{});
}

// Returns 0 for a kind that is not listed, so a zero from here does not tell an absent issue from
// one listed with a count of 0.
uint64_t issue_count(const ImportPreview& preview, const std::string& kind) {
    for (const auto& issue : preview.issues) {
        if (issue.kind == kind) return issue.count;
    }
    return 0;
}

// The whole line must equal the text: "ER" counts, "ER  -" does not, and a carriage return left by
// getline would also prevent a match. A file that cannot be opened gives 0.
size_t count_lines(const std::filesystem::path& path, const std::string& exact) {
    std::ifstream in(path);
    size_t n = 0;
    for (std::string line; std::getline(in, line);) n += line == exact;
    return n;
}

}  // namespace

TEST(Inspect, CountsIssuesAndSamples) {
    // Level 1 drops a leading "The", which is what makes "The Kept two" and "Kept two" the same
    // title further down. At level 0 they would be two records.
    ScopedTitleMatching standard(1);
    TempDir dir;
    auto first = dir.write("first.csv",
                           "Title,Authors,Year,Source title,ISSN,DOI\n"
                           "Kept one,A,2020,Management Science,0025-1909,10.1/a\n"
                           "Kept second,B,2019.0,Management Science,,\n"
                           ",C,2020,,,,extra\n"            // untitled with extra columns: both issues
                           "Kept one again,D,2021,Other,,10.1/A\n"  // same DOI
                           "No journal,E\n");              // incomplete, missing source title
    auto second = dir.write("second.tsv",
                            "TI\tAU\tPY\tSO\n"
                            "The Kept two\tB\t\tJournal\n"
                            "Kept two\tX\t\tJournal\n");   // same title, no year: duplicate of the line above
    auto header_only = dir.write("empty.csv", "Title,Authors\n");

    auto result = scan({first, second, header_only});
    ASSERT_TRUE(result) << result.error().sentence;
    const auto& p = result->combined;
    EXPECT_EQ(p.file_name, "3 source files");
    EXPECT_EQ(p.source_format, "Merged import");
    // Each row has one outcome: 4 ready (Kept one, Kept second, No journal, The Kept two), 2
    // duplicates and 1 untitled make 7. The header-only file adds nothing.
    EXPECT_EQ(p.total_records, 7u);
    EXPECT_EQ(p.ready_records, 4u);
    EXPECT_EQ(p.mapped_fields, 6u);
    EXPECT_EQ(p.confidence, "High");
    EXPECT_EQ(issue_count(p, "Duplicate records"), 2u);
    EXPECT_EQ(issue_count(p, "Missing title"), 1u);
    EXPECT_EQ(issue_count(p, "Extra columns"), 1u);
    EXPECT_EQ(issue_count(p, "Incomplete rows"), 1u);
    // This is "2019.0": years are read strictly, so a decimal form is reported and not rounded.
    // The empty years in second.tsv are not counted here.
    EXPECT_EQ(issue_count(p, "Unrecognized year"), 1u);
    // Counts the "No journal" row. The untitled row lacks a source title too, but it is not kept
    // and adds nothing here.
    EXPECT_EQ(issue_count(p, "Missing source title"), 1u);
    std::vector<std::string> kinds;
    for (const auto& issue : p.issues) kinds.push_back(issue.kind);
    // The order of kinds is fixed and does not follow the rows; by rows, the unrecognised year of
    // the second record would come first.
    EXPECT_EQ(kinds, (std::vector<std::string>{"Duplicate records", "Missing title", "Incomplete rows", "Extra columns",
                                               "Unrecognized year", "Missing source title"}));
    // One title with an ISSN on some papers only is one journal row, known by the ISSN its papers carry.
    EXPECT_EQ(p.unique_journals, 2u);
    // Management Science finds a list entry and "Journal" does not. "Other" is in neither number
    // because its one paper was dropped as a duplicate.
    EXPECT_EQ(p.matched_journals, 1u);
    ASSERT_EQ(p.journals.size(), 2u);
    auto row_of = [&](std::string_view title) {
        return std::find_if(p.journals.begin(), p.journals.end(), [&](const auto& row) { return row.journal == title; });
    };
    ASSERT_NE(row_of("Management Science"), p.journals.end());
    EXPECT_EQ(row_of("Management Science")->issn, "0025-1909");
    EXPECT_EQ(row_of("Management Science")->papers, 2u);
    ASSERT_NE(row_of("Journal"), p.journals.end());
    EXPECT_EQ(row_of("Journal")->issn, "");
    // Of the kept records just "Kept one" has a readable year. The 2021 of the duplicate must not
    // widen the range.
    EXPECT_EQ(p.year_min, 2020);
    EXPECT_EQ(p.year_max, 2020);
    ASSERT_EQ(result->files.size(), 3u);
    EXPECT_EQ(result->files[0].duplicate_records, 1u);
    EXPECT_EQ(result->files[1].kept_records, 1u);
    EXPECT_EQ(result->files[1].duplicate_records, 1u);
    EXPECT_EQ(result->files[2].total_records, 0u);
    ASSERT_EQ(result->duplicate_samples.size(), 2u);
    EXPECT_EQ(result->duplicate_samples[0].matched_on, "Same DOI");
    EXPECT_EQ(result->duplicate_samples[0].doi, "10.1/A");  // as read
    EXPECT_EQ(result->duplicate_samples[1].file_name, "second.tsv");
    EXPECT_EQ(result->duplicate_samples[1].matched_on, "Same title and year");

    EXPECT_EQ(scan({}).error().sentence, "Choose at least one source file to import.");
    // A file without records is accepted beside others, as above, but a scan that finds no record
    // at all is an error.
    EXPECT_EQ(scan({header_only}).error().sentence, "The selected files contain no research records.");
}

TEST(Inspect, EachFileReadWithItsOwnMapping) {
    TempDir dir;
    auto recognised = dir.write("scopus.csv", "Title,Authors,Source title\nReef heat,A,Coral Reefs\n");
    auto edited = dir.write("list.csv", "Paper name,Outlet,Document Type\nSeagrass,Ecology,Article\n");
    ColumnMapping list_columns;
    // Index 0 takes the title column and index 3 the journal column, as the two ready records and
    // two journals below show.
    list_columns.names[0] = "Paper name";
    list_columns.names[3] = "Outlet";
    SourceMappings mappings;
    // The key is the same path string that is handed to scan_sources. The other file has no entry
    // and falls back to recognition by its header.
    mappings.by_path[edited.string()] = list_columns;

    // One unrecognised file fails the whole scan, even though scopus.csv could be read by itself.
    EXPECT_EQ(scan_sources({recognised.string(), edited.string()}, ColumnMapping{}).error().sentence,
              unrecognized_columns("list.csv").sentence);
    auto result = scan_sources({recognised.string(), edited.string()}, mappings);
    ASSERT_TRUE(result) << result.error().sentence;
    EXPECT_EQ(result->combined.ready_records, 2u);
    EXPECT_EQ(result->combined.unique_journals, 2u);
}

TEST(Inspect, SampleLimitsAndJsonShape) {
    TempDir dir;
    std::string csv = "Title,Authors,Year\n";
    for (int i = 0; i < 120; ++i) csv += "Paper " + std::to_string(i) + ",A," + std::to_string(1990 + i % 3) + "\n";
    // Repeats the first 60 papers with the same title and year. Paper 7, for example, has 1990 + 7
    // % 3 = 1991 both times, so the title and year key finds each repeat.
    for (int i = 0; i < 60; ++i) csv += "Paper " + std::to_string(i) + ",A," + std::to_string(1990 + i % 3) + "\n";
    auto path = dir.write("many.csv", csv);
    Reply reply = command_table().dispatch("inspect_import_many", {{"paths", {path.string()}}});
    ASSERT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
    const Json& combined = reply.value["combined"];
    EXPECT_EQ(combined["papers"].size(), 100u);
    // The lists are cut at 100 papers and 50 duplicate samples, while the totals are not: 60
    // duplicates are still reported.
    EXPECT_EQ(reply.value["duplicateSamples"].size(), 50u);
    EXPECT_EQ(reply.value["duplicateRecords"], 60);
    EXPECT_EQ(combined["fileName"], "many.csv");
    EXPECT_EQ(combined["confidence"], "Medium");
    // Years are counted over the 120 kept papers, 40 for each year, and not over the 100 listed or
    // the 180 read.
    EXPECT_EQ(dump_json(combined["years"]), R"({"1990":40,"1991":40,"1992":40})");
    std::vector<std::string> keys;
    for (const auto& [key, value] : combined.items()) keys.push_back(key);
    // Items are compared in the order they come, so moving a key in the JSON writer fails here
    // even when the values are unchanged.
    EXPECT_EQ(keys, (std::vector<std::string>{"sourcePath", "fileName", "sourceFormat", "confidence", "totalRecords",
                                              "readyRecords", "mappedFields", "uniqueJournals", "matchedJournals",
                                              "yearMin", "yearMax", "years", "issues", "papers", "journals"}));
    EXPECT_EQ(dump_json(combined["papers"][0]),
              R"({"title":"Paper 0","authors":"A","year":1990,"journal":"","citations":null,"doi":"","issn":""})");

    // The single-file command must give exactly what the many-file command gives under "combined",
    // so a change to one shape has to reach the other.
    Reply single = command_table().dispatch("inspect_import", {{"path", path.string()}});
    ASSERT_EQ(single.kind, Reply::Kind::ok);
    EXPECT_EQ(single.value, combined);
}

// A journal name written with a character reference finds its list entry.
TEST(Inspect, CharacterReferencesInJournalNamesStillMatch) {
    // At level 0 an ampersand is a mere separator, but an undecoded "&amp;" would leave the word
    // "amp" in the key and miss the list entry.
    ScopedTitleMatching exact(0);
    TempDir dir;
    auto result = scan({dir.write("refs.csv", "Title,Authors,Source title\nA,B,Advertising &amp; Society Review\n")});
    ASSERT_TRUE(result) << result.error().sentence;
    EXPECT_EQ(result->combined.matched_journals, 1u);
    ASSERT_EQ(result->combined.journals.size(), 1u);
    EXPECT_EQ(result->combined.journals[0].journal, "Advertising & Society Review");
}

// Real exports of one topic from two databases: totals agree with the files' own
// record markers, and the overlap found by DOI is the one the sources document.
TEST(Inspect, RealExportsFromTwoDatabases) {
    ScopedTitleMatching standard(1);
    struct Case { const char* first; const char* second; uint64_t second_total; uint64_t same_doi; };
    const auto zoorec = sample_path("synthesisr__zoorec.txt");
    // The expected total is counted from the file's own "ER" lines, so it does not depend on the
    // parser under test.
    for (const auto& c : {Case{"synthesisr__scopus.csv", "synthesisr__zoorec.txt", count_lines(zoorec, "ER"), 7},
                          Case{"synthesisr__scopus.csv", "synthesisr__WoS_zoological.txt", 133, 31},
                          // One DOI of the first file is written "...6\\_10" in TeX.
                          Case{"bibliometrix__DISES.bib", "bibliometrix__scopus.bib", 46, 25}}) {
        auto result = scan({sample_path(c.first), sample_path(c.second)});
        ASSERT_TRUE(result) << result.error().sentence;
        EXPECT_EQ(result->files[1].total_records, c.second_total) << c.second;
        uint64_t same_doi = 0;
        // The overlap is counted from the samples, not from a total. The reply in the limits test
        // stops at 50 samples, so a pair with a larger overlap may not be countable this way.
        for (const auto& sample : result->duplicate_samples) same_doi += sample.matched_on == "Same DOI";
        EXPECT_EQ(same_doi, c.same_doi) << c.second;
        // Each record read is either ready, a duplicate or untitled. A record counted twice or
        // lost on the way breaks this sum.
        EXPECT_EQ(result->combined.ready_records + result->duplicate_records + issue_count(result->combined, "Missing title"),
                  result->combined.total_records);
    }
    auto wos = scan({sample_path("wosfile__wos_plaintext.txt")});
    ASSERT_TRUE(wos);
    EXPECT_EQ(wos->combined.total_records, count_lines(sample_path("wosfile__wos_plaintext.txt"), "ER"));
    EXPECT_EQ(wos->combined.source_format, "Web of Science plain text");
    EXPECT_EQ(wos->combined.mapped_fields, 7u);
}

TEST(Inspect, CancellingStopsTheReadingPartWay) {
    TempDir dir;
    std::string rows = "Title,Authors,Year\n";
    for (int i = 0; i < 200; ++i) rows += "Paper " + std::to_string(i) + ",A,2020\n";
    auto file = dir.write("many.csv", rows);

    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled at the first report" : "left to finish");
        // The flag and the counter are declared before the scope that refers to them, so they are
        // destroyed after it.
        std::atomic<bool> flag = false;
        int reports = 0;
        // The first record reports at once; a user cancelling then stops the next one.
        ProgressScope scope(
            [&](const ProgressReport&) {
                ++reports;
                if (cancel) flag = true;
            },
            &flag);
        auto result = scan({file});
        if (cancel) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().sentence, "The inspection was cancelled.");
            // One report means that the scan noticed the flag before it reported again; it returns
            // an error and no partial preview.
            EXPECT_EQ(reports, 1);
        } else {
            ASSERT_TRUE(result) << result.error().sentence;
            EXPECT_EQ(result->combined.total_records, 200u);
        }
    }
}
