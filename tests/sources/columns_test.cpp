/*
 * Checks how header names are turned into paper fields, by automatic recognition or by the columns
 * a user names, and which format label the headers earn. The first tests hand header lists
 * straight to field_index and FieldMap; the later ones pass file paths to inspect_headers,
 * directly or through the command dispatcher. ColumnMapping slots are set by number, so the tests
 * rely on their order: 0 is the title, 3 the journal and 7 the document type.
 */
#include <gtest/gtest.h>

#include <set>

#include "host/command_table.h"
#include "sources/columns.h"
#include "support/temp_dir.h"

using Headers = std::vector<std::string>;

TEST(Columns, FieldIndexTrimsAndLowersAsciiOnly) {
    EXPECT_EQ(field_index({" Title "}, {"title"}), 0u);
    // The result is a position among the headers, here 1 for the second column. The whole name has
    // to match, so "Title of paper" below finds nothing.
    EXPECT_EQ(field_index({"x", "TITLE"}, {"title"}), 1u);
    EXPECT_EQ(field_index({"Title of paper"}, {"title"}), std::nullopt);
    EXPECT_EQ(field_index({"\xEF\xBB\xBFTitle"}, {"title"}), std::nullopt);  // a byte-order mark is not white space
    // The leftmost matching column wins, whichever alias it matches.
    auto map = FieldMap::from_headers({"Authors", "Author full names", "Title"});
    EXPECT_EQ(map[ImportField::authors], 0u);
    auto wos = FieldMap::from_headers({"PT", "AU", "AF", "TI", "SO", "TC", "Z9"});
    EXPECT_EQ(wos[ImportField::authors], 1u);
    // TC at position 5 is taken before Z9 at position 6, by the same leftmost rule that puts AU
    // before AF.
    EXPECT_EQ(wos[ImportField::citations], 5u);
    EXPECT_EQ(wos[ImportField::document_type], 0u);  // PT, as no other column names the type
    EXPECT_EQ(wos.mapped_field_count(), 4u);  // title, authors, journal, citations
    // A table with both takes DT ("Article") over PT (the one-letter "J").
    EXPECT_EQ(FieldMap::from_headers({"PT", "AU", "TI", "DT"})[ImportField::document_type], 3u);
}

TEST(Columns, MappingNamesAnyHeaderWithoutFallback) {
    const Headers headers{"Title", "Year", "Source Title", "SOURC\u00C9 TITLE", "Authors"};
    // A title and a year are not enough to be recognised. The next block names the same Year
    // column as the journal, and that makes the pair sufficient.
    EXPECT_FALSE(FieldMap::from_headers({"Title", "Year"}).recognized());

    ColumnMapping title_and_year_as_journal;
    title_and_year_as_journal.names[0] = "Title";
    title_and_year_as_journal.names[3] = "Year";
    EXPECT_TRUE(FieldMap::from_mapping({"Title", "Year"}, title_and_year_as_journal).recognized());

    ColumnMapping title_only;
    // Names given by the user are trimmed and lowered like headers, so " title " finds "Title".
    title_only.names[0] = " title ";
    auto map = field_map_for(headers, title_only);
    EXPECT_EQ(map[ImportField::title], 0u);
    EXPECT_EQ(map[ImportField::authors], std::nullopt);  // no automatic fallback
    EXPECT_FALSE(map.recognized());

    ColumnMapping journals;
    journals.names[3] = "source title";
    EXPECT_EQ(FieldMap::from_mapping(headers, journals)[ImportField::journal], 2u);
    // Lowering touches ASCII letters alone, so this small accented letter does not match the
    // capital one in the fourth header and the journal stays unmapped.
    journals.names[3] = "Sourc\u00E9 Title";
    EXPECT_EQ(FieldMap::from_mapping(headers, journals)[ImportField::journal], std::nullopt);

    // A mapping that names nothing leaves the choice to automatic recognition, which finds title,
    // authors and journal in these headers.
    EXPECT_TRUE(field_map_for(headers, ColumnMapping{}).recognized());

    // A name kept from a header that still held its byte-order mark names the same column.
    ColumnMapping marked;
    // The mark is dropped from the user's name before matching, although field_index does not
    // ignore one in a header.
    marked.names[0] = "\xEF\xBB\xBFTitle";
    EXPECT_EQ(FieldMap::from_mapping(headers, marked)[ImportField::title], 0u);
}

TEST(Columns, DocumentTypeAndLanguageNotNamedComeFromRecognition) {
    const Headers headers{"Paper", "Document Type", "Language", "Kind"};
    struct Case { const char* name; bool named; std::optional<size_t> position; };
    // The flag separates a name that was never given from one deliberately left empty. Both have
    // the text "", yet the first falls back to position 1 and the second maps to nothing.
    for (const auto& [name, named, position] : {Case{"", false, 1u},         // not named: recognised
                                                Case{"", true, std::nullopt},  // named empty: not mapped
                                                Case{"Kind", true, 3u}}) {     // named: the user's column
        ColumnMapping mapping;
        mapping.names[0] = "Paper";
        mapping.names[7] = name;
        mapping.named[7] = named;
        auto map = FieldMap::from_mapping(headers, mapping);
        EXPECT_EQ(map[ImportField::document_type], position) << name << named;
        // The language slot is not touched in any of the three cases, so recognition finds it at
        // position 2 whatever happens to the document type.
        EXPECT_EQ(map[ImportField::language], 2u);
    }
}

TEST(Columns, FormatLabels) {
    struct Case { Headers headers; bool tab; const char* label; };
    // Telling headers decide before the delimiter does: "Times Cited" gives the Web of Science CSV
    // label even with tabs. For plain headers such as Title and Authors the tab flag alone chooses
    // between the last two labels.
    for (const auto& [headers, tab, label] : {Case{{"TI", "SO"}, true, "Web of Science TXT"},
                                              Case{{"Cited by", "Source title"}, false, "Scopus CSV"},
                                              Case{{"Cited by", "Source"}, false, "Scopus CSV"},
                                              Case{{"Article Title"}, false, "Web of Science CSV"},
                                              Case{{"Times Cited"}, true, "Web of Science CSV"},
                                              Case{{"Title", "Authors"}, false, "CSV"},
                                              Case{{"Title", "Authors"}, true, "Tab-delimited text"}}) {
        EXPECT_EQ(FieldMap::detect_format(headers, tab), label);
    }
}

TEST(Columns, InspectHeadersThroughTheDispatcher) {
    TempDir dir;
    auto csv = dir.write("plain.csv", "Title,Year\nA paper,2020\n");
    auto tsv = dir.write("wos.txt", "PT\tAU\tTI\tSO\nJ\tSmith\tX\tJ Y\n");
    // absent.bib is never written. The reply is still expected to be ok and to call it BibTeX,
    // while a missing .csv further down is a failure.
    Json args = {{"paths", {csv.string(), tsv.string(), (dir.path() / "absent.bib").string()}}};
    Reply reply = command_table().dispatch("inspect_headers", args);
    ASSERT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
    // The exact text is compared, so a renamed or reordered key fails here. Fields without a
    // column appear as empty strings and are not left out.
    EXPECT_EQ(dump_json(reply.value[0]),
              R"({"fileName":"plain.csv","sourceFormat":"CSV","headers":["Title","Year"],"sample":["A paper","2020"],)"
              R"("detected":{"title":"Title","authors":"","year":"Year","journal":"","citations":"","doi":"","issn":"",)"
              R"("abstract":"","keywords":""},)"
              R"("recognized":false})");
    EXPECT_EQ(reply.value[1]["sourceFormat"], "Web of Science TXT");
    EXPECT_EQ(reply.value[1]["detected"]["authors"], "AU");
    EXPECT_EQ(reply.value[1]["recognized"], true);
    EXPECT_EQ(reply.value[2]["sourceFormat"], "BibTeX");

    // A byte-order mark is no part of the first header, so a current Scopus export is recognised.
    auto scopus = dir.write("scopus.csv", "\xEF\xBB\xBF\"Authors\",\"Title\",\"Source title\"\nA,T,J\n");
    auto marked = inspect_headers({scopus.string()});
    ASSERT_TRUE(marked);
    EXPECT_EQ((*marked)[0].headers, (Headers{"Authors", "Title", "Source title"}));
    // Slot 1 holds the authors. The name comes back without the mark or the quotes, so it can be
    // matched again as it stands.
    EXPECT_EQ((*marked)[0].detected.headers[1], "Authors");

    Reply missing = command_table().dispatch("inspect_headers", {{"paths", {(dir.path() / "gone.csv").string()}}});
    EXPECT_EQ(missing.kind, Reply::Kind::failure);
    // The message gives the file name without its folder.
    EXPECT_EQ(missing.message, "gone.csv could not be read.");
    EXPECT_EQ(unrecognized_columns("x.csv").sentence,
              "x.csv: Vantrel could not tell which columns hold the title, authors or journal. Use \u201CMatch columns\u201D "
              "to point them out \u2014 any spreadsheet can be imported once its columns are named.");
}

// Every real export answers a format label; the deliberately broken ones a proper sentence.
TEST(Columns, InspectHeadersOnEveryRealSample) {
    for (const auto& entry : std::filesystem::directory_iterator(VANTREL_SAMPLES_DIR)) {
        std::string name = entry.path().filename().string();
        if (name == "SOURCES.md") continue;
        auto result = inspect_headers({entry.path().string()});
        ASSERT_TRUE(result) << name << ": " << result.error().sentence;
        static const std::set<std::string> labels = {"Excel workbook", "Web of Science plain text", "BibTeX",
                                                     "Web of Science TXT", "Scopus CSV", "Web of Science CSV",
                                                     "Tab-delimited text", "CSV", "RIS", "PubMed MEDLINE text"};
        // A new format label has to be added to the set above, or the first sample that carries it
        // fails here.
        EXPECT_TRUE(labels.contains((*result)[0].source_format)) << name;
    }
    struct Case { const char* name; const char* label; };
    // The loop above accepts any known label, so a Scopus file called plain "CSV" would pass it.
    // These pairs fix the exact label for chosen samples, including the same kind of tab-delimited
    // export in UTF-8 and UTF-16.
    for (auto [name, label] : {Case{"bibliometrix__scopus_sample.csv", "Scopus CSV"},
                               Case{"metaknowledge__scopus_testing.csv", "Scopus CSV"},
                               Case{"wosfile__wos_tab_delimited_win_utf8.txt", "Web of Science TXT"},
                               Case{"wosfile__wos_tab_delimited_win_utf16.txt", "Web of Science TXT"},
                               Case{"wosfile__wos_plaintext.txt", "Web of Science plain text"},
                               Case{"coauthor_networks__savedrecs.csv", "Web of Science CSV"},
                               Case{"bibliometrix__lens_sample.csv", "CSV"},
                               Case{"synthesisr__eviatlas.tsv", "Tab-delimited text"},
                               Case{"synthesisr__Ovid_ris_example.ris", "RIS"},
                               Case{"synthesisr__PubMed_example.txt", "PubMed MEDLINE text"}}) {
        EXPECT_EQ((*inspect_headers({sample_path(name).string()}))[0].source_format, label) << name;
    }
}
