/*
 * Checks the path from raw source text to import records, and the rule that decides which records
 * are duplicates. The small readers for years, counts and DOIs are tested first, then whole
 * tables, single tagged and BibTeX entries, and errors that concern a file as a whole. Table files
 * go through parse_source_file_mapped with an empty mapping, so their columns are recognised from
 * the header. The Deduper test sets the global TITLE_MATCHING directly and has to put it back to 1
 * at its end.
 */
#include <gtest/gtest.h>

#include "commands/import/dedup.h"
#include "commands/import/matching.h"
#include "commands/import/records.h"
#include "support/temp_dir.h"

TEST(Records, StrictNumbers) {
    struct YearCase { const char* text; std::optional<int32_t> year; };
    // The whole text has to be one signed number within 32 bits. "2019-2020" is refused and not
    // read as 2019, and 2147483648, one above the largest value, gives nothing where it could have
    // wrapped to a negative year.
    for (auto [text, year] : {YearCase{"2019", 2019}, YearCase{"+2019", 2019}, YearCase{"-44", -44}, YearCase{"0", 0},
                              YearCase{"12345", 12345}, YearCase{"2147483647", 2147483647},
                              YearCase{"-2147483648", INT32_MIN}, YearCase{"2147483648", std::nullopt},
                              YearCase{"2019.0", std::nullopt}, YearCase{"2019a", std::nullopt}, YearCase{"", std::nullopt},
                              YearCase{"c. 2019", std::nullopt}, YearCase{"2019-2020", std::nullopt}, YearCase{"-", std::nullopt}}) {
        EXPECT_EQ(read_year(text), year) << text;
    }
    struct CountCase { const char* text; std::optional<uint32_t> count; };
    // Counts are unsigned, so a minus sign is refused while a plus sign is accepted. A thousands
    // separator is refused too: "1,234" must not turn into 1.
    for (auto [text, count] : {CountCase{"7", 7}, CountCase{"+7", 7}, CountCase{"-3", std::nullopt},
                               CountCase{"1,234", std::nullopt}, CountCase{"1.0", std::nullopt},
                               CountCase{"4294967295", 4294967295u}, CountCase{"4294967296", std::nullopt},
                               CountCase{"n/a", std::nullopt}}) {
        EXPECT_EQ(read_count(text), count) << text;
    }
    // The phrase is found in any letter case and with or without the colon, but a number has to
    // follow it.
    EXPECT_EQ(cited_by_from_note("Cited by: 12; Export Date: 1 May 2024"), 12u);
    EXPECT_EQ(cited_by_from_note("CITED BY 3"), 3u);
    EXPECT_EQ(cited_by_from_note("cited by nobody"), std::nullopt);
    EXPECT_EQ(cited_by_from_note("Export Date: 1 May"), std::nullopt);
}

TEST(Records, NormalizeDoi) {
    struct Case { const char* text; const char* doi; };
    for (auto [text, doi] : {Case{"  https://doi.org/10.1000/ABC ", "10.1000/abc"}, Case{"doi: 10.1000/abc", "10.1000/abc"},
                             Case{"DOI:10.5/X", "10.5/x"}, Case{"http://dx.doi.org/10.1/a", "10.1/a"},
                             Case{"https://dx.doi.org/10.1/a", "10.1/a"}, Case{"http://doi.org/10.1/a", "10.1/a"},
                             Case{"https://www.doi.org/10.1/a", "https://www.doi.org/10.1/a"},
                             Case{"https://doi.org/doi:10.1/a", "doi:10.1/a"}, Case{"", ""}, Case{"   ", ""}}) {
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
    auto parsed = parse_source_file_mapped(path, ColumnMapping{});
    ASSERT_TRUE(parsed) << parsed.error().sentence;
    EXPECT_EQ(parsed->source_format, "CSV");
    // Title, Authors, Year and Cited by make four; the second Title column adds no field.
    EXPECT_EQ(parsed->mapped_fields, 4u);
    ASSERT_EQ(parsed->records.size(), 3u);
    const auto& first = parsed->records[0];
    // The record takes its title from the left Title column, trimmed, while the original cells
    // below keep the right one.
    EXPECT_EQ(first.title, "A paper");
    EXPECT_EQ(first.year_text, "2019");
    EXPECT_EQ(first.publication_year, 2019);
    EXPECT_EQ(first.citation_count, 7u);
    // Rows are counted with the header as row 1, so the first data row is 2.
    EXPECT_EQ(first.source_row, 2u);
    // Of two equal headers the right one wins; texts as read, untrimmed.
    EXPECT_EQ(first.original_fields.to_json_text(),
              R"({"Authors":"Smith","Cited by":"+7","Title":"second","Year":"2019 "})");
    const auto& short_row = parsed->records[1];
    EXPECT_EQ(short_row.column_fit, ColumnFit::fewer);
    EXPECT_EQ(short_row.year_text, "");
    // Cells the row does not have are left out, not stored as empty. That is why "Title" is
    // "Short" here: there is no fifth cell to replace it.
    EXPECT_EQ(short_row.original_fields.to_json_text(), R"({"Authors":"Doe","Title":"Short"})");
    const auto& long_row = parsed->records[2];
    EXPECT_EQ(long_row.column_fit, ColumnFit::more);
    EXPECT_EQ(long_row.year_text, "2019-2020");
    EXPECT_EQ(long_row.publication_year, std::nullopt);
    EXPECT_EQ(long_row.citation_count, std::nullopt);
    // What stands beyond the header is kept under its column number.
    EXPECT_EQ(long_row.original_fields.to_json_text(),
              R"({"Authors":"Roe","Cited by":"1,234","Title":"x","Year":"2019-2020","column 6":"extra"})");
}

TEST(Records, TaggedAndBibtexRules) {
    // Each field falls back when its first choice is of no use. The empty AF gives way to AU, the
    // empty SN to EI, and the missing SO to J9. TC is not empty but cannot be read as a number, so
    // the count comes from Z9.
    auto tagged = record_from_tagged(TaggedEntry{3, {{"AF", ""}, {"AU", "Smith, J"}, {"DT", "Article"}, {"EI", "1234-5678"},
                                                     {"J9", "J ABBR"}, {"PY", "2020"}, {"SN", ""}, {"TC", "n/a"},
                                                     {"TI", "A title"}, {"Z9", "15"}}});
    EXPECT_EQ(tagged.authors_raw, "Smith, J");
    EXPECT_EQ(tagged.source_title, "J ABBR");
    EXPECT_EQ(tagged.issn, "1234-5678");
    EXPECT_EQ(tagged.citation_count, 15u);
    EXPECT_EQ(tagged.document_type, "Article");
    EXPECT_EQ(tagged.source_row, 3u);
    auto full_names = record_from_tagged(TaggedEntry{1, {{"AF", "Smith, John"}, {"AU", "Smith, J"}, {"TI", "x"}}});
    EXPECT_EQ(full_names.authors_raw, "Smith, John");

    // The same fallback holds for BibTeX: the empty journal gives way to booktitle, and the
    // unreadable "many" to the count in the note. The original fields still keep both values as
    // they were.
    auto bib = record_from_bibtex(BibEntry{2, {{"booktitle", "Proc. X"}, {"citation key", "k"},
                                               {"entry type", "inproceedings"}, {"journal", ""},
                                               {"note", "Cited by: 12"}, {"times-cited", "many"}, {"title", "T"}}});
    EXPECT_EQ(bib.source_title, "Proc. X");
    EXPECT_EQ(bib.document_type, "inproceedings");
    EXPECT_EQ(bib.citation_count, 12u);
    EXPECT_EQ(bib.original_fields.to_json_text(),
              R"({"booktitle":"Proc. X","citation key":"k","entry type":"inproceedings","journal":"","note":"Cited by: 12","times-cited":"many","title":"T"})");
}

TEST(Records, FileLevelRules) {
    TempDir dir;
    // doi appears on one entry only but still counts for the whole file.
    auto bib = dir.write("a.bib", "@article{a, title={T}, author={A}, journal={J}}\n@article{b, title={U}, doi={10.1/x}}\n");
    auto parsed = parse_source_file_mapped(bib, ColumnMapping{});
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->mapped_fields, 4u);  // title, author, doi, journal

    auto header_only = dir.write("h.csv", "Title,Authors\n");
    auto empty = parse_source_file_mapped(header_only, ColumnMapping{});
    // Parsing a file that has just a header succeeds with no records. Refusing an import without
    // records is left to the scan over the chosen files.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->records.empty());

    // Recognition comes before any data row, so a damaged row is never reached.
    auto unrecognized = dir.write("u.csv", "Name,Year\nok,1\nbad\xC3(\n");
    EXPECT_EQ(parse_source_file_mapped(unrecognized, ColumnMapping{}).error().sentence,
              unrecognized_columns("u.csv").sentence);
    // The byte C3 opens a two-byte UTF-8 character and "(" cannot complete it, so the text is
    // invalid. The row number in the message counts the header as row 1.
    auto damaged = dir.write("d.csv", "Title,Authors\nok,1\nbad\xC3(,x\n");
    EXPECT_EQ(parse_source_file_mapped(damaged, ColumnMapping{}).error().sentence,
              "d.csv: row 3 is damaged. Re-export the file and try again.");
    EXPECT_EQ(parse_source_file_mapped(dir.path() / "none.csv", ColumnMapping{}).error().sentence,
              "A selected file could not be opened. Choose the files again.");
    // A folder gets the same message as a file that does not exist.
    EXPECT_EQ(parse_source_file_mapped(dir.path(), ColumnMapping{}).error().sentence,
              "A selected file could not be opened. Choose the files again.");
}

TEST(Dedup, KeysAndReasons) {
    TITLE_MATCHING = 1;
    // Each check also remembers the record it is given, so the calls below build on each other and
    // cannot be reordered.
    Deduper d;
    // Stored under its DOI alone, which is why the same title and year without a DOI is still new
    // two calls later.
    EXPECT_EQ(d.check("A", "10.1000/ABC", 2020), std::nullopt);
    EXPECT_EQ(d.check("B", "https://doi.org/10.1000/abc", 2021), kSameDoi);
    // A DOI record never duplicates a DOI-less one, even with the same title and year.
    EXPECT_EQ(d.check("A", "", 2020), std::nullopt);
    EXPECT_EQ(d.check("A", "   ", 2020), kSameTitleAndYear);
    EXPECT_EQ(d.check("The Effect of X & Y", "", 2020), std::nullopt);
    EXPECT_EQ(d.check("Effect of X and Y", "", 2020), kSameTitleAndYear);
    EXPECT_EQ(d.check("No year", "", std::nullopt), std::nullopt);
    EXPECT_EQ(d.check("No year", "", std::nullopt), kSameTitleAndYear);
    EXPECT_EQ(d.check("No year", "", 0), kSameTitleAndYear);  // both keys end in ":0"

    TITLE_MATCHING = 0;
    // A new Deduper is needed because the first one holds keys made at level 1. At level 0 the
    // leading "The" and the "&" stay significant, so the pair that matched above is now two
    // records.
    Deduper exact;
    EXPECT_EQ(exact.check("The Effect of X & Y", "", 2020), std::nullopt);
    EXPECT_EQ(exact.check("Effect of X and Y", "", 2020), std::nullopt);
    // No scope object restores the level here. The EXPECT checks above do not leave the test when
    // they fail, so this line is still reached then.
    TITLE_MATCHING = 1;
}
