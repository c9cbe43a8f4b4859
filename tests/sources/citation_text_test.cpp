// RIS and PubMed MEDLINE text: the chooser, the two readers, their records,
// and the real exports in the samples folder.
#include <gtest/gtest.h>

#include <regex>

#include "commands/import/inspect.h"
#include "host/command_table.h"
#include "sources/columns.h"
#include "sources/source.h"
#include "sources/source_file.h"
#include "support/scoped_state.h"
#include "support/temp_dir.h"

namespace {

// A file opened and streamed as inspection and commit do: every record, cut-off ones too.
std::vector<SourceRecord> records_of(const std::filesystem::path& path) {
    std::vector<SourceRecord> records;
    auto file = SourceFile::open(path, ColumnMapping{});
    EXPECT_TRUE(file) << (file ? "" : file.error().sentence);
    // A file that fails to open gives an empty vector after the recorded failure, so callers check
    // the size before they index into the result.
    if (!file) return records;
    auto read = file->for_each_record([&](SourceRecord&& record) -> Status {
        records.push_back(std::move(record));
        return {};
    });
    EXPECT_TRUE(read) << path;
    return records;
}

// Looks up a tag as the file spelled it. The marker text keeps a tag that is missing apart from
// one that is there with an empty value.
std::string original(const SourceRecord& record, std::string_view tag) {
    const std::string* value = find_field(record.original_fields.fields, tag);
    return value ? *value : "<absent>";
}

// On failure the error sentence takes the place of the label, so a comparison with the expected
// format prints the reason the file did not open.
std::string format_of(const std::filesystem::path& path) {
    auto source = open_source(path);
    return source ? source->source_format() : source.error().sentence;
}

// Stops after the open and reads no records, so the sentences expected through this helper must
// come from SourceFile::open itself, including the one for a file without a complete record.
std::string failure_of(const std::filesystem::path& path) {
    auto file = SourceFile::open(path, ColumnMapping{});
    return file ? std::string("<succeeded>") : file.error().sentence;
}

// A kind the preview does not list counts as 0. The text must match exactly, because a misspelt
// kind would also satisfy a test that expects 0.
uint64_t issue_count(const ImportPreview& preview, const std::string& kind) {
    for (const auto& issue : preview.issues) {
        if (issue.kind == kind) return issue.count;
    }
    return 0;
}

// Counted apart from the readers: RIS "ER  -" lines (lines split at CRLF, CR
// and LF alike), MEDLINE lines beginning "PMID-".
size_t independent_count(const std::filesystem::path& path) {
    const std::string text = read_bytes(path);
    // The rule is chosen once for the whole file from its first five bytes, so a MEDLINE sample
    // must begin with the tag itself; after a leading blank line the RIS rule would apply.
    const bool medline = text.starts_with("PMID-");
    // The CRLF pair comes first in the pattern so that it matches as one line end and not as two.
    static const std::regex line_end("\r\n|\r|\n");
    size_t count = 0;
    // Submatch -1 walks the text between the matches, which is the lines without their ends. Text
    // after the last line end is visited too, so a closing "ER  -" at the very end of a file still
    // counts.
    for (std::sregex_token_iterator it(text.begin(), text.end(), line_end, -1), end; it != end; ++it) {
        const std::string line = *it;
        // A true comparison adds 1. For RIS, index 5 is the first character after the dash, and
        // only spaces may follow from there: "ER  -  " counts and "ER  - x" does not.
        if (medline) count += line.starts_with("PMID-");
        else count += line.starts_with("ER  -") && line.find_first_not_of(' ', 5) == std::string::npos;
    }
    return count;
}

}  // namespace

TEST(CitationText, ChooserTellsFormatsApartByContent) {
    TempDir dir;
    struct Case { const char* name; std::string text; const char* format; };
    // Content outranks the extension in medline-as.ris, which opens with a PMID line and is
    // MEDLINE. named.ris and named.nbib hold nothing recognisable, so their extension decides.
    // table.csv goes the other way: its text looks like RIS, yet it stays a table.
    const std::vector<Case> cases = {
        {"ris.txt", "TY  - JOUR\nTI  - A\nER  - \n", "RIS"},
        {"preamble.txt", "Record #1 of 1\n1.\nTY  - JOUR\nTI  - A\nER  - \n", "RIS"},
        {"pubmed.txt", "\nPMID- 1\nTI  - A\nSO  - J. 2020.\n", "PubMed MEDLINE text"},
        {"wos.txt", "FN Export\nVR 1.0\nPT J\nAU Smith\nTI A\nER\n", "Web of Science plain text"},
        // Only a first tag "TY" makes RIS; three tag-like lines are still taken for WoS text.
        {"other-first-tag.txt", "AU  - Smith\nTY  - JOUR\nTI  - A\n", "Web of Science plain text"},
        {"named.ris", "not really a reference file\n", "RIS"},
        {"named.nbib", "not really a reference file\n", "PubMed MEDLINE text"},
        {"medline-as.ris", "PMID- 1\nTI  - A\nSO  - J.\n", "PubMed MEDLINE text"},
        {"UPPER.TXT", "TY  - JOUR\r\nTI  - A\r\nER  - \r\n", "RIS"},
        {"table.csv", "TY  - JOUR\nTI  - A\n", "CSV"},
    };
    for (const auto& c : cases) {
        const std::string format = format_of(dir.write(c.name, c.text));
        // A tab-delimited file's format is named by its header; only its being a table matters here.
        if (std::string_view(c.format) == "CSV") EXPECT_EQ(open_source(dir.path() / c.name)->shape(), Source::Shape::table) << c.name;
        else EXPECT_EQ(format, c.format) << c.name;
    }

    // UTF-16 text is read like its UTF-8 twin.
    const std::u16string text = u"TY  - JOUR\r\nTI  - Caf\u00E9\r\nER  - \r\n";
    std::string little = "\xFF\xFE";
    // Low byte first, to agree with the FF FE mark: U+00E9 is written as E9 00. The braces append
    // a list of two chars, so the zero high bytes are kept and do not end the string.
    for (char16_t unit : text) little += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    auto records = records_of(dir.write("utf16.txt", little));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].title, "Caf\u00E9");
}

TEST(CitationText, RisQuirksOfRealExports) {
    TempDir dir;
    // One file mixes CRLF, LF and lone CR line ends, and has loose text before the first record
    // and between the first two. That loose text must not add records, so the count stays at
    // three.
    auto path = dir.write("quirks.ris",
        "\xEF\xBB\xBF" "Record #1 of 3\r\n"
        "1.\n"
        "TY  - JOUR\r"                                   // a lone CR between tags
        "T1  - First title\r\n"
        "   continued on a second line\n"
        "AU  - Smith, J.\n"
        "A1  - Other, B.\n"
        "AU  - Doe, A.\n"
        "JO  - Addict Res\n"
        "JF  - Addiction Research & Theory\n"
        "Y1  - 2021/06//\n"
        "SN  - 16066359\n"
        "AB  - An abstract.\n"
        "AB  - Copyright of X is the property of Y.\n"
        "L3  - 10.1080/16066359.2020.1867111\n"
        "KW  - Payments\n"
        "EROSION\n"                                     // a keyword, not an end
        "Equity\n"
        "LA  - eng\n"
        "ER  - \n"
        "\n"
        "Link to the Ovid Full Text or citation: http://example.org/1\n"
        "TY  - CHAP\n"
        "TI  - Second \n"
        "DO  - https://doi.org/10.1000/ABC\n"
        "PY  - 2010///\n"
        "SN  - 978-0-12-345678-9\n"
        "ER  -  \n"
        "TY  - JOUR\n"
        "TI  - Third\n"
        "DA  - SEP\n"
        "M3  - Review\n"
        "UR  - http://example.org/x C:\\local\\file.pdf; https://dx.doi.org/10.2000/xyz\n"
        "N1  - Cited By :7\n"
        "ER  -");
    auto records = records_of(path);
    ASSERT_EQ(records.size(), 3u);
    const SourceRecord& first = records[0];
    // With no TI line the title comes from T1, and the indented line is joined to it with a single
    // space.
    EXPECT_EQ(first.title, "First title continued on a second line");
    // Only the AU lines make up the authors here. The A1 name stays out of them but is still found
    // among the original fields below.
    EXPECT_EQ(first.authors_raw, "Smith, J.; Doe, A.");
    // JF wins over JO although JO comes first in the file.
    EXPECT_EQ(first.source_title, "Addiction Research & Theory");
    // The year text is kept as written while the number is taken out of it, so "2021/06//" gives
    // 2021. The eight digits of SN likewise gain their hyphen, from 16066359 to 1606-6359.
    EXPECT_EQ(first.year_text, "2021/06//");
    EXPECT_EQ(first.publication_year, 2021);
    EXPECT_EQ(first.issn, "1606-6359");
    // This record has no DO line, so the DOI is taken from L3.
    EXPECT_EQ(first.doi, "10.1080/16066359.2020.1867111");
    EXPECT_EQ(first.document_type, "Article");
    EXPECT_EQ(first.language, "English");
    // Untagged lines after KW become keywords of their own, joined with "; ", unlike the indented
    // title line, which was joined with a space. Repeated tags such as AB are joined with "; " as
    // well.
    EXPECT_EQ(original(first, "KW"), "Payments; EROSION; Equity");
    EXPECT_EQ(original(first, "AB"), "An abstract.; Copyright of X is the property of Y.");
    EXPECT_EQ(original(first, "A1"), "Other, B.");
    EXPECT_EQ(original(first, "TY"), "JOUR");

    EXPECT_EQ(records[1].title, "Second");
    // The resolver address in front of the DOI is removed, but the letters keep their case.
    EXPECT_EQ(records[1].doi, "10.1000/ABC");
    EXPECT_EQ(records[1].publication_year, 2010);
    EXPECT_EQ(records[1].document_type, "Book Chapter");
    EXPECT_EQ(records[1].issn, "");  // an ISBN is no ISSN

    // "SEP" is kept as the year text though it holds no year, and the number stays empty instead
    // of becoming 0.
    EXPECT_EQ(records[2].year_text, "SEP");
    EXPECT_EQ(records[2].publication_year, std::nullopt);
    // M3 says "Review" and outranks the type that TY would give, which for JOUR was "Article" in
    // the first record.
    EXPECT_EQ(records[2].document_type, "Review");
    // The UR line holds an ordinary link and a file path before the DOI link, so the reader has to
    // search the whole value and not just its start.
    EXPECT_EQ(records[2].doi, "10.2000/xyz");
    EXPECT_EQ(records[2].citation_count, 7u);
    // Each record names the line it starts on.
    for (size_t i = 0; i < records.size(); ++i) {
        // Checks the order and not exact line numbers: the first row is above 0 and each later one
        // above its predecessor. The condition also keeps i - 1 from wrapping when i is 0.
        EXPECT_GT(records[i].source_row, i == 0 ? 0u : records[i - 1].source_row);
        EXPECT_FALSE(records[i].cut_off);
    }
}

TEST(CitationText, MedlineTagsContinuationsAndMapping) {
    TempDir dir;
    // Complete in itself, with an SO line and a closing blank line, so it can stand in front of
    // another record in both files built below.
    const std::string first_record =
        "PMID- 111\r\n"
        "OWN - NLM\r\n"
        "TI  - A wrapped \r\n"
        "      title.\r\n"
        "IS  - 1879-1026 (Electronic)\r\n"
        "IS  - 0048-9697 (Linking)\r\n"
        "DP  - 2017 Nov 15\r\n"
        "LID - S0048-9697(17)30912-9 [pii]\r\n"
        "LID - 10.1016/j.scitotenv.2017.04.075 [doi]\r\n"
        "AB  - Background and Purpose- Mechanical thing.\r\n"
        "FAU - Smith, John\r\n"
        "AU  - Smith J\r\n"
        "FAU - Doe, Ann\r\n"
        "AU  - Doe A\r\n"
        "LA  - eng\r\n"
        "PT  - Journal Article\r\n"
        "PT  - Review\r\n"
        "JT  - Science of the total environment\r\n"
        "TA  - Sci Total Environ\r\n"
        "SO  - Sci Total Environ. 2017.\r\n"
        "\r\n";
    auto records = records_of(dir.write("set.nbib", "\n" + first_record +
                                                        "PMID- 222\nTI  - Second\nDP  - 2019 May\nAID - 10.1/x [doi]\n"
                                                        "PT  - Letter\nLA  - xyz\nSO  - J. 2019."));
    ASSERT_EQ(records.size(), 2u);
    const SourceRecord& first = records[0];
    EXPECT_EQ(first.title, "A wrapped title.");
    // The full names in FAU are preferred to the short ones in AU, which remain available as
    // original fields.
    EXPECT_EQ(first.authors_raw, "Smith, John; Doe, Ann");
    EXPECT_EQ(first.publication_year, 2017);
    EXPECT_EQ(first.source_title, "Science of the total environment");
    // Of the two IS lines the first is used, without its bracketed note.
    EXPECT_EQ(first.issn, "1879-1026");
    // The first LID is marked [pii] and is passed over; the one marked [doi] supplies the value,
    // without its marker. The second record has no LID and takes its DOI from AID.
    EXPECT_EQ(first.doi, "10.1016/j.scitotenv.2017.04.075");
    // The more telling of the two PT values wins: "Review" is kept although "Journal Article"
    // stands before it.
    EXPECT_EQ(first.document_type, "Review");
    EXPECT_EQ(first.language, "English");
    // "Purpose- " inside the abstract looks a little like a tag, but it does not begin a line and
    // must stay part of the text.
    EXPECT_EQ(original(first, "AB"), "Background and Purpose- Mechanical thing.");
    EXPECT_EQ(original(first, "AU"), "Smith J; Doe A");
    EXPECT_EQ(original(first, "PMID"), "111");
    // The last record ends without a line end but with its "SO" line: it is whole.
    EXPECT_FALSE(records[1].cut_off);
    EXPECT_EQ(records[1].doi, "10.1/x");
    EXPECT_EQ(records[1].document_type, "Letter");
    // A language code without a known name is passed through unchanged, where "eng" above became
    // "English".
    EXPECT_EQ(records[1].language, "xyz");

    // Without its "SO" line the last record is cut off, as is a lone record without one.
    auto cut = records_of(dir.write("cut.nbib", first_record + "PMID- 333\nTI  - Cut\nAB  - The file ends in the mid"));
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_FALSE(cut[0].cut_off);
    EXPECT_TRUE(cut[1].cut_off);
    // With no whole record in the file the open itself fails, whereas above the cut record was
    // still delivered because a whole one came before it.
    EXPECT_EQ(failure_of(dir.write("lone.nbib", "PMID- 1\nTI  - Cut\n")),
              "lone.nbib: no complete PubMed records were found. Save the citations from PubMed again in PubMed format "
              "and import the new file.");
}

// A record that never reaches its end is counted for review, not saved and not dropped silently.
TEST(CitationText, UnfinishedRecordsAreReportedNotSaved) {
    // Lives until the test ends, so the scan and the commit below both run under it.
    ScopedTitleMatching standard(1);
    TempDir dir;
    auto path = dir.write("cut.ris",
                          "TY  - JOUR\nTI  - Whole one\nER  - \n"
                          "TY  - JOUR\nTI  - Lost its end\n"
                          "TY  - JOUR\nTI  - Whole two\nER  - \n"
                          "TY  - JOUR\nTI  - Cut off\nAB  - The file ends in the mid");
    auto preview = scan_sources({path.string()}, ColumnMapping{});
    ASSERT_TRUE(preview) << preview.error().sentence;
    // Four TY lines begin four records, and two of them reach an ER line. The second is broken off
    // by the next TY and the fourth by the end of the file, so the total of 4 splits into 2 ready
    // and 2 unfinished.
    EXPECT_EQ(preview->combined.total_records, 4u);
    EXPECT_EQ(preview->combined.ready_records, 2u);
    EXPECT_EQ(issue_count(preview->combined, "Unfinished records"), 2u);

    const auto project = dir.path() / "Review.vantrel";
    // The commit is given the same source file as the scan, so its counts must agree with the
    // preview: 2 saved and 2 skipped.
    Reply committed = command_table().dispatch("commit_import", {{"sourcePath", path.string()}, {"projectPath", project.string()}});
    ASSERT_EQ(committed.kind, Reply::Kind::ok) << committed.message;
    EXPECT_EQ(committed.value["recordCount"], 2) << committed.value.dump();
    EXPECT_EQ(committed.value["recordsSkipped"], 2) << committed.value.dump();
}

TEST(CitationText, DamagedFilesGiveASentence) {
    TempDir dir;
    // Begins with the colon because the name of the file is put in front for each case.
    const std::string no_ris = ": no complete RIS records were found. Export the references again as RIS and import the new file.";
    const std::string no_pubmed =
        ": no complete PubMed records were found. Save the citations from PubMed again in PubMed format and import the "
        "new file.";
    struct Case { std::string name; std::string bytes; std::string message; };
    // The junk cases pass an explicit length, because a string built from the literal alone would
    // end at its first zero byte. no-end.txt has no telling extension, so its RIS message shows
    // that the content was recognised even though no record ended.
    const std::vector<Case> cases = {
        {"empty.ris", "", "empty.ris" + no_ris},
        {"no-end.ris", "TY  - JOUR\nTI  - Never ends\nAU  - A\n", "no-end.ris" + no_ris},
        {"no-end.txt", "TY  - JOUR\r\nTI  - Never ends\r\n", "no-end.txt" + no_ris},
        {"junk.ris", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\xC3\x28\xFF ER  - \n", 26), "junk.ris" + no_ris},
        {"junk.nbib", std::string("\x1F\x8B\x08\0\xC3\x28PMID\n\xFF\xFE", 14), "junk.nbib" + no_pubmed},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of(dir.write(c.name, c.bytes)), c.message) << c.name;
    EXPECT_EQ(failure_of(dir.path() / "gone.ris"), "A selected file could not be opened. Choose the files again.");
}

TEST(CitationText, ColumnRecognitionShowsTheTags) {
    TempDir dir;
    // The first record never reaches an ER line. Its TI tag is missing from the headers expected
    // below, which shows that tags are gathered from whole records.
    auto path = dir.write("a.ris", "TY  - JOUR\nTI  - Cut\nTY  - JOUR\nT1  - Title\nAU  - A\nJO  - J\nDO  - 10.1/x\nER  - \n");
    auto headers = inspect_headers({path.string()});
    ASSERT_TRUE(headers) << headers.error().sentence;
    const FileHeaders& h = headers->front();
    EXPECT_EQ(h.source_format, "RIS");
    EXPECT_TRUE(h.recognized);
    EXPECT_EQ(h.headers, (std::vector<std::string>{"AU", "DO", "JO", "T1", "TY"}));
    // Samples line up with the headers by position: "Title" is the value of T1, the fourth entry
    // in both lists.
    EXPECT_EQ(h.sample, (std::vector<std::string>{"A", "10.1/x", "J", "Title", "JOUR"}));
    EXPECT_EQ(to_json(h.detected).dump(),
              R"({"title":"T1","authors":"AU","year":"","journal":"JO","citations":"","doi":"DO","issn":"","abstract":"","keywords":""})");
}

// Every real RIS and MEDLINE export imports all its records, counted apart from the readers.
TEST(CitationText, RealExportsImportEveryRecord) {
    ScopedTitleMatching standard(1);
    for (const char* name : {"CiteSource__20221207_gambling-harms_scopus_255.ris",
                             "CiteSource__20221207_gambling-harms_crimjust_41.ris",
                             "CiteSource__20221207_gambling-harms_psycinfo_124.ris", "CiteSource__WoS_79.ris",
                             "CiteSource__Final.ris", "synthesisr__Ovid_ris_example.ris",
                             "nbib__pubmed-balloongui-set.nbib", "synthesisr__PubMed_example.txt"}) {
        const auto path = sample_path(name);
        const size_t expected = independent_count(path);
        // Without this check a sample in which the counter found nothing would pass as soon as the
        // reader found nothing too.
        ASSERT_GT(expected, 0u) << name;
        auto records = records_of(path);
        EXPECT_EQ(records.size(), expected) << name;
        // Takes the same file through the import scan as well, so the direct reader, the scan and
        // the separate count must all agree.
        auto preview = scan_sources({path.string()}, ColumnMapping{});
        ASSERT_TRUE(preview) << name << ": " << preview.error().sentence;
        EXPECT_EQ(preview->combined.total_records, expected) << name;
        EXPECT_EQ(issue_count(preview->combined, "Unfinished records"), 0u) << name;
        EXPECT_EQ(issue_count(preview->combined, "Missing title"), 0u) << name;
    }
}

TEST(CitationText, RealExportsMapTheirFields) {
    auto crimjust = records_of(sample_path("CiteSource__20221207_gambling-harms_crimjust_41.ris"));
    ASSERT_FALSE(crimjust.empty());
    EXPECT_EQ(crimjust[0].title, "Discourses of responsible gambling and gambling harm: observations from Victoria, Australia.");
    EXPECT_EQ(crimjust[0].authors_raw, "Francis, Louise; Livingstone, Charles");
    EXPECT_EQ(crimjust[0].publication_year, 2021);
    EXPECT_EQ(crimjust[0].source_title, "Addiction Research & Theory");
    EXPECT_EQ(crimjust[0].issn, "1606-6359");
    EXPECT_EQ(crimjust[0].doi, "10.1080/16066359.2020.1867111");  // from L3

    auto scopus = records_of(sample_path("CiteSource__20221207_gambling-harms_scopus_255.ris"));
    ASSERT_FALSE(scopus.empty());
    EXPECT_EQ(scopus[0].doi, "10.1016/j.addbeh.2022.107538");
    EXPECT_EQ(scopus[0].publication_year, 2023);
    EXPECT_EQ(scopus[0].source_title, "Addictive Behaviors");
    // Compares just the start of a long author list; the full text is printed if it does not
    // match.
    EXPECT_TRUE(scopus[0].authors_raw.starts_with("Tulloch, C.; Hing, N.; Browne, M.")) << scopus[0].authors_raw;

    // Lone CRs separate tags: every record keeps its accession number and its affiliations apart.
    auto wos = records_of(sample_path("CiteSource__WoS_79.ris"));
    ASSERT_FALSE(wos.empty());
    EXPECT_EQ(original(wos[0], "AN"), "WOS:000440314900007");
    EXPECT_EQ(wos[0].publication_year, 2018);
    EXPECT_EQ(wos[0].issn, "0714-9808");
    EXPECT_EQ(wos[0].language, "English");
    EXPECT_EQ(wos[0].doi, "10.1017/S071498081800017X");
    // Goes through all records and not just the first, since an AN joined to the line before it
    // would show up here as absent.
    for (const auto& record : wos) EXPECT_NE(original(record, "AN"), "<absent>") << record.title;

    auto ovid = records_of(sample_path("synthesisr__Ovid_ris_example.ris"));
    ASSERT_FALSE(ovid.empty());
    EXPECT_EQ(ovid[0].title, "Detection of retention trees on clearcuts, a 50-year perspective.");
    EXPECT_EQ(ovid[0].doi, "10.4236/ojf.2020.101008");
    EXPECT_EQ(ovid[0].publication_year, 2020);
    EXPECT_TRUE(ovid[0].authors_raw.starts_with("Holmstrom, E.; Nordstrom, E.")) << ovid[0].authors_raw;

    auto pubmed = records_of(sample_path("synthesisr__PubMed_example.txt"));
    ASSERT_EQ(pubmed.size(), 3u);
    EXPECT_EQ(pubmed[2].doi, "10.7717/peerj.5082");
    EXPECT_EQ(pubmed[2].issn, "2167-8359");
    EXPECT_EQ(pubmed[2].publication_year, 2018);
    EXPECT_EQ(pubmed[0].doi, "10.1016/j.scitotenv.2017.04.075");
    EXPECT_EQ(pubmed[0].language, "English");
    EXPECT_EQ(pubmed[0].document_type, "Article");
}

// Files are read in chunks; a CR that ends one read still ends its line, alone or before an LF.
TEST(CitationText, LineEndsSplitAcrossReads) {
    TempDir dir;
    const std::string head = "TY  - JOUR\nTI  - T\nAB  - ";
    // The head is 25 bytes, so the abstract gets 1048576 - 1 - 25 = 1048550 and the CR falls at
    // offset 1048575, the last byte of the first 1048576. This works only while it matches the
    // reader's buffer size; if that changes, the sum must change with it.
    const std::string abstract((1 << 20) - 1 - head.size(), 'x');  // the CR lands on the last byte of a full buffer
    for (const std::string& after : {std::string("\rAN  - WOS:1\nER  - \n"), std::string("\r\nAN  - WOS:1\r\nER  - \r\n")}) {
        auto records = records_of(dir.write("big.ris", head + abstract + after));
        ASSERT_EQ(records.size(), 1u);
        // Comparing the whole abstract shows that no byte is lost at the boundary and that the CR
        // does not end up in the value.
        EXPECT_EQ(original(records[0], "AB"), abstract);
        EXPECT_EQ(original(records[0], "AN"), "WOS:1");
    }
}

// A bad byte becomes U+FFFD wherever it is: inside the file, or in the last line after the last line end.
TEST(CitationText, BadBytesBecomeReplacementCharacters) {
    TempDir dir;
    auto middle = records_of(dir.write("middle.ris", "TY  - JOUR\nTI  - Caf\xC3(\nER  - \n"));
    ASSERT_EQ(middle.size(), 1u);
    // C3 opens a two-byte sequence that "(" cannot complete, so one replacement character stands
    // for C3 and the bracket survives.
    EXPECT_EQ(middle[0].title, "Caf\uFFFD(");
    // FF can never occur in UTF-8. Here it is the last byte of a file without a closing line end,
    // in a record that is itself cut off, so the leftover text must be repaired as well.
    auto last = records_of(dir.write("last.ris", "TY  - JOUR\nTI  - Whole\nER  - \nTY  - JOUR\nTI  - Tail\nAB  - end \xFF"));
    ASSERT_EQ(last.size(), 2u);
    EXPECT_TRUE(last[1].cut_off);
    EXPECT_EQ(original(last[1], "AB"), "end \uFFFD");
}
