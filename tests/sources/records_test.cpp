/*
 * Checks how rows and entries turn into SourceRecord values, and how the Deduper decides that two
 * of them are the same work. Most record tests write a small file and send it through parse_file,
 * which opens it as a SourceFile, streams the records and then asks for the file-wide facts; the
 * tagged and BibTeX rules are tested on entries built by hand. Alongside the cleaned fields the
 * tests compare original_fields as JSON text, because the file's own values have to survive next
 * to the decoded ones. The number and DOI readers are tested on their own, as both the records and
 * the duplicate keys depend on how strict they are.
 */
#include <gtest/gtest.h>

#include "duplicates/dedup.h"
#include "journals/matching.h"
#include "sources/doi.h"
#include "sources/field_numbers.h"
#include "sources/record_mapping.h"
#include "sources/source_file.h"
#include "support/scoped_state.h"
#include "support/temp_dir.h"

namespace {

// The outcome of a whole file: the records in file order, and two facts that hold for the file and
// not for one record.
struct ParsedFile {
    std::string source_format;
    size_t mapped_fields = 0;
    std::vector<SourceRecord> records;
};

// A file opened and streamed as inspection and commit do.
Result<ParsedFile> parse_file(const std::filesystem::path& path) {
    // The mapping is left empty, so the columns have to be recognised from their headers.
    SourceFile file = TRY(SourceFile::open(path, ColumnMapping{}));
    ParsedFile parsed;
    TRY_VOID(file.for_each_record([&](SourceRecord&& record) -> Status {
        parsed.records.push_back(std::move(record));
        return {};
    }));
    // These are asked for after the last record, because a BibTeX field that first appears in a
    // late entry still counts as mapped.
    parsed.source_format = file.source_format();
    parsed.mapped_fields = file.mapped_fields();
    return parsed;
}

}  // namespace

// A number is taken only when the whole text is one, with a plus sign allowed: "2019a" and
// "2019.0" give nothing, where a lenient reader would stop at the first odd character and return
// 2019. "02019" fails for its five digits and "0999" for being below 1000.
TEST(Records, StrictNumbers) {
    struct YearCase { const char* text; std::optional<int32_t> year; };
    // A year is four digits at most, from 1000: no 32-bit extreme reaches the duplicate finder's year gap.
    for (auto [text, year] : {YearCase{"2019", 2019}, YearCase{"+2019", 2019}, YearCase{"1000", 1000},
                              YearCase{"9999", 9999}, YearCase{"0999", std::nullopt}, YearCase{"-44", std::nullopt},
                              YearCase{"0", std::nullopt}, YearCase{"12345", std::nullopt},
                              YearCase{"02019", std::nullopt}, YearCase{"2147483647", std::nullopt},
                              YearCase{"-2147483648", std::nullopt}, YearCase{"2147483648", std::nullopt},
                              YearCase{"2019.0", std::nullopt}, YearCase{"2019a", std::nullopt}, YearCase{"", std::nullopt},
                              YearCase{"c. 2019", std::nullopt}, YearCase{"2019-2020", std::nullopt}, YearCase{"-", std::nullopt}}) {
        EXPECT_EQ(read_year(text), year) << text;
    }
    // The top of the range is tested from both sides: 4294967295 is the largest 32-bit value, and
    // one more gives no count instead of wrapping to 0.
    struct CountCase { const char* text; std::optional<uint32_t> count; };
    for (auto [text, count] : {CountCase{"7", 7}, CountCase{"+7", 7}, CountCase{"-3", std::nullopt},
                               CountCase{"1,234", std::nullopt}, CountCase{"1.0", std::nullopt},
                               CountCase{"4294967295", 4294967295u}, CountCase{"4294967296", std::nullopt},
                               CountCase{"n/a", std::nullopt}}) {
        EXPECT_EQ(read_count(text), count) << text;
    }
    // The number is looked for behind the words "cited by" in any case and with or without the
    // colon, so the 1 of the export date is never taken for a count.
    EXPECT_EQ(cited_by_from_note("Cited by: 12; Export Date: 1 May 2024"), 12u);
    EXPECT_EQ(cited_by_from_note("CITED BY 3"), 3u);
    EXPECT_EQ(cited_by_from_note("cited by nobody"), std::nullopt);
    EXPECT_EQ(cited_by_from_note("Export Date: 1 May"), std::nullopt);
}

TEST(Records, NormalizeDoi) {
    struct Case { const char* text; const char* doi; };
    // Texts are trimmed, lower-cased and relieved of one known prefix. Stripping happens once, so
    // a doi: that follows a resolver address stays, and a host that is not on the list leaves the
    // address whole.
    for (auto [text, doi] : {Case{"  https://doi.org/10.1000/ABC ", "10.1000/abc"}, Case{"doi: 10.1000/abc", "10.1000/abc"},
                             Case{"DOI:10.5/X", "10.5/x"}, Case{"http://dx.doi.org/10.1/a", "10.1/a"},
                             Case{"https://dx.doi.org/10.1/a", "10.1/a"}, Case{"http://doi.org/10.1/a", "10.1/a"},
                             Case{"https://www.doi.org/10.1/a", "https://www.doi.org/10.1/a"},
                             Case{"https://doi.org/doi:10.1/a", "doi:10.1/a"}, Case{"", ""}, Case{"   ", ""},
                             // the bare resolver host, as RIS files write it too
                             Case{"doi.org/10.1/A", "10.1/a"}, Case{"DOI.ORG/10.1/a", "10.1/a"}}) {
        EXPECT_EQ(normalize_doi(text), doi) << text;
    }
}

TEST(Records, TableRowsKeepTheirOriginalCells) {
    TempDir dir;
    auto path = dir.write("rows.csv",
                          "Title,Authors,Year,Cited by,Title\n"
                          "  A paper ,Smith,2019 ,+7,second\n"
                          "Short,Doe\n"
                          "Long,Roe,2019-2020,\"1,234\",x,extra\n");
    auto parsed = parse_file(path);
    ASSERT_TRUE(parsed) << parsed.error().sentence;
    EXPECT_EQ(parsed->source_format, "CSV");
    // Five columns map to four fields, since the second Title adds nothing new.
    EXPECT_EQ(parsed->mapped_fields, 4u);
    ASSERT_EQ(parsed->records.size(), 3u);
    const auto& first = parsed->records[0];
    // The record takes its title from the left Title column, trimmed, while original_fields below
    // keeps the right one.
    EXPECT_EQ(first.title, "A paper");
    EXPECT_EQ(first.year_text, "2019");
    EXPECT_EQ(first.publication_year, 2019);
    EXPECT_EQ(first.citation_count, 7u);
    EXPECT_EQ(first.source_row, 2u);
    // Of two equal headers the right one wins; texts as read, untrimmed.
    EXPECT_EQ(first.original_fields.to_json_text(),
              R"({"Authors":"Smith","Cited by":"+7","Title":"second","Year":"2019 "})");
    const auto& short_row = parsed->records[1];
    // Cells the row does not have are left out of original_fields and not stored as empty, so the
    // right Title cannot replace the left one here.
    EXPECT_EQ(short_row.column_fit, ColumnFit::fewer);
    EXPECT_EQ(short_row.year_text, "");
    EXPECT_EQ(short_row.original_fields.to_json_text(), R"({"Authors":"Doe","Title":"Short"})");
    const auto& long_row = parsed->records[2];
    EXPECT_EQ(long_row.column_fit, ColumnFit::more);
    // The text is kept even though it gives no year; the same holds for "1,234", which remains in
    // the original fields without a count.
    EXPECT_EQ(long_row.year_text, "2019-2020");
    EXPECT_EQ(long_row.publication_year, std::nullopt);
    EXPECT_EQ(long_row.citation_count, std::nullopt);
    // What stands beyond the header is kept under its column number.
    EXPECT_EQ(long_row.original_fields.to_json_text(),
              R"({"Authors":"Roe","Cited by":"1,234","Title":"x","Year":"2019-2020","column 6":"extra"})");
}

TEST(Records, TaggedAndBibtexRules) {
    // Each field has a fallback: the empty AF gives way to AU, the empty SN to EI, J9 stands in
    // for the missing journal title, and the unreadable TC of "n/a" yields to the 15 in Z9.
    auto tagged = record_from_tagged(TaggedEntry{3, {{"AF", ""}, {"AU", "Smith, J"}, {"DT", "Article"}, {"EI", "1234-5678"},
                                                     {"J9", "J ABBR"}, {"PY", "2020"}, {"SN", ""}, {"TC", "n/a"},
                                                     {"TI", "A title"}, {"Z9", "15"}}});
    EXPECT_EQ(tagged.authors_raw, "Smith, J");
    EXPECT_EQ(tagged.source_title, "J ABBR");
    EXPECT_EQ(tagged.issn, "1234-5678");
    EXPECT_EQ(tagged.citation_count, 15u);
    EXPECT_EQ(tagged.document_type, "Article");
    EXPECT_EQ(tagged.source_row, 3u);
    // When AF holds something it wins over AU.
    auto full_names = record_from_tagged(TaggedEntry{1, {{"AF", "Smith, John"}, {"AU", "Smith, J"}, {"TI", "x"}}});
    EXPECT_EQ(full_names.authors_raw, "Smith, John");

    // The empty journal falls back to booktitle, and "many" is no number, so the count comes from
    // the note.
    auto bib = record_from_bibtex(BibEntry{2, {{"booktitle", "Proc. X"}, {"citation key", "k"},
                                               {"entry type", "inproceedings"}, {"journal", ""},
                                               {"note", "Cited by: 12"}, {"times-cited", "many"}, {"title", "T"}}});
    EXPECT_EQ(bib.source_title, "Proc. X");
    EXPECT_EQ(bib.document_type, "inproceedings");
    EXPECT_EQ(bib.citation_count, 12u);
    // Empty and unreadable values stay in the original fields although the record itself passes
    // over them.
    EXPECT_EQ(bib.original_fields.to_json_text(),
              R"({"booktitle":"Proc. X","citation key":"k","entry type":"inproceedings","journal":"","note":"Cited by: 12","times-cited":"many","title":"T"})");
}

TEST(Records, TrailingEmptyCellsAndCharacterReferences) {
    TempDir dir;
    // A tab closing every row adds no column; text beyond the header still does.
    auto path = dir.write("wos.txt",
                          "TI\tSO\tAU\n"
                          "A &amp; B\tMemory &amp; Cognition\tSmith &#x26; Doe\t\n"
                          "Plain\tJ\tX\t\tmore\t\n");
    auto parsed = parse_file(path);
    ASSERT_TRUE(parsed) << parsed.error().sentence;
    ASSERT_EQ(parsed->records.size(), 2u);
    const auto& first = parsed->records[0];
    // The first row has four cells for three headers, but the last is empty and does not count.
    EXPECT_EQ(first.column_fit, ColumnFit::equal);
    EXPECT_EQ(first.title, "A & B");
    EXPECT_EQ(first.source_title, "Memory & Cognition");
    EXPECT_EQ(first.authors_raw, "Smith & Doe");
    // The original row keeps the file's text.
    EXPECT_EQ(first.original_fields.to_json_text(),
              R"({"AU":"Smith &#x26; Doe","SO":"Memory &amp; Cognition","TI":"A &amp; B"})");
    EXPECT_EQ(parsed->records[1].column_fit, ColumnFit::more);
    // Only the empty cells at the very end go: of six cells the last is dropped, while the empty
    // fourth stays because "more" stands behind it.
    EXPECT_EQ(parsed->records[1].original_fields.to_json_text(), R"({"AU":"X","SO":"J","TI":"Plain","column 4":"","column 5":"more"})");

    auto bib = dir.write("a.bib", "@article{a, title={Cross-{D}omain \\& {\\c{C}}a &amp; Co}, journal={J &amp; K}}\n");
    auto entries = parse_file(bib);
    ASSERT_TRUE(entries);
    // A BibTeX value gets both decodings, TeX markup and character references.
    EXPECT_EQ(entries->records[0].title, "Cross-Domain & \u00C7a & Co");
    EXPECT_EQ(entries->records[0].source_title, "J & K");
}

TEST(Records, FileLevelRules) {
    TempDir dir;
    // doi appears on one entry only but still counts for the whole file.
    auto bib = dir.write("a.bib", "@article{a, title={T}, author={A}, journal={J}}\n@article{b, title={U}, doi={10.1/x}}\n");
    auto parsed = parse_file(bib);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->mapped_fields, 4u);  // title, author, doi, journal

    auto header_only = dir.write("h.csv", "Title,Authors\n");
    auto empty = parse_file(header_only);
    // A header with no rows is a valid file with no records, not an error.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->records.empty());

    // Recognition comes before any data row, so a damaged row is never reached.
    auto unrecognized = dir.write("u.csv", "Name,Year\nok,1\nbad\xC3(\n");
    EXPECT_EQ(parse_file(unrecognized).error().sentence,
              unrecognized_columns("u.csv").sentence);
    auto damaged = dir.write("d.csv", "Title,Authors\nok,1\nbad\xC3(,x\n");
    EXPECT_EQ(parse_file(damaged).error().sentence,
              "d.csv: row 3 is damaged. Re-export the file and try again.");
    EXPECT_EQ(parse_file(dir.path() / "none.csv").error().sentence,
              "A selected file could not be opened. Choose the files again.");
    // A directory can exist and still not be read as a file; it ends in the same sentence as a
    // missing one.
    EXPECT_EQ(parse_file(dir.path()).error().sentence,
              "A selected file could not be opened. Choose the files again.");
}

TEST(Dedup, KeysAndReasons) {
    ScopedTitleMatching standard(1);
    // A Deduper remembers the records it has been asked about, so the order of these checks
    // matters: each answer depends on the ones before it.
    Deduper d;
    EXPECT_EQ(d.check("A", "10.1000/ABC", 2020), std::nullopt);
    // Title and year both differ; the normalized DOI alone decides.
    EXPECT_EQ(d.check("B", "https://doi.org/10.1000/abc", 2021), kSameDoi);
    // A DOI record never duplicates a DOI-less one, even with the same title and year.
    EXPECT_EQ(d.check("A", "", 2020), std::nullopt);
    // A DOI of blanks counts as none, so this meets the record of the line before it.
    EXPECT_EQ(d.check("A", "   ", 2020), kSameTitleAndYear);
    EXPECT_EQ(d.check("The Effect of X & Y", "", 2020), std::nullopt);
    // At level 1 a leading "The" is ignored and "&" equals "and", which gives both titles one key.
    EXPECT_EQ(d.check("Effect of X and Y", "", 2020), kSameTitleAndYear);
    EXPECT_EQ(d.check("No year", "", std::nullopt), std::nullopt);
    EXPECT_EQ(d.check("No year", "", std::nullopt), kSameTitleAndYear);
    EXPECT_EQ(d.check("No year", "", 0), kSameTitleAndYear);  // both keys end in ":0"

    // Placeholder titles are never duplicates by title, though still by DOI.
    for (const char* placeholder : {"[No title available]", "The", "!!"}) {
        // Each placeholder is asked about twice, since only the second check could find a
        // duplicate.
        EXPECT_EQ(d.check(placeholder, "", 2020), std::nullopt) << placeholder;
        EXPECT_EQ(d.check(placeholder, "", 2020), std::nullopt) << placeholder;
    }
    EXPECT_EQ(d.check("[No title available]", "10.9/p", 2020), std::nullopt);
    EXPECT_EQ(d.check("[No title available]", "10.9/P", 2020), kSameDoi);

    ScopedTitleMatching exact_level(0);
    // The level is set before this Deduper is built; at level 0 the two titles that matched above
    // stay apart.
    Deduper exact;
    EXPECT_EQ(exact.check("The Effect of X & Y", "", 2020), std::nullopt);
    EXPECT_EQ(exact.check("Effect of X and Y", "", 2020), std::nullopt);
}
