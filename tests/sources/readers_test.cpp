/*
 * Checks that delimited, tagged and BibTeX files, UTF-16 ones included, come out of the source
 * readers as the expected rows, entries, line numbers and error sentences. Small helpers drive a
 * reader to its end and gather what it hands over: read_table pulls rows through open_source and
 * next_row, while tagged_entries and bibtex_entries collect entries through a callback whose
 * return value says whether to go on. failure_reading reads a file of either form and boils the
 * outcome down to one string, so that bad inputs can stand in a table. Line numbers matter as much
 * as texts here, because the error sentences name a damaged row by the line it starts on.
 */
#include <gtest/gtest.h>

#include "core/text.h"
#include "sources/bibtex.h"
#include "sources/source.h"
#include "sources/tagged.h"
#include "sources/workbook/workbook.h"
#include "support/temp_dir.h"

namespace {

// The header becomes row 0 of the result, so one comparison covers header and data. Row numbers
// are left out, which lets files with different line ends or encodings be compared by content
// alone.
std::vector<std::vector<std::string>> all_cells(const SourceTable& t) {
    std::vector<std::vector<std::string>> out{t.headers};
    for (const auto& row : t.rows) out.push_back(row.cells);
    return out;
}

// A success becomes a marker string, so an unexpected success shows up as a readable mismatch
// against the expected sentence.
template <class T>
std::string failure_of(const Result<T>& result) {
    return result ? std::string("<succeeded>") : result.error().sentence;
}

// A table source read through, header first, as its consumers read it.
Result<SourceTable> read_table(const std::filesystem::path& path) {
    // TRY hands an error straight back to the caller, so a file that cannot be opened and one that
    // breaks at a later row both end as an error, without the rows read so far.
    Source source = TRY(open_source(path));
    SourceTable table{source.headers(), {}};
    // One row object serves the whole loop: its content is moved into the table and the emptied
    // row goes back to next_row, which has to fill it anew.
    SourceRow row;
    while (TRY(source.next_row(row))) table.rows.push_back(std::move(row));
    return table;
}

// A failed read is reported here, but the entries gathered so far are still returned. Tests that
// index into the result therefore check its size with ASSERT_EQ first.
std::vector<TaggedEntry> tagged_entries(const std::filesystem::path& path) {
    std::vector<TaggedEntry> entries;
    auto read = for_each_tagged_entry_in_file(path, [&](TaggedEntry&& entry) {
        entries.push_back(std::move(entry));
        return true;
    });
    EXPECT_TRUE(read) << path;
    return entries;
}

// Reads text already in memory. The test of the file reader uses this as its yardstick, so both
// ways of reading must give equal entries.
std::vector<BibEntry> bibtex_entries(std::string_view text) {
    std::vector<BibEntry> entries;
    for_each_bibtex_entry(text, [&](BibEntry&& entry) {
        entries.push_back(std::move(entry));
        return true;
    });
    return entries;
}

// Opens any source and reads every row or entry; the first failure's sentence, or "<succeeded>".
std::string failure_reading(const std::filesystem::path& path) {
    // TRY returns from the function it stands in, so the reading sits in a lambda returning
    // Status, and failure_of turns its outcome into text.
    auto read = [&]() -> Status {
        Source source = TRY(open_source(path));
        // Without this call a file holding no entries could pass as a success, since the callbacks
        // below would simply never run.
        TRY_VOID(source.require_entries());
        switch (source.shape()) {
            case Source::Shape::table: {
                SourceRow row;
                // The rows are thrown away; the loop runs to the end so that damage far down in
                // the file is reached.
                while (TRY(source.next_row(row))) {}
                return {};
            }
            case Source::Shape::tagged:
            case Source::Shape::ris:
            case Source::Shape::medline: return source.for_each_tagged_entry([](TaggedEntry&&) { return true; });
            case Source::Shape::bibtex: return source.for_each_bibtex_entry([](BibEntry&&) { return true; });
        }
        // Each listed shape has returned by now; this gives the lambda a value on the path that
        // leaves the switch.
        return {};
    };
    return failure_of(read());
}

}  // namespace

// The extension is taken from the last path component, so the dot in dir.bib/file does not count.
// An unknown or absent extension falls back to comma_delimited, and .txt stays open between two
// formats that the content has to settle.
TEST(SourceKind, ChosenByLowerCasedExtension) {
    struct Case { const char* path; SourceKind kind; };
    for (auto [path, kind] : {Case{"a.csv", SourceKind::comma_delimited}, Case{"a.TXT", SourceKind::tab_or_tagged},
                              Case{"a.tsv", SourceKind::tab_or_tagged}, Case{"b.XLSX", SourceKind::workbook},
                              Case{"b.xlsm", SourceKind::workbook}, Case{"b.xlsb", SourceKind::workbook},
                              Case{"b.xls", SourceKind::workbook}, Case{"b.ods", SourceKind::workbook},
                              Case{"c.bib", SourceKind::bibtex}, Case{"c.BibTeX", SourceKind::bibtex},
                              Case{"d.dat", SourceKind::comma_delimited}, Case{"noextension", SourceKind::comma_delimited},
                              Case{"dir.bib/file", SourceKind::comma_delimited}}) {
        EXPECT_EQ(source_kind(path), kind) << path;
    }
    EXPECT_EQ(display_name("/some/where/export.csv"), "export.csv");
    // One byte that is not UTF-8 replaces the whole name, not just that byte; the root path, which
    // has no file name, gets the same substitute.
    EXPECT_EQ(display_name(std::string("/x/bad\xFF.csv")), "export");
    EXPECT_EQ(display_name("/"), "export");
}

TEST(Delimited, QuotingLineEndsAndRowNumbers) {
    TempDir dir;
    // A quoted field spanning lines is still one row; CR, LF and CRLF all end records;
    // blank lines and rows of bare delimiters hold no record; nothing is trimmed; a
    // byte-order mark is no part of the first cell, which is then read as quoted.
    auto path = dir.write("a.csv",
                          "\xEF\xBB\xBF\"Title\",Authors\r\n"
                          "\"A, \"\"quoted\"\"\nvalue\", Smith \r"
                          "short\n"
                          "\n"
                          ",,\n"
                          "\"\",\n"
                          "x,y,z\n"
                          "last,row");
    auto table = read_table(path);
    ASSERT_TRUE(table) << table.error().sentence;
    EXPECT_EQ(table->headers, (std::vector<std::string>{"Title", "Authors"}));
    ASSERT_EQ(table->rows.size(), 4u);
    EXPECT_EQ(table->rows[0].cells, (std::vector<std::string>{"A, \"quoted\"\nvalue", " Smith "}));
    // Rows are neither padded nor cut to the two headers: one cell stays one, and the next row
    // keeps its three.
    EXPECT_EQ(table->rows[1].cells, (std::vector<std::string>{"short"}));
    EXPECT_EQ(table->rows[2].cells, (std::vector<std::string>{"x", "y", "z"}));
    // Each row is numbered by the line it starts on, as the file shows it.
    const std::vector<uint64_t> lines = {2, 4, 8, 9};
    for (uint64_t i = 0; i < 4; ++i) EXPECT_EQ(table->rows[i].number, lines[i]) << i;

    // A CRLF split between two reads (of 1 MiB each) is one line end.
    const std::string long_row((size_t{1} << 20) - 6, 'x');
    auto split = read_table(dir.write("split.csv", "T\r\n" + long_row + "\r\n\r\ny\r\n"));
    ASSERT_TRUE(split && split->rows.size() == 2u);
    EXPECT_EQ(split->rows[1].number, 4u);

    // A tab inside quotes belongs to the cell, just as a comma does in a .csv file.
    auto tabs = dir.write("t.tsv", "a\tb\n1\t\"2\t3\"\n");
    EXPECT_EQ(all_cells(*read_table(tabs)),
              (std::vector<std::vector<std::string>>{{"a", "b"}, {"1", "2\t3"}}));
}

TEST(Delimited, Utf16FilesReadLikeTheirUtf8Twin) {
    TempDir dir;
    const std::u16string text = u"Title\tAuthors\r\nCaf\u00E9 \U0001F600\tA\r\n";
    std::string little = "\xFF\xFE", big = "\xFE\xFF";
    // This walks UTF-16 units, not characters, so U+1F600 is written as two surrogates that the
    // reader has to join again.
    for (char16_t unit : text) {
        little += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        big += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
    }
    // The twin ends its lines with LF where the UTF-16 text has CRLF, which must make no
    // difference to the cells.
    const auto expected = all_cells(*read_table(dir.write("utf8.tsv", "Title\tAuthors\nCaf\u00E9 \U0001F600\tA\n")));
    EXPECT_EQ(all_cells(*read_table(dir.write("little.tsv", little))), expected);
    EXPECT_EQ(all_cells(*read_table(dir.write("big.tsv", big))), expected);
    // A unit cut in half at the end, and an unpaired surrogate, each become U+FFFD.
    EXPECT_EQ(all_cells(*read_table(dir.write("bad.tsv", little.substr(0, 8) + std::string("\0\xD8\n\0x", 5)))),
              (std::vector<std::vector<std::string>>{{"Tit\uFFFD"}, {"\uFFFD"}}));

    // The real export offered as UTF-16 holds what its UTF-8 twin holds, row by row.
    auto utf16 = read_table(sample_path("wosfile__wos_tab_delimited_win_utf16.txt"));
    auto utf8 = read_table(sample_path("wosfile__wos_tab_delimited_win_utf8.txt"));
    ASSERT_TRUE(utf16 && utf8);
    // The fixed count keeps two tables that are both empty from passing as equal.
    EXPECT_EQ(utf16->rows.size(), 50u);
    EXPECT_EQ(all_cells(*utf16), all_cells(*utf8));
}

TEST(Delimited, RecordsLongerThanTheReadBufferStayWhole) {
    TempDir dir;
    // At 3 MiB a record spans several reads of 1 MiB. It is tried once in quotes and once bare,
    // because a bare cell ends at a delimiter or line end and a quoted one at its closing quote.
    std::string big(3 << 20, 'x');
    auto path = dir.write("big.csv", "Title\n\"" + big + "\"\n" + big + "\n");
    auto table = read_table(path);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rows.size(), 2u);
    EXPECT_EQ(table->rows[0].cells[0], big);
    EXPECT_EQ(table->rows[1].cells[0], big);
}

// Four tag lines pass and two do not. A tab in the first line marks a header even when three tag
// lines follow it, and tag lines that come after 45 blank lines are too far down to count.
TEST(Tagged, LooksTaggedNeedsThreeTagLinesAndNoTab) {
    TempDir dir;
    struct Case { std::string text; bool tagged; };
    for (const auto& [text, tagged] : {Case{"PT J\nAU Smith\nTI X\nER\n", true},
                                      Case{"PT J\nAU Smith\nplain\n", false},
                                      Case{"PT\tAU\tTI\nPT J\nAU S\nTI X\n", false},
                                      Case{std::string(45, '\n') + "PT J\nAU S\nTI X\n", false},
                                      Case{"", false}}) {
        auto path = dir.write("a.txt", text);
        auto answer = looks_tagged(path);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, tagged) << text;
    }
    EXPECT_EQ(looks_tagged(dir.path() / "missing.txt").error().sentence, "missing.txt could not be read.");
}

// Each record names the line it starts on; untitled and unfinished records are handed on to be counted.
TEST(Tagged, RecordsContinuationsAndLines) {
    TempDir dir;
    auto entries = tagged_entries(dir.write("a.txt",
        "\xEF\xBB\xBF" "FN Export\nVR 1.0\n"
        "PT J\nAU Smith, J\n   Doe, A\nTI A title spread\n   over two lines\nKW one\nKW two\nER\n"
        "\n"
        "PT J\nTI \nER\n"
        "PT J\r\nTI Third   \r\nER\r\n"
        "ER\n"
        "PT J\nTI Cut off by the end of the file\n"
        "EF\n"
        "PT J\nTI after end\nER\n"));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].line, 3u);
    // How a continuation line is joined depends on the tag: authors are separated by "; ", while a
    // title runs on with one space. A repeated tag, as KW below, is joined with "; " too.
    EXPECT_EQ(*find_field(entries[0].tags, "AU"), "Smith, J; Doe, A");
    EXPECT_EQ(*find_field(entries[0].tags, "TI"), "A title spread over two lines");
    EXPECT_EQ(*find_field(entries[0].tags, "KW"), "one; two");
    EXPECT_EQ(find_field(entries[0].tags, "FN"), nullptr);
    EXPECT_EQ(entries[1].line, 12u);
    // "TI " with nothing after it: an untitled record, with an empty TI or none.
    const std::string* untitled = find_field(entries[1].tags, "TI");
    EXPECT_TRUE(untitled == nullptr || untitled->empty());
    EXPECT_EQ(entries[2].line, 15u);
    EXPECT_EQ(*find_field(entries[2].tags, "TI"), "Third");
    EXPECT_EQ(entries[3].line, 19u);
    // EF arrives while this record still lacks its ER, so it counts as cut off just as it would at
    // the end of the file.
    EXPECT_TRUE(entries[3].cut_off);
    for (size_t k = 0; k < 3; ++k) EXPECT_FALSE(entries[k].cut_off) << k;
    // The tags come sorted by name, whatever their order in the file.
    EXPECT_TRUE(std::is_sorted(entries[0].tags.begin(), entries[0].tags.end()));

    // The last record without its "ER" line is handed on as cut off, not lost.
    auto last = tagged_entries(dir.write("b.txt", "PT J\nTI closed\nER\n\nPT J\nTI never closed\n"));
    ASSERT_EQ(last.size(), 2u);
    EXPECT_FALSE(last[0].cut_off);
    EXPECT_EQ(last[1].line, 5u);
    EXPECT_TRUE(last[1].cut_off);
    EXPECT_EQ(*find_field(last[1].tags, "TI"), "never closed");
}

TEST(Bibtex, EntriesFieldsAndSkippedBlocks) {
    auto entries = bibtex_entries(
        "@comment{ has an @article{inside, title={no}} }\n"
        "@String{jn = \"Journal\"}\n"
        "@Article{k1,\n  title = {A {B} C},\n  year = 2020,\n Author = \"A {b}\"\n}\n"
        "free text with an e-mail me@example.org\n"
        "@inproceedings{ k2 , booktitle={Proc. X}, title={{The {DNA} Story}}, title = {Later wins} }\n"
        "@misc{, note = {Cited by: 12}");
    // Three of the five blocks are entries: @comment is skipped together with the @article inside
    // it, and @String is skipped whatever its case. The last entry is handed on although its
    // closing brace is missing.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(*find_field(entries[0].fields, "entry type"), "article");
    EXPECT_EQ(*find_field(entries[0].fields, "citation key"), "k1");
    EXPECT_EQ(*find_field(entries[0].fields, "title"), "A B C");
    EXPECT_EQ(*find_field(entries[0].fields, "year"), "2020");
    EXPECT_EQ(*find_field(entries[0].fields, "author"), "A b");
    // The at sign of an e-mail address opens no entry.
    EXPECT_EQ(*find_field(entries[1].fields, "entry type"), "inproceedings");
    EXPECT_EQ(*find_field(entries[1].fields, "citation key"), "k2");
    // The second title in the entry replaces the first, so one field name has one value.
    EXPECT_EQ(*find_field(entries[1].fields, "title"), "Later wins");
    EXPECT_EQ(entries[0].line, 3u);
    EXPECT_EQ(entries[1].line, 9u);
    EXPECT_EQ(entries[2].line, 10u);
    // An empty key leaves the field out altogether, so callers get a null pointer and not an empty
    // string.
    EXPECT_EQ(find_field(entries[2].fields, "citation key"), nullptr);
    EXPECT_EQ(*find_field(entries[2].fields, "note"), "Cited by: 12");
}

TEST(Bibtex, EntriesInParenthesesEndAtTheirClosingParenthesis) {
    auto entries = bibtex_entries(
        "@string(jn = \"J\")\n"
        "@article(k1, title = {One (with parentheses)}, year = 2020)\n"
        "@article{k2, title = {Two}}\n"
        "@book( k3 , title = \"Three\", year = 2021\n)\n"
        "@misc(k4, title={Four})");
    // The closing parenthesis ends an entry only outside braces: the pair inside the title of k1
    // must neither end the entry nor be dropped. An @string in parentheses is skipped like one in
    // braces.
    ASSERT_EQ(entries.size(), 4u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"k1", "One (with parentheses)"}, {"k2", "Two"}, {"k3", "Three"}, {"k4", "Four"}};
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(*find_field(entries[k].fields, "citation key"), expected[k].first);
        EXPECT_EQ(*find_field(entries[k].fields, "title"), expected[k].second);
    }
    EXPECT_EQ(*find_field(entries[0].fields, "year"), "2020");
    EXPECT_EQ(*find_field(entries[2].fields, "year"), "2021");
}

TEST(Bibtex, DeepOrUnbalancedBracesEndQuietly) {
    // With 200,000 open braces, a reader that called itself once per brace would risk running out
    // of stack. The braces go, the text between them stays, and the missing closing ones are no
    // error.
    std::string deep = "@article{k, title={" + std::string(200000, '{') + "x";
    auto entries = bibtex_entries(deep);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(*find_field(entries[0].fields, "title"), "x");
    // Surplus closing braces between two entries are passed over, so the @book after them is still
    // found.
    EXPECT_EQ(bibtex_entries("@article{k, title={a}}}}}} @book{b, title={c}}").size(), 2u);
}

TEST(Bibtex, FileReadInPartsGivesTheEntriesOfTheWholeText) {
    // Over 8 MiB, so that entries, multi-byte characters and bytes that are not
    // UTF-8 fall across the parts the file is read in, and one entry is longer
    // than a part; the file ends in an entry left open.
    std::string text;
    // The varying length of i % 997 shifts the entries against the part boundaries, so the cuts
    // fall at different places within them.
    for (int i = 0; text.size() < (size_t{9} << 20); ++i) {
        text += "@article{k" + std::to_string(i) + ", title = {Caf\xC3\xA9 \xFF " + std::string(i % 997, 'x') +
                "}, note = \"" + std::to_string(i) + "\"}\n";
        if (i == 3000) text += "@misc{long, abstract = {" + std::string(size_t{5} << 20, 'y') + "}}\n";
    }
    text += "@String{jn = \"Journal\"}\n@misc{, note = {Cited by: 12}";
    TempDir dir;
    std::vector<BibEntry> read;
    uint64_t text_read = 0;
    ASSERT_TRUE(for_each_bibtex_entry_in_file(dir.write("big.bib", text), [&](BibEntry&& entry) {
        read.push_back(std::move(entry));
        return true;
    }, &text_read));
    const std::string repaired = utf8_lossy(text);
    std::vector<BibEntry> whole = bibtex_entries(repaired);
    // Line numbers and fields are both compared, so a line counter that started afresh with each
    // part would show up here.
    ASSERT_EQ(read.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        ASSERT_EQ(read[i].line, whole[i].line) << i;
        ASSERT_EQ(read[i].fields, whole[i].fields) << i;
    }
    // The count is of the text after repair, not of the bytes in the file.
    EXPECT_EQ(text_read, repaired.size());

    size_t seen = 0;
    // The callback returns false at the second entry, and reading has to stop there without
    // turning into a failure.
    ASSERT_TRUE(for_each_bibtex_entry_in_file(dir.path() / "big.bib", [&](BibEntry&&) { return ++seen < 2; }));
    EXPECT_EQ(seen, 2u);
    EXPECT_FALSE(for_each_bibtex_entry_in_file(dir.path() / "missing.bib", [](BibEntry&&) { return true; }));
}

// Damaged and hostile text files end in the reader's own sentence (workbooks have their own table).
TEST(Readers, BadInputGivesTheFilesSentence) {
    TempDir dir;
    struct Case { std::string name; std::string bytes; std::string message; };
    const std::vector<Case> cases = {
        {"empty.csv", "", "empty.csv: the header row is missing or damaged."},
        {"unclosed.csv", "Title,Authors\n\"Open,A\nNext,B\nLast,C\n", "unclosed.csv: row 2 is damaged. Re-export the file and try again."},
        {"unclosedheader.csv", "\"Title,Authors\n", "unclosedheader.csv: the header row is missing or damaged."},
        {"badrow.csv", "Title,Authors\nok,fine\nbad\xC3(,x\nlater,row\n",
         "badrow.csv: row 3 is damaged. Re-export the file and try again."},
        {"badline.csv", "Title\n\nok\n\n\"two\nlines\"\nbad\xC3(\n",
         "badline.csv: row 7 is damaged. Re-export the file and try again."},
        {"empty.txt", "", "empty.txt: the header row is missing or damaged."},
        {"notags.txt", "PT J\nAU a\nTI \nER\nAU b\n",
         "notags.txt: no Web of Science records were found. Export as 'Plain text' or 'Tab delimited' including full record data."},
        {"empty.bib", "", "empty.bib contains no readable BibTeX entries."},
        {"noentry.bib", "@ no opening bracket anywhere", "noentry.bib contains no readable BibTeX entries."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure_reading(dir.write(c.name, c.bytes)), c.message) << c.name;
    }
    EXPECT_EQ(failure_reading(dir.path() / "gone.csv"), "gone.csv could not be read.");
}

TEST(Readers, RealTaggedAndBibtexSamplesCountTheirRecords) {
    struct Case { const char* name; size_t entries; };
    for (auto [name, count] : {Case{"bibliometrix__wos_sample.txt", 8}, Case{"bibliometrix__RPT papers.txt", 178},
                               Case{"revtools__restoration_WoS.ciw.txt", 247}, Case{"wosfile__wos_plaintext.txt", 50}}) {
        EXPECT_EQ(tagged_entries(sample_path(name)).size(), count) << name;
    }
    for (auto [name, count] : {Case{"bibliometrix__scopus.bib", 46}, Case{"bibliometrix__DISES.bib", 321},
                               Case{"slrqqanalysis__articles35.bib", 35}, Case{"jabref__complex.bib", 20},
                               Case{"synthesisr__Scopus_bib_example.bib", 3}}) {
        // These go through open_source, so choosing the BibTeX reader by extension is covered as
        // well.
        Source source = *open_source(sample_path(name));
        // E-mail addresses in some exports open pseudo-entries of their own; real ones all have a title.
        size_t titled = 0;
        ASSERT_TRUE(source.for_each_bibtex_entry([&](BibEntry&& e) {
            // The comparison adds 1 for an entry with a title and 0 otherwise.
            titled += find_field(e.fields, "title") != nullptr;
            return true;
        })) << name;
        EXPECT_EQ(titled, count) << name;
    }
}
