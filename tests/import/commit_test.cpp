/*
 * Drives an import from source files to a finished project folder and reads the result back
 * through SQL, the JSON files beside the database, and open_project. Some tests go through the
 * command table with JSON arguments, others call commit_files and open_project directly. Together
 * they hold the commit to one rule: the chosen path ends up with a complete project or stays as it
 * was. Failed, refused and killed commits are therefore followed by a look at what is left on
 * disk. Every test works in its own temporary folder, and tests that compare journals fix the
 * title matching level first.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "commands/import/commit.h"
#include "commands/import/inspect.h"
#include "commands/project/create.h"
#include "commands/project/open.h"
#include "commands/schema/migrations.h"
#include "core/digest.h"
#include "core/file_descriptor.h"
#include "core/progress.h"
#include "host/command_table.h"
#include "journals/matching.h"
#include "support/database_rows.h"
#include "support/kill_point_child.h"
#include "support/scoped_state.h"
#include "support/temp_dir.h"

namespace {

std::string read_text(const std::filesystem::path& path) {
    // Binary mode keeps the bytes exact, which the digests and the comparisons of damaged files
    // rely on. A file that can't be opened reads as empty text.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Rows of a query as text, for checking what the commit stored.
std::vector<std::vector<std::string>> query(const std::filesystem::path& db, const std::string& sql) {
    return database_rows(db, sql);
}

// Goes through the command table by name, so the JSON argument names and the shape of the reply
// are tested along with the work itself.
Reply call(const std::string& name, const Json& args) { return command_table().dispatch(name, args); }

constexpr const char* kNotADatabase = "This project's dataset.db is damaged or is not a Vantrel project database.";

}  // namespace

TEST(Commit, WritesImportsPapersAndTheLedger) {
    ScopedTitleMatching standard(1);
    TempDir dir;
    // Two rows have titles and are stored, the second without a year. The rows `,untitled,2020,,,`
    // and `,x,,,,` have no title and count as skipped, which gives recordCount 2 and
    // recordsSkipped 2.
    auto first = dir.write("first.csv",
                           "Title,Authors,Year,Source title,ISSN,DOI\n"
                           "Kept,A,2020,Management Science,1234-567x,https://doi.org/10.1/ABC\n"
                           "No year,B,,Other,,\n"
                           ",untitled,2020,,,\n,,,,,\n,x,,,,\n");  // a row of bare commas is no record
    auto second = dir.write("second.csv", "Title,Authors,DOI\nRepeat,C,10.1/abc\n");
    auto project = dir.path() / "Review.vantrel";

    Reply reply = call("commit_import_many", {{"sourcePaths", {first.string(), second.string()}}, {"projectPath", project.string()}});
    ASSERT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
    const Json& summary = reply.value;
    EXPECT_EQ(summary["projectName"], "Review");
    EXPECT_EQ(summary["projectPath"], project.string());
    EXPECT_EQ(summary["recordCount"], 2);
    EXPECT_EQ(summary["duplicatesSkipped"], 1);
    EXPECT_EQ(summary["recordsSkipped"], 2);
    EXPECT_EQ(summary["schemaVersion"], kLatestSchemaVersion);
    const std::string d1 = sha256_hex(read_text(first)), d2 = sha256_hex(read_text(second));
    // With two sources the summary carries a digest of their hex digests joined in the order
    // given, not a digest of the files' joined bytes. Swapping the sources would change it.
    EXPECT_EQ(summary["sourceSha256"], sha256_hex(d1 + d2));

    auto db = project / "dataset.db";
    // Counts are kept per source file and add up to the summary: 2 and 0 papers, 0 and 1
    // duplicates, 2 and 0 skipped rows.
    EXPECT_EQ(query(db, "SELECT source_file_name, source_sha256, record_count, duplicates_skipped, records_skipped "
                        "FROM imports ORDER BY rowid"),
              (std::vector<std::vector<std::string>>{{"first.csv", d1, "2", "0", "2"}, {"second.csv", d2, "0", "1", "0"}}));
    // The columns of papers hold cleaned values, while original_record_json keeps what the file
    // said: 1234-567x is stored as 1234567X but stays as written in the JSON. A missing year is
    // NULL, whereas a missing DOI or ISSN is empty text; COALESCE makes that NULL visible.
    EXPECT_EQ(query(db, "SELECT title, doi, issn, COALESCE(publication_year, 'NULL'), t.original_record_json "
                        "FROM papers p JOIN paper_texts t ON t.paper_id = p.id ORDER BY p.rowid"),
              (std::vector<std::vector<std::string>>{
                  {"Kept", "10.1/abc", "1234567X", "2020",
                   R"({"Authors":"A","DOI":"https://doi.org/10.1/ABC","ISSN":"1234-567x","Source title":"Management Science","Title":"Kept","Year":"2020"})"},
                  {"No year", "", "", "NULL",
                   R"({"Authors":"B","DOI":"","ISSN":"","Source title":"Other","Title":"No year","Year":""})"}}));
    // Source rows count the header as row 1, so the only data row of second.csv is row 2.
    EXPECT_EQ(query(db, "SELECT d.source_row, d.doi, d.matched_on, i.source_file_name FROM import_duplicates d "
                        "JOIN imports i ON i.id = d.import_id"),
              (std::vector<std::vector<std::string>>{{"2", "10.1/abc", "Same DOI", "second.csv"}}));

    EXPECT_EQ(read_text(project / "settings.json"), "{\n  \"version\": 1\n}\n");
    auto metadata = parse_json(read_text(project / "metadata.json"));
    ASSERT_TRUE(metadata);
    EXPECT_EQ((*metadata)["sources"][1]["duplicatesSkipped"], 1);
    std::string meta_text = read_text(project / "metadata.json");
    // These 16 characters fix the two-space indent and createdAt as the first key. Unlike
    // settings.json, the metadata ends without a newline.
    EXPECT_EQ(meta_text.substr(0, 16), "{\n  \"createdAt\":");
    EXPECT_NE(meta_text.back(), '\n');
    for (const char* folder : {"cache", "exports", "logs"}) EXPECT_TRUE(std::filesystem::is_directory(project / folder));

    // Reopening gives the same counts, years and journals as the commit wrote.
    Reply opened = call("open_project", {{"projectPath", project.string()}});
    ASSERT_EQ(opened.kind, Reply::Kind::ok) << opened.message;
    const Json& dataset = opened.value["dataset"];
    // Two sources are shown as a count; a project made from one file shows that file's name
    // instead, as OpenProjectRebuildsTheOverview expects.
    EXPECT_EQ(dataset["fileName"], "2 merged source files");
    EXPECT_EQ(dataset["sourceFormat"], "Saved Vantrel project");
    EXPECT_EQ(dataset["totalRecords"], 2);
    // The paper without a year counts towards totalRecords but appears under no year, so the years
    // add up to 1 and not 2.
    EXPECT_EQ(dump_json(dataset["years"]), R"({"2020":1})");
    EXPECT_EQ(dataset["uniqueJournals"], 2);
    // A reopened project reports the greater of the stored digests in text order, not the joined
    // digest that the commit returned.
    EXPECT_EQ(opened.value["project"]["sourceSha256"], std::max(d1, d2));
    EXPECT_EQ(opened.value["project"]["projectId"], (*metadata)["projectId"]);
}

TEST(Commit, DestinationChecksInOrderAndNothingLeftOnFailure) {
    TempDir dir;
    auto good = dir.write("good.csv", "Title,Authors\nA,B\n");
    auto bad = dir.write("bad.csv", "Name\nx\n");
    auto existing = dir.write("taken.csv", "x");
    std::filesystem::create_directory(dir.path() / "Folder.vantrel");
    struct Case { std::vector<std::string> sources; std::filesystem::path project; std::string message; };
    // The order of the checks shows in the cases. taken.csv lacks the .vantrel extension as well,
    // yet the answer is that a project exists, so existence is checked before the extension. The
    // extension must be in lower case, and the parent folder is not created on demand. In the last
    // two cases a good source comes before the failing one, so the commit must also leave nothing
    // behind when only a later file fails.
    const std::vector<Case> cases = {
        {{}, dir.path() / "a.vantrel", "Choose at least one source file to import."},
        {{good.string()}, existing, "A project already exists at that location. Choose a new project name."},
        {{good.string()}, dir.path() / "Folder.vantrel", "A project already exists at that location. Choose a new project name."},
        {{good.string()}, dir.path() / "upper.VANTREL", "Vantrel projects must use the .vantrel extension."},
        {{good.string()}, dir.path() / "none", "Vantrel projects must use the .vantrel extension."},
        {{good.string()}, dir.path() / "missing" / "a.vantrel", "Choose a folder that exists."},
        {{good.string(), bad.string()}, dir.path() / "two.vantrel", unrecognized_columns("bad.csv").sentence},
        {{good.string(), (dir.path() / "gone.csv").string()}, dir.path() / "three.vantrel",
         "A selected file could not be opened. Choose the files again."},
    };
    for (const auto& c : cases) {
        auto result = commit_files(c.project.string(), c.sources, ColumnMapping{});
        ASSERT_FALSE(result) << c.project;
        EXPECT_EQ(result.error().sentence, c.message);
    }
    // Only the inputs remain: no project, no temporary folder.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) left.push_back(entry.path().filename());
    // Directory iteration has no fixed order. Sorting by bytes puts the capital F ahead of the
    // lower-case names.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Folder.vantrel", "bad.csv", "good.csv", "taken.csv"}));
}

// Where a rename cannot refuse to replace, the project folder moves in through a reserved
// empty folder: never over anything already at the chosen path, even an empty folder.
TEST(Commit, RenameThroughAReservedNameNeverReplaces) {
    TempDir dir;
    const auto built = [&](const std::string& name) {
        std::filesystem::create_directories(dir.path() / name / "cache");
        dir.write(name + "/dataset.db", "db");
        return dir.path() / name;
    };
    ASSERT_TRUE(rename_folder_into_reserved_name(built("a.creating"), dir.path() / "A.vantrel"));
    EXPECT_EQ(read_text(dir.path() / "A.vantrel" / "dataset.db"), "db");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.creating"));

    // The empty folder is the critical case: a plain POSIX rename replaces an empty directory
    // without an error, while a full one makes it fail.
    std::filesystem::create_directory(dir.path() / "Empty.vantrel");
    std::filesystem::create_directory(dir.path() / "Full.vantrel");
    dir.write("Full.vantrel/notes.txt", "mine");
    for (const char* taken : {"Empty.vantrel", "Full.vantrel", "A.vantrel"}) {
        auto moved = rename_folder_into_reserved_name(built("b.creating"), dir.path() / taken);
        ASSERT_FALSE(moved) << taken;
        EXPECT_EQ(moved.error().sentence, "The project could not be activated at the chosen location.");
        // A refusal must also leave the source folder whole, so the finished work is not lost
        // along with the move.
        EXPECT_TRUE(std::filesystem::exists(dir.path() / "b.creating" / "dataset.db")) << taken;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "Empty.vantrel"));
    EXPECT_EQ(read_text(dir.path() / "Full.vantrel" / "notes.txt"), "mine");
    EXPECT_EQ(read_text(dir.path() / "A.vantrel" / "dataset.db"), "db");
}

TEST(Commit, OpenProjectRefusesDamagedProjectsAndChangesNothing) {
    TempDir dir;
    auto source = dir.write("s.csv", "Title,Authors\nA,B\n");
    auto project = dir.path() / "p.vantrel";
    ASSERT_TRUE(commit_files(project.string(), {source.string()}, ColumnMapping{}));
    // A path that doesn't exist and a path to an ordinary file get the same sentence.
    EXPECT_EQ(open_project((dir.path() / "nothing.vantrel").string()).error().sentence,
              "Choose a Vantrel project folder ending in .vantrel.");
    EXPECT_EQ(open_project(source.string()).error().sentence, "Choose a Vantrel project folder ending in .vantrel.");

    struct Case { const char* file; std::string bytes; const char* message; };
    const std::string metadata = read_text(project / "metadata.json");
    const std::string database = read_text(project / "dataset.db");
    // Text that can't be parsed, including an empty file, is damaged metadata; `[1]` parses but
    // has no identifier, so it gets a different sentence. The first 100 bytes of the database are
    // just SQLite's file header, with no page content after it. The zero-byte database matters
    // because SQLite itself opens such a file as a new, empty database without complaint.
    for (const auto& c : {Case{"metadata.json", "{\"name\":", "The project metadata is damaged."},
                          Case{"metadata.json", "", "The project metadata is damaged."},
                          Case{"metadata.json", "[1]", "The project identifier is missing."},
                          Case{"dataset.db", "not a database at all, just text that is long enough", kNotADatabase},
                          Case{"dataset.db", database.substr(0, 100), kNotADatabase},
                          Case{"dataset.db", "", kNotADatabase}}) {
        auto copy = dir.path() / ("copy-" + std::string(c.file) + ".vantrel");
        // The copy is named after the damaged file only, so three cases share each name. Removing
        // it first gives every case an undamaged project to start from.
        std::filesystem::remove_all(copy);
        std::filesystem::copy(project, copy, std::filesystem::copy_options::recursive);
        { std::ofstream(copy / c.file, std::ios::binary) << c.bytes; }
        // The stream was closed at the end of its block, so the damaged bytes are on disk before
        // the project is opened.
        auto result = open_project(copy.string());
        ASSERT_FALSE(result) << c.file << " " << c.bytes.size();
        EXPECT_EQ(result.error().sentence, c.message) << c.file << " " << c.bytes.size();
        // Opening must not repair or fill in anything: the zero-byte database, for example, still
        // has zero bytes afterwards.
        EXPECT_EQ(read_text(copy / c.file), c.bytes);
    }
    // A missing file is reported differently from a damaged one. This changes the project that the
    // copies were made from, so it has to come after the loop.
    std::filesystem::remove(project / "metadata.json");
    EXPECT_EQ(open_project(project.string()).error().sentence, "This project is incomplete or some required files are missing.");
}

namespace {

// The temporary project folders in `folder`.
std::vector<std::filesystem::path> creating_folders(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Matches the marker anywhere in the name, so it finds both the folders that commits make
        // and the one the test creates by hand.
        if (entry.path().filename().string().find(".creating-") != std::string::npos) found.push_back(entry.path());
    }
    return found;
}

}  // namespace

// A commit killed inside its writing (among the rows, between its statements,
// just before the final rename) leaves nothing at the destination. What it
// leaves behind is a temporary folder that no one can open as a project, which
// the next commit to the same name removes; a temporary folder a live writer
// holds is never taken.
TEST(Commit, KilledCommitLeavesNoProject) {
    TempDir dir;
    std::string csv = "Title,Authors,Year,Abstract\n";
    // Each title has its own number, so no row is dropped as a duplicate and the final count can
    // be exactly 20000. The abstracts of 300 characters alone make about 6 MB, so the kills land
    // inside a sizeable write.
    for (int i = 0; i < 20000; ++i) {
        csv += "Paper number " + std::to_string(i) + ",Author " + std::to_string(i % 97) + "," +
               std::to_string(1990 + i % 30) + "," + std::string(300, 'a' + i % 26) + "\n";
    }
    auto source = dir.write("big.csv", csv);
    auto project = dir.path() / "killed.vantrel";
    auto commit = [&] { return commit_files(project.string(), {source.string()}, ColumnMapping{}); };

    // The points follow the course of a commit: the first, a middle and the last row, then before
    // the indexes, then before the rename. A false result means that the commit never got to the
    // point, so a renamed or removed point fails here instead of passing unnoticed.
    for (const char* point : {"commit-row:1", "commit-row:10000", "commit-row:20000", "commit-before-indexes",
                              "project-before-rename"}) {
        ASSERT_TRUE(dies_at_kill_point(point, [&] { (void)commit(); })) << point << " was not reached";
        EXPECT_FALSE(std::filesystem::exists(project)) << point;
        auto leftovers = creating_folders(dir.path());
        // Each round clears the previous leftover and then dies leaving its own, so the number
        // stays at one after every kill instead of growing to five.
        ASSERT_EQ(leftovers.size(), 1u) << point << ": the leftover of the kill before is removed";
        EXPECT_FALSE(open_project(leftovers[0].string())) << point;
    }

    // A folder that a live commit holds locked stays.
    auto live = dir.path() / "killed.vantrel.creating-live";
    std::filesystem::create_directory(live);
    // flock belongs to the open file description, so the lock also shuts out a commit in this same
    // process that opens the folder for itself. It lasts as long as `held` keeps the descriptor
    // open, which is until the test ends.
    FileDescriptor held(::open(live.c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_EQ(flock(held.get(), LOCK_EX | LOCK_NB), 0);

    auto summary = commit();
    ASSERT_TRUE(summary) << summary.error().sentence;
    EXPECT_EQ(summary->record_count, 20000u);
    EXPECT_TRUE(open_project(project.string()));
    // The successful commit removed the leftover of the last kill and its own temporary folder
    // became the project, so only the locked folder remains.
    EXPECT_EQ(creating_folders(dir.path()), std::vector<std::filesystem::path>{live});
}

TEST(Commit, OpenProjectRebuildsTheOverview) {
    ScopedTitleMatching standard(1);
    TempDir dir;
    std::string csv = "Title,Authors,Source title,ISSN\n";
    // Rows with an odd number carry the ISSN and rows with an even number leave it empty, 65 of
    // each, all under one journal title.
    for (int i = 0; i < 130; ++i) csv += "Paper " + std::to_string(i) + ",A,Management Science," + (i % 2 ? "0025-1909" : "") + "\n";
    auto source = dir.write("noyears.csv", csv);
    auto project = dir.path() / "p.vantrel";
    ASSERT_TRUE(commit_files(project.string(), {source.string()}, ColumnMapping{}));
    // A paper stored by an older release with no ISSN at all (NULL rather than empty text).
    {
        // Paper 0 had empty text as its ISSN, so after this there are 1 NULL, 64 empty and 65
        // present values. The handle is closed before the project is opened.
        sqlite3* handle = nullptr;
        sqlite3_open((project / "dataset.db").c_str(), &handle);
        sqlite3_exec(handle, "UPDATE papers SET issn = NULL WHERE title = 'Paper 0'", nullptr, nullptr, nullptr);
        sqlite3_close(handle);
    }
    auto opened = open_project(project.string());
    ASSERT_TRUE(opened) << opened.error().sentence;
    const ImportPreview& d = opened->dataset;
    EXPECT_EQ(d.file_name, "noyears.csv");
    EXPECT_EQ(d.total_records, 130u);
    // The list of papers stops at 100 while the totals cover all 130, so the list's size must not
    // be used as a count.
    EXPECT_EQ(d.papers.size(), 100u);
    EXPECT_EQ(d.year_min, std::nullopt);
    EXPECT_TRUE(d.years.empty());
    // NULL, empty and present ISSNs of one title make one row, known by the ISSN its papers carry.
    ASSERT_EQ(d.journals.size(), 1u);
    // The ISSN is stored without its hyphen. Grouping by title and ISSN separately would split
    // this journal into more than one row.
    EXPECT_EQ(d.journals[0].issn, "00251909");
    EXPECT_EQ(d.journals[0].papers, 130u);
    EXPECT_EQ(d.unique_journals, 1u);
    EXPECT_EQ(d.matched_journals, 1u);
    EXPECT_TRUE(d.issues.empty());

    // A path typed with a trailing separator names the same project.
    auto typed = open_project(project.string() + "/");
    ASSERT_TRUE(typed) << typed.error().sentence;
    EXPECT_EQ(typed->project.project_path, project.string());
    // A path ending in a separator has an empty file name and so no extension; the separator has
    // to go before the .vantrel check can pass. The path returned leaves it out as well.
    auto created = commit_files((dir.path() / "q.vantrel/").string(), {source.string()}, ColumnMapping{});
    ASSERT_TRUE(created) << created.error().sentence;
    EXPECT_EQ(created->project_path, (dir.path() / "q.vantrel").string());
}

// Real exports: what the inspection promised is what the project holds when reopened.
TEST(Commit, RealSamplesRoundTrip) {
    ScopedTitleMatching standard(1);
    TempDir dir;
    const std::vector<std::string> sources = {sample_path("synthesisr__scopus.csv").string(),
                                              sample_path("synthesisr__zoorec.txt").string(),
                                              sample_path("bibliometrix__scopus.bib").string()};
    // The inspection gets the same sources and the same empty mapping as the commit, so its
    // numbers can be compared one to one with what is stored.
    auto inspected = scan_sources(sources, ColumnMapping{});
    ASSERT_TRUE(inspected) << inspected.error().sentence;
    auto project = dir.path() / "Round trip.vantrel";
    auto committed = commit_files(project.string(), sources, ColumnMapping{});
    ASSERT_TRUE(committed) << committed.error().sentence;
    // The records that the inspection calls ready already exclude duplicates, so they must equal
    // the number of papers stored.
    EXPECT_EQ(committed->record_count, inspected->combined.ready_records);
    EXPECT_EQ(committed->duplicates_skipped, inspected->duplicate_records);
    EXPECT_EQ(committed->project_name, "Round trip");
    auto opened = open_project(project.string());
    ASSERT_TRUE(opened) << opened.error().sentence;
    const auto& before = inspected->combined;
    const auto& after = opened->dataset;
    EXPECT_EQ(after.file_name, "3 merged source files");
    EXPECT_EQ(after.total_records, before.ready_records);
    EXPECT_EQ(after.years, before.years);
    EXPECT_EQ(after.year_min, before.year_min);
    EXPECT_EQ(after.unique_journals, before.unique_journals);
    EXPECT_EQ(after.matched_journals, before.matched_journals);
    EXPECT_LE(after.matched_journals, after.unique_journals);
    // Journal rows group by the stored (normalised) ISSN, so compare the matches per title.
    std::map<std::string, uint64_t> papers_before, papers_after;
    for (const auto& j : before.journals) papers_before[j.journal] += j.papers;
    for (const auto& j : after.journals) papers_after[j.journal] += j.papers;
    EXPECT_EQ(papers_after, papers_before);
    EXPECT_EQ(opened->project.record_count, committed->record_count);
    EXPECT_EQ(opened->project.duplicates_skipped, committed->duplicates_skipped);
}

// The abstract and keywords go to paper_texts from each format's own fields,
// or from the columns a reviewer pointed out; papers holds none of them.
TEST(Commit, TextsComeFromEachFormatsFieldsOrTheReviewersColumns) {
    ScopedTitleMatching standard(1);
    TempDir dir;
    auto scopus = dir.write("scopus.csv",
                            "Title,Authors,Source title,Cited by,Abstract,Author Keywords,Index Keywords\n"
                            "Scopus paper,A,J,1,An abstract.,work; platforms,labour\n");
    // The abstract runs over two lines; the indented continuation is joined with a single space,
    // giving `WoS abstract`. DE holds the author's keywords and ID the index keywords.
    auto wos = dir.write("savedrecs.txt", "FN Clarivate\nVR 1.0\nPT J\nAU Smith\nTI WoS paper\nSO J\nAB WoS\n   abstract\n"
                                          "DE gig work\nID EMPLOYMENT\nER\nEF\n");
    // The two KW lines are joined as `one; two` and stored as author keywords. RIS supplies no
    // index keywords here.
    auto ris = dir.write("a.ris", "TY  - JOUR\nID  - 12\nTI  - RIS paper\nAU  - B\nJO  - J\nN2  - RIS abstract\n"
                                  "KW  - one\nKW  - two\nER  - \n");
    // OT becomes the author keywords, and the repeated MH lines become the index keywords, joined
    // as `Humans; Work`.
    auto medline = dir.write("pubmed.txt", "PMID- 1\nTI  - MEDLINE paper\nFAU - C\nJT  - J\nAB  - MEDLINE abstract\n"
                                           "OT  - burnout\nMH  - Humans\nMH  - Work\nSO  - J 2020\n");
    // A plain `keywords` field goes to the index keywords here, since `author_keywords` is given
    // beside it.
    auto bib = dir.write("scopus.bib", "@article{k, title={BibTeX paper}, author={D}, journal={J}, abstract={Bib abstract},"
                                       " author_keywords={own words}, keywords={database words}}\n");
    // These column names are not the usual ones; the mapping below says what each of them holds.
    auto listed = dir.write("list.csv", "Paper,Outlet,Summary,Tags\nListed paper,J,Pointed out,mine; yours\n");
    auto project = dir.path() / "Texts.vantrel";
    // The mapping is keyed by source path, so it applies to this one file and the other five are
    // read by their own formats. The mapped keywords land in author_keywords.
    Json mappings = {{listed.string(), {{"title", "Paper"}, {"journal", "Outlet"}, {"abstract", "Summary"}, {"keywords", "Tags"}}}};
    Reply reply = call("commit_import_many",
                       {{"sourcePaths", {scopus.string(), wos.string(), ris.string(), medline.string(), bib.string(), listed.string()}},
                        {"projectPath", project.string()},
                        {"mapping", mappings}});
    ASSERT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
    // The dash stands for NULL, which tells a field that was never supplied from one stored as
    // empty text. The rows come back in the order in which the sources were listed.
    EXPECT_EQ(query(project / "dataset.db",
                    "SELECT p.title, COALESCE(t.abstract, '-'), COALESCE(t.author_keywords, '-'), "
                    "COALESCE(t.index_keywords, '-') FROM papers p JOIN paper_texts t ON t.paper_id = p.id ORDER BY p.rowid"),
              (std::vector<std::vector<std::string>>{
                  {"Scopus paper", "An abstract.", "work; platforms", "labour"},
                  {"WoS paper", "WoS abstract", "gig work", "EMPLOYMENT"},
                  {"RIS paper", "RIS abstract", "one; two", "-"},
                  {"MEDLINE paper", "MEDLINE abstract", "burnout", "Humans; Work"},
                  {"BibTeX paper", "Bib abstract", "own words", "database words"},
                  {"Listed paper", "Pointed out", "mine; yours", "-"},
              }));
}

TEST(Commit, LongPhasesAfterTheRowsAreNamed) {
    ScopedTitleMatching standard(1);
    TempDir dir;
    auto source = dir.write("one.csv", "Title,Authors,Year\nA paper,A,2020\n");
    std::vector<ProgressReport> reports;
    // The reports are declared before the scope, so the list outlives the callback that fills it.
    ProgressScope scope([&](const ProgressReport& report) { reports.push_back(report); });
    Reply reply = call("commit_import_many", {{"sourcePaths", {source.string()}}, {"projectPath", (dir.path() / "P.vantrel").string()}});
    ASSERT_EQ(reply.kind, Reply::Kind::ok) << reply.message;

    // The rows are measured in bytes; what follows them has no share to measure, so it is named.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().item, "one.csv");
    EXPECT_GT(reports.front().total, 0u);
    std::vector<std::string> phases;
    for (const auto& report : reports) {
        // A total of zero marks a phase without a measurable share, such as `Building indexes…`.
        // Filtering on it leaves out the reports that count bytes, however many there are, and the
        // comparison then fixes the order of the phases too.
        if (report.total == 0) phases.push_back(report.item);
    }
    EXPECT_EQ(phases, (std::vector<std::string>{"Building indexes…", "Looking for possible duplicates…",
                                                "Saving the project…", "Finishing the project file…"}));
}
