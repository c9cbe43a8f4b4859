/*
 * Drives the RIS and BibTeX exports through the command table and checks the files they write,
 * against exact text for small projects and by reading them back for larger ones. For the larger
 * ones, citations_of turns a project's database into plain Citation values, which are the expected
 * side. The actual side is either citations_of run on a project imported from the exported file,
 * or JSON printed by a Python script that parses that file. Records are matched by position, so an
 * export has to keep the papers in storage order for these comparisons to hold.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "commands/project/citation_fields.h"
#include "commands/project/exports.h"
#include "core/text.h"
#include "host/command_table.h"
#include "sources/source.h"
#include "sources/tex_text.h"
#include "support/project_fixture.h"
#include "support/scoped_state.h"

namespace {

Reply call(const std::string& name, const Json& args) { return command_table().dispatch(name, args); }

// Arguments shared by the citation exports here, with includeOriginal switched on. A null rule
// leaves the screeningRuleId key out altogether instead of sending a JSON null, so the command
// sees a request without a screening run.
Json export_args(const std::filesystem::path& project, const std::filesystem::path& destination, bool rankings,
                 const Json& rule) {
    Json args = {{"projectPath", project.string()}, {"destinationPath", destination.string()},
                 {"includeRankings", rankings}, {"includeOriginal", true}};
    if (!rule.is_null()) args["screeningRuleId"] = rule;
    return args;
}

// White space (Unicode's) folded to single spaces and trimmed, as BibTeX
// reads values and as the Python readers below compare them.
std::string folded(std::string_view text) {
    std::string out;
    bool space = false;
    for (size_t pos = 0; pos < text.size();) {
        const size_t start = pos;
        // next_code_point moves pos past the character it reads, so start to pos spans the bytes
        // of one whole character. Testing single bytes would miss white space that UTF-8 encodes
        // in several bytes, such as the no-break space.
        if (is_unicode_whitespace(next_code_point(text, pos))) {
            // A space is noted here and written when the next visible character arrives, which
            // drops trailing white space. While out is still empty nothing is noted, which drops
            // leading white space. Thus "  a \n b " becomes "a b".
            space = !out.empty();
            continue;
        }
        if (space) out.push_back(' ');
        space = false;
        out.append(text.substr(start, pos - start));
    }
    return out;
}

// What the citation formats carry of one paper, as plain values.
struct Citation {
    std::string title;
    std::vector<std::string> authors;
    std::string year, journal, doi, issn, abstract;
    std::vector<std::string> keywords;

    bool operator==(const Citation&) const = default;
    // The order of this array is a contract: kNames in expect_same and the lists printed by both
    // Python scripts use the same eight positions. A field added or moved here has to be added or
    // moved in those places too.
    Json to_json() const {
        return Json::array({title, authors, year, journal, doi, issn, abstract, keywords});
    }
};

// With drop_decisions, parts that start with "Vantrel: " are left out. An export with a screening
// run adds such a keyword, for example "Vantrel: included", and after an import it would count as
// a keyword the source paper did not have.
std::vector<std::string> folded_list(const std::vector<std::string_view>& parts, bool drop_decisions = false) {
    std::vector<std::string> out;
    for (std::string_view part : parts) {
        if (drop_decisions && part.starts_with("Vantrel: ")) continue;
        out.push_back(folded(part));
    }
    return out;
}

// The project's papers in storage order, read as the citation exports read them.
std::vector<Citation> citations_of(const std::filesystem::path& project) {
    auto database = Database::open(project / "dataset.db");
    EXPECT_TRUE(database);
    // The citation fields draw on each paper's original source record as well as its columns,
    // hence the request for source fields.
    auto rows = DatasetRows::start(*database, DatasetChoices{.source_fields = true});
    EXPECT_TRUE(rows);
    std::vector<Citation> out;
    while (true) {
        auto row = rows->next();
        EXPECT_TRUE(row);
        // Two ways out of the loop: a row that failed to read, which the line above has already
        // recorded as a test failure, and an empty row, which marks the normal end.
        if (!row || !*row) break;
        const DatasetRow& r = **row;
        const CitationFields fields = citation_fields(r);
        // Each value is turned into a string of its own, so a Citation stays valid after the next
        // row is read. A missing year becomes an empty string, the same value the Python readers
        // give for an absent field.
        out.push_back({folded(r.title), folded_list(fields.authors), r.year ? std::to_string(*r.year) : "",
                       folded(r.journal), std::string(bare_doi(r.doi)), folded(r.issn), folded(fields.abstract),
                       folded_list(fields.keywords, true)});
    }
    return out;
}

// Field by field, so that a difference names its field and record.
void expect_same(const Json& got, const Json& want, size_t record) {
    static const std::array<const char*, 8> kNames = {"title", "authors", "year", "journal", "DOI", "ISSN", "abstract", "keywords"};
    // An ASSERT in a helper returns from the helper and not from the test that called it, so the
    // caller's loop goes on to the next record.
    ASSERT_EQ(got.size(), kNames.size()) << record;
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (got[i] == want[i]) continue;
        std::string a = dump_json(got[i]), b = dump_json(want[i]);
        // The form of mismatch with four iterators stops at the end of the shorter text, so at is
        // within both strings and both substr calls below are valid.
        size_t at = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
        // Starts the excerpt up to 40 bytes before the difference. A difference at byte 120 shows
        // bytes 80 to 179, and one at byte 10 shows the text from its beginning.
        at = at > 40 ? at - 40 : 0;
        ADD_FAILURE() << "record " << record << ", " << kNames[i] << " differs at\n  " << a.substr(at, 100) << "\n  "
                      << b.substr(at, 100);
    }
}

// Runs the script with one argument and returns what it prints on standard output. Error output is
// not captured by the pipe, so a Python traceback goes to the test's own error stream. A nonzero
// exit status is recorded as a failure.
std::string run_python(const TempDir& dir, const std::string& script, const std::filesystem::path& argument) {
    auto script_file = dir.write("read.py", script);
    // The single quotes keep the shell from splitting or expanding the paths, which works as long
    // as neither path contains a single quote itself.
    std::string command = "/usr/bin/python3 '" + script_file.string() + "' '" + argument.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string output;
    char buffer[65536];
    // Reads until the script closes its output, before pclose waits for it to end. Waiting first
    // could hang, since a script with more output than the pipe holds would block on writing.
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    EXPECT_EQ(pipe ? pclose(pipe) : -1, 0) << output;
    return output;
}

// A project made from real exports of four kinds, with a screening run that
// includes every other paper.
std::filesystem::path real_project(const TempDir& dir) {
    auto project = dir.path() / "Real.vantrel";
    Json sources = Json::array();
    for (const char* name : {"bibliometrix__scopus_sample.csv", "wosfile__wos_plaintext.txt", "slrqqanalysis__articles35.bib",
                             "Umbrella-Review__scopus.csv", "jabref__complex.bib", "synthesisr__Scopus_bib_example.bib"}) {
        sources.push_back(sample_path(name).string());
    }
    Reply committed = call("commit_import_many", {{"sourcePaths", sources}, {"projectPath", project.string()}});
    EXPECT_EQ(committed.kind, Reply::Kind::ok) << committed.message;
    // Has to follow the import, because the decisions are selected from the papers it stored. Odd
    // rowids are included and even ones excluded, so each paper has a decision. The id 'run' is
    // what the tests pass as their screening rule.
    run_sql(project, "INSERT INTO screening_rules VALUES ('run', 'Run', '{}', 'm', '2026-01-01T00:00:00+00:00', 0, 0);"
                     "INSERT INTO paper_screening SELECT id, 'run', CASE WHEN rowid % 2 THEN 'included' ELSE 'excluded' END, "
                     "'ABDC A meets the rule', 'ABDC', 'A', 'ISSN', '2026-01-01T00:00:00+00:00' FROM papers");
    return project;
}

}  // namespace

// Values that TeX would read as something else come back from the project's
// own BibTeX reader as they were written.
TEST(CitationExports, BibtexTextReadsBackUnchanged) {
    // Each text holds something TeX gives a meaning of its own: special characters, paired braces,
    // runs of hyphens and quotes that form ligatures, or a literal command. The accented and East
    // Asian text checks that characters beyond ASCII pass through as well.
    const std::vector<std::string> texts = {
        "Plain title",
        "R&D costs 50% of $5 for #1 in a_b",
        "Sets {a, b} and {c}",
        "En--dash, em---dash and ``quoted'' text",
        "Ünïcödé — “curly” ﬁ 東京",
        "Quote \" and at @ sign",
        "Caret ^ stays",
        "Markup read from BibTeX: \\textit{Procolophon} at 50% & more",
    };
    for (const auto& text : texts) {
        // The function appends to the string it is given, so each text starts with a fresh one.
        std::string escaped;
        append_bibtex_text(escaped, text);
        EXPECT_EQ(bibtex_value_text(escaped), text) << escaped;
    }
    // Line breaks fold; unpaired braces cannot be escaped in a braced value
    // and are written as commands, so that the value still ends where it should.
    std::string escaped;
    // The carriage return and the line feed each become a space, which gives the two spaces after
    // "Line". The first closing brace has no partner; the pair after it is written as commands as
    // well.
    append_bibtex_text(escaped, "Line\r\nbreak } and { again }");
    EXPECT_EQ(escaped, "Line  break \\textbraceright{} and \\textbraceleft{} again \\textbraceright{}");
}

// One paper with every value, its twin, and one with nothing but a title.
TEST(CitationExports, SmallProjectAsRisAndBibtex) {
    ScopedTitleMatching standard(1);
    TempDir dir;
    auto project = make_project(dir);
    // Volume, issue, pages, abstract and keywords reach the exports through this JSON, since the
    // values passed to add_paper cover the other fields. The outer single quotes belong to the SQL
    // literal, and \n stays a JSON escape, so the stored abstract has a line break that RIS must
    // write as a space.
    const std::string original = R"('{"Abstract":"Line one\nline two","Author Keywords":"alpha; beta","Volume":"12","Issue":"3","Page start":"45","Page end":"67","Document Type":"Article"}')";
    const auto first = add_paper(project, "'The plain title', 'Doe J.; Roe B.', 2020, 'Decision Analysis', '10.1/a', '15458490', 14", original);
    // The twin shares authors, year and title with the first paper, which makes their BibTeX keys
    // collide, and differs in DOI and citation count.
    add_paper(project, "'The plain title', 'Doe J.; Roe B.', 2020, 'Decision Analysis', '10.1/b', '15458490', 2", original);
    add_paper(project, "'Bare', NULL, NULL, NULL, NULL, NULL, NULL");
    run_sql(project, "INSERT INTO screening_rules VALUES ('run-1', 'Run', '{}', 'manifest', '2026-01-01T00:00:00+00:00', 1, 0);"
                     "INSERT INTO paper_screening VALUES ('" + first + "', 'run-1', 'included', 'ABDC A meets the rule', "
                     "'ABDC', 'A', 'ISSN', '2026-01-01T00:00:00+00:00')");

    Json ris_args = export_args(project, dir.path() / "out.ris", true, "run-1");
    ris_args["includeSourceFile"] = true;
    Reply ris = call("export_dataset_ris", ris_args);
    ASSERT_EQ(ris.kind, Reply::Kind::ok) << ris.message;
    EXPECT_EQ(ris.value["recordCount"], 3);
    const std::string ris_text = read_bytes(dir.path() / "out.ris");
    // Cutting at the first "ER  - " isolates the first record. The text pins the order of the
    // tags, the CRLF line ends, one AU or KW line for each author or keyword, and the decision
    // written both as a keyword and as notes.
    EXPECT_EQ(ris_text.substr(0, ris_text.find("ER  - ")),
              "TY  - JOUR\r\nTI  - The plain title\r\nAU  - Doe J.\r\nAU  - Roe B.\r\nPY  - 2020\r\n"
              "T2  - Decision Analysis\r\nVL  - 12\r\nIS  - 3\r\nSP  - 45\r\nEP  - 67\r\nSN  - 15458490\r\n"
              "DO  - 10.1/a\r\nAB  - Line one line two\r\nKW  - alpha\r\nKW  - beta\r\nKW  - Vantrel: included\r\n"
              "N1  - Cited by: 14\r\nN1  - ABDC 2025: A\r\nN1  - ABS/AJG 2024: 1\r\nN1  - SJR quartile: Q2\r\n"
              "N1  - SJR 2024: 0.564\r\nN1  - Publisher: INFORMS Institute for Operations Research and the Management Sciences\r\n"
              "N1  - Ranking matched by: ISSN\r\nN1  - Screening decision: included\r\nN1  - Qualifying list: ABDC\r\n"
              "N1  - Qualifying grade: A\r\nN1  - Screening reason: ABDC A meets the rule\r\n"
              "N1  - Source file: one.csv\r\n");
    // A paper with a bare title becomes GEN instead of JOUR, and its missing values leave no empty
    // tags behind.
    EXPECT_TRUE(ris_text.ends_with("TY  - GEN\r\nTI  - Bare\r\nN1  - Source file: one.csv\r\nER  - \r\n\r\n")) << ris_text;

    // Keys are unique within the file and the same at every export.
    std::string bibtex_text;
    for (const char* name : {"one.bib", "two.bib"}) {
        Reply bibtex = call("export_dataset_bibtex", export_args(project, dir.path() / name, false, nullptr));
        ASSERT_EQ(bibtex.kind, Reply::Kind::ok) << bibtex.message;
        const std::string text = read_bytes(dir.path() / name);
        // On the first round there is no earlier text to compare with; the second round checks
        // that a repeated export gives identical bytes.
        if (!bibtex_text.empty()) EXPECT_EQ(text, bibtex_text);
        bibtex_text = text;
    }
    // The key joins author, year and a title word, passing over "The". The search ends at the DOI
    // line, so the fields after it are not pinned here.
    EXPECT_NE(bibtex_text.find("@article{doe2020plain,\n  title = {The plain title},\n  author = {Doe J. and Roe B.},\n"
                               "  year = {2020},\n  journal = {Decision Analysis},\n  volume = {12},\n  number = {3},\n"
                               "  pages = {45--67},\n  doi = {10.1/a},\n"),
              std::string::npos) << bibtex_text;
    // The twin would also be doe2020plain, so it gets the suffix "a".
    EXPECT_NE(bibtex_text.find("@article{doe2020plaina,"), std::string::npos);
    // Without an author the key starts with "paper", and without a year that part is simply
    // absent. The last field has no comma after it.
    EXPECT_NE(bibtex_text.find("@misc{paperbare,\n  title = {Bare}\n}"), std::string::npos);
    EXPECT_EQ(bibtex_text.find("note"), std::string::npos) << "no rankings or decisions were asked for";

    Json with_file = export_args(project, dir.path() / "file.bib", false, nullptr);
    with_file["includeSourceFile"] = true;
    ASSERT_EQ(call("export_dataset_bibtex", with_file).kind, Reply::Kind::ok);
    // The source file name appears as a note once it is asked for, and the title line gains the
    // comma that separates the two fields.
    EXPECT_NE(read_bytes(dir.path() / "file.bib").find("@misc{paperbare,\n  title = {Bare},\n  note = {Source file: one.csv}\n}"),
              std::string::npos);
}

// The document type travels in RIS "M3" and BibTeX "type", and a no-break
// space in a title comes back as itself.
TEST(CitationExports, DocumentTypeAndUnicodeSpacesSurviveARoundTrip) {
    ScopedTitleMatching standard(1);
    TempDir dir;
    auto project = make_project(dir);
    const std::vector<std::pair<std::string, std::string>> papers = {
        {"Snag use by\u00a0foraging woodpeckers", "Review"},
        {"A thesis\u2009on fire", "Article; Early Access"},
        {"Proceedings of a meeting", "Conference Paper"},
    };
    for (const auto& [title, type] : papers) {
        const std::string id = add_paper(project, "'" + title + "', 'Doe J.', 2020, 'Decision Analysis', NULL, NULL, NULL");
        // The document type is set afterwards, since the values given to add_paper end at the
        // citation count.
        run_sql(project, "UPDATE papers SET document_type = '" + type + "' WHERE id = '" + id + "'");
    }
    for (const char* command : {"export_dataset_ris", "export_dataset_bibtex"}) {
        SCOPED_TRACE(command);
        const auto file = dir.path() / (std::string(command) + (std::string(command).ends_with("ris") ? ".ris" : ".bib"));
        Reply exported = call(command, export_args(project, file, false, nullptr));
        ASSERT_EQ(exported.kind, Reply::Kind::ok) << exported.message;
        // Each format is imported into a project of its own, so the second import cannot meet
        // papers from the first.
        const auto again = dir.path() / (file.filename().string() + ".vantrel");
        Reply imported = call("commit_import_many", {{"sourcePaths", {file.string()}}, {"projectPath", again.string()}});
        ASSERT_EQ(imported.kind, Reply::Kind::ok) << imported.message;
        // Ordering by source row gives the order in the exported file, which lets row i be
        // compared with papers[i]. The titles are compared without folding, since folding would
        // hide a lost no-break space.
        const auto rows = query_rows(again, "SELECT title, document_type FROM papers ORDER BY source_row");
        ASSERT_EQ(rows.size(), papers.size());
        for (size_t i = 0; i < papers.size(); ++i) {
            EXPECT_EQ(rows[i][0], papers[i].first);
            EXPECT_EQ(rows[i][1], papers[i].second);
        }
    }
}

// BibTeX or RIS out and in again gives the same papers, record by record.
TEST(CitationExports, RealSamplesSurviveExportAndImport) {
    ScopedTitleMatching standard(1);
    TempDir dir;
    auto project = real_project(dir);
    const auto before = citations_of(project);
    // Guards against a hollow pass: a project with few or no papers would survive the round trip
    // whatever the export did.
    EXPECT_GT(before.size(), 140u);
    for (const auto& [command, file] : {std::pair{"export_dataset_bibtex", "papers.bib"}, std::pair{"export_dataset_ris", "papers.ris"}}) {
        SCOPED_TRACE(command);
        auto exported_file = dir.path() / file;
        // Rankings and decisions are switched on so that the notes and keywords they add are shown
        // not to leak into the papers' own fields after an import.
        Reply exported = call(command, export_args(project, exported_file, true, "run"));
        ASSERT_EQ(exported.kind, Reply::Kind::ok) << exported.message;

        auto again = dir.path() / (std::string(file) + ".vantrel");
        Reply imported = call("commit_import_many", {{"sourcePaths", {exported_file.string()}}, {"projectPath", again.string()}});
        ASSERT_EQ(imported.kind, Reply::Kind::ok) << imported.message;
        const auto after = citations_of(again);
        // Comparing by position makes sense when the counts agree; a record lost, split or set
        // aside on the way would shift the ones after it.
        ASSERT_EQ(after.size(), before.size());
        size_t with_abstract = 0;
        for (size_t i = 0; i < before.size(); ++i) {
            expect_same(after[i].to_json(), before[i].to_json(), i);
            // Counts papers that have both an abstract and keywords, adding 0 or 1 for each.
            // Without this floor, empty fields matching empty fields could pass for a faithful
            // copy.
            with_abstract += !before[i].abstract.empty() && !before[i].keywords.empty();
        }
        EXPECT_GT(with_abstract, 80u);
    }
}

// Readers that share no code with the project read the same values: Python's
// bibtexparser, and a RIS reader of a few lines.
TEST(CitationExports, IndependentReadersReadTheSameValues) {
    ScopedTitleMatching standard(1);
    TempDir dir;
    auto project = real_project(dir);
    std::vector<Json> expected;
    // Taken from the database before exporting, so the expected values do not depend on the
    // writers under test.
    for (const auto& citation : citations_of(project)) expected.push_back(citation.to_json());

    auto bib = dir.path() / "papers.bib";
    Reply bibtex = call("export_dataset_bibtex", export_args(project, bib, true, "run"));
    ASSERT_EQ(bibtex.kind, Reply::Kind::ok) << bibtex.message;
    // Lists are split before their parts are unescaped. For "-{}-" the reader steps on by one
    // character less than the match, so the last hyphen can open the next one: "-{}-{}-" yields
    // "---". Nonstandard entry types are kept, as dropping them would lose records. The script
    // must not contain a closing parenthesis directly followed by a double quote, which would end
    // this raw string.
    const std::string bibtex_reader = R"(
import json, re, sys
import bibtexparser
from bibtexparser.bparser import BibTexParser
parser = BibTexParser(common_strings=False)
parser.ignore_nonstandard_types = False
with open(sys.argv[1], encoding='utf-8') as f:
    entries = bibtexparser.load(f, parser).entries
# The file is UTF-8; only TeX's special characters come escaped.
ESCAPES = [(r'\textbackslash{}', '\\'), (r'\textasciitilde{}', '~'), (r'\textbraceleft{}', '{'),
           (r'\textbraceright{}', '}'), (r'\{', '{'), (r'\}', '}'), (r'\&', '&'), (r'\%', '%'), (r'\$', '$'),
           (r'\#', '#'), (r'\_', '_'), ('-{}-', '-'), ('`{}`', '`'), ("'{}'", "'")]
def unescape(text):
    out, i = [], 0
    while i < len(text):
        for escaped, plain in ESCAPES:
            if text.startswith(escaped, i):
                out.append(plain)
                i += len(escaped) - (1 if escaped[0] in "-`'" else 0)
                break
        else:
            out.append(text[i])
            i += 1
    return ''.join(out)
def fold(text):
    return ' '.join(unescape(text).split())
def items(text, separator):
    return [fold(part) for part in text.split(separator) if part.strip()]
out = []
for e in entries:
    keywords = [k for k in items(e.get('keywords', ''), ';') if not k.startswith('Vantrel: ')]
    out.append([fold(e.get('title', '')), items(e.get('author', ''), ' and '), e.get('year', ''),
                fold(e.get('journal', e.get('booktitle', ''))), e.get('doi', ''), e.get('issn', ''),
                fold(e.get('abstract', '')), keywords])
print(json.dumps({'keys': len({e['ID'] for e in entries}), 'records': out}))
)";
    auto from_bibtex = parse_json(run_python(dir, bibtex_reader, bib));
    ASSERT_TRUE(from_bibtex);
    // The script counts distinct entry IDs, so two entries sharing a key would make this number
    // smaller than the number of papers.
    EXPECT_EQ((*from_bibtex)["keys"], expected.size()) << "every key is unique";
    const Json& bib_records = (*from_bibtex)["records"];
    ASSERT_EQ(bib_records.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) expect_same(bib_records[i], expected[i], i);

    auto ris = dir.path() / "papers.ris";
    Reply ris_reply = call("export_dataset_ris", export_args(project, ris, true, "run"));
    ASSERT_EQ(ris_reply.kind, Reply::Kind::ok) << ris_reply.message;
    // newline='' stops Python from turning CRLF into a bare line feed; otherwise the split on CRLF
    // would find nothing. A tag is the first two characters and the value starts at the seventh,
    // so "TI  - Bare" gives TI and Bare. Notes are collected but not printed, and decision
    // keywords are dropped as in folded_list.
    const std::string ris_reader = R"(
import json, sys
records, record = [], None
for line in open(sys.argv[1], encoding='utf-8', newline='').read().split('\r\n'):
    tag, value = line[:2], line[6:]
    if tag == 'TY':
        record = {}
    elif tag == 'ER':
        records.append(record)
    elif record is not None and line[2:6] == '  - ':
        record.setdefault(tag, []).append(value)
def fold(text):
    return ' '.join(text.split())
def one(record, tag):
    return fold(record.get(tag, [''])[0])
def every(record, tag):
    return [fold(value) for value in record.get(tag, []) if not value.startswith('Vantrel: ')]
print(json.dumps([[one(r, 'TI'), every(r, 'AU'), one(r, 'PY'), one(r, 'T2'), one(r, 'DO'), one(r, 'SN'), one(r, 'AB'),
                   every(r, 'KW')] for r in records]))
)";
    auto from_ris = parse_json(run_python(dir, ris_reader, ris));
    ASSERT_TRUE(from_ris);
    ASSERT_EQ(from_ris->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) expect_same((*from_ris)[i], expected[i], i);
}
