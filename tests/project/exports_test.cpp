/*
 * Checks the CSV export byte for byte, and checks that an export which is refused or fails leaves
 * the folder as it was. Several tests start from small_project, whose records are chosen to cover
 * full, awkward and nearly empty rows; files_in then shows whether a destination or temporary file
 * was left behind. Some tests go through the command table and inspect a Reply, while those about
 * temporary files and failures part way call the export functions and read the error's sentence.
 * The last test takes real samples through import, duplicate restoration and export, and has
 * Python parse the result.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "commands/project/exports.h"
#include "host/command_table.h"
#include "journals/matching.h"
#include "support/project_fixture.h"
#include "support/scoped_state.h"

namespace {

Reply call(const std::string& name, const Json& args) { return command_table().dispatch(name, args); }

// Names of the entries directly in the folder, dangling links and subfolders included, without
// looking inside them. They are sorted because a directory iterator gives no particular order, and
// the tests compare whole lists.
std::vector<std::string> files_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Three records: one from a CSV with every value and a screening decision, one
// from a BibTeX entry with awkward text and nothing else, and one whose
// original row is not an object of texts.
std::filesystem::path small_project(const TempDir& dir) {
    auto project = make_project(dir);
    auto first = add_paper(project, "'Plain title', 'Doe, J.', 2020, 'Decision Analysis', '10.1/a', '15458490', 14",
                           R"('{"Link":"https://x","Title":"Plain title","Year":"2020"}')");
    // The title holds a comma, double quotes and, through char(13, 10), a CRLF, each of which
    // forces CSV quoting. The columns after it are NULL, although the original record names
    // authors.
    add_paper(project, "'Comma, \"quoted\"' || char(13, 10) || 'line', NULL, NULL, NULL, NULL, NULL, NULL",
              R"('{"author":"Roe, B. and Poe, C.","title":"Comma"}')");
    // Empty strings stand beside the NULLs of the second record, and a citation count of 0 beside
    // a missing one. The Link value is a number, not a text, so it must not appear in the Source:
    // Link column. The record belongs to import i2, which gives it another source file.
    add_paper(project, "'Third', '', 1999, 'No Such Journal', '', '', 0", R"('{"Link":1}')", "i2");
    // Just the first paper gets a decision, so the other two show what the screening columns hold
    // for a paper outside the run.
    run_sql(project, "INSERT INTO screening_rules VALUES ('run-1', 'Run', '{}', 'manifest', '2026-01-01T00:00:00+00:00', 1, 0);"
                     "INSERT INTO paper_screening VALUES ('" + first + "', 'run-1', 'Included', 'ABDC A meets the rule', "
                     "'ABDC', 'A', 'ISSN', '2026-01-01T00:00:00+00:00')");
    return project;
}

}  // namespace

TEST(Exports, ExactBytesOfEachColumnCombination) {
    ScopedTitleMatching standard(1);
    TempDir dir;
    auto project = small_project(dir);
    const std::string core_header = "Title,Authors,Year,Source title,Cited by,DOI,ISSN";
    // This and the later header pieces start with a comma, as do the matching row pieces, so that
    // they can be joined in whatever combination a case needs.
    const std::string rankings_header =
        ",ABDC 2025,ABS/AJG 2024,FT50,SJR quartile,SJR 2024,Publisher,Ranking matched by";
    const std::string screening_header = ",Screening decision,Qualifying list,Qualifying grade,Screening reason";
    const std::string source_file_header = ",Source file";
    // The columns are the keys found across the original records. Title and title differ in case
    // and stay separate columns.
    const std::string original_header = ",Source: Link,Source: Title,Source: Year,Source: author,Source: title";
    // The second title is quoted, its inner quotes are doubled and its CRLF is kept. The six
    // commas after it are the six empty columns: its authors stay blank even though the original
    // record has them. In the third row a count of 0 is written as 0, not as blank.
    const std::array<std::string, 3> core = {"Plain title,\"Doe, J.\",2020,Decision Analysis,14,10.1/a,15458490",
                                             "\"Comma, \"\"quoted\"\"\r\nline\",,,,,,",
                                             "Third,,1999,No Such Journal,0,,"};
    // Seven pieces for the seven ranking columns. The third paper names a journal that matches
    // nothing, so its row is as blank as that of the paper without a journal.
    const std::array<std::string, 3> rankings = {",A,1,,Q2,0.564,INFORMS Institute for Operations Research and the Management Sciences,ISSN",
                                                 ",,,,,,,", ",,,,,,,"};
    const std::array<std::string, 3> screening = {",Included,ABDC,A,ABDC A meets the rule", ",,,,", ",,,,"};
    const std::array<std::string, 3> no_run = {",,,,", ",,,,", ",,,,"};
    const std::array<std::string, 3> original = {",https://x,Plain title,2020,,", ",,,,\"Roe, B. and Poe, C.\",Comma",
                                                 ",,,,,"};
    const std::array<std::string, 3> source_file = {",one.csv", ",one.csv", ",two.csv"};

    struct Case { bool rankings; bool original; Json rule; bool source_file; std::string expected; };
    // Builds the expected file in the column order core, rankings, screening, source file,
    // original. A null decisions pointer means that the screening columns are absent; a pointer to
    // no_run means that they are present but blank. Records end in a bare line feed, unlike the
    // CRLF inside the second title.
    auto file = [&](bool with_rankings, bool with_original, const std::array<std::string, 3>* decisions,
                    bool with_source_file = false) {
        std::string text = core_header + (with_rankings ? rankings_header : "") + (decisions ? screening_header : "") +
                           (with_source_file ? source_file_header : "") + (with_original ? original_header : "") + "\n";
        for (size_t i = 0; i < 3; ++i) {
            text += core[i] + (with_rankings ? rankings[i] : "") + (decisions ? (*decisions)[i] : "") +
                    (with_source_file ? source_file[i] : "") + (with_original ? original[i] : "") + "\n";
        }
        return text;
    };
    // An empty rule id behaves like none at all, whereas an unknown one still adds the four
    // screening columns and leaves them blank. The last case turns everything on to check how the
    // groups are ordered.
    const std::vector<Case> cases = {
        {false, false, nullptr, false, file(false, false, nullptr)},
        {false, false, "", false, file(false, false, nullptr)},
        {true, false, nullptr, false, file(true, false, nullptr)},
        {false, false, "run-1", false, file(false, false, &screening)},
        {false, false, "no such run", false, file(false, false, &no_run)},
        {false, true, nullptr, false, file(false, true, nullptr)},
        {false, false, nullptr, true, file(false, false, nullptr, true)},
        {true, true, "run-1", true, file(true, true, &screening, true)},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new name for each case, because an export refuses a destination that already exists.
        auto destination = dir.path() / ("dataset-" + std::to_string(++n) + ".csv");
        Json args = {{"projectPath", project.string()}, {"destinationPath", destination.string()},
                     {"includeRankings", c.rankings}, {"includeOriginal", c.original}};
        // Null leaves the key out, while the empty string is sent as it is, so both ways of asking
        // for no screening run are covered.
        if (!c.rule.is_null()) args["screeningRuleId"] = c.rule;
        if (c.source_file) args["includeSourceFile"] = true;
        Reply reply = call("export_dataset_csv", args);
        ASSERT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
        // Comparing the whole reply as text also catches a member that should not be there.
        EXPECT_EQ(dump_json(reply.value), dump_json(Json{{"destinationPath", destination.string()}, {"recordCount", 3}}));
        EXPECT_EQ(read_bytes(destination), c.expected) << n;
    }

    // The project export is the dataset export with every option off.
    auto destination = dir.path() / "project.csv";
    Reply reply = call("export_project_csv", {{"projectPath", project.string()}, {"destinationPath", destination.string()}});
    ASSERT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
    EXPECT_EQ(read_bytes(destination), file(false, false, nullptr));
}

TEST(Exports, RefusalsLeaveEverythingAsItWas) {
    TempDir dir;
    auto project = small_project(dir);
    auto taken = dir.write("taken.csv", "mine");
    // A link whose target is missing looks absent to a check that follows links. The name is taken
    // all the same, and writing through it would create a file at the target.
    std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "dangling.csv");
    struct Case { std::filesystem::path project; std::filesystem::path destination; std::string message; };
    // The first case has both a folder that is not a project and a destination that is taken. It
    // expects the message about the project, which pins the order of the two checks.
    const std::vector<Case> cases = {
        {dir.path(), taken, "Open a valid Vantrel project first."},
        {project, taken, "Choose a new filename for this export."},
        {project, dir.path() / "dangling.csv", "Choose a new filename for this export."},
        {project, dir.path() / "no folder" / "out.csv", "The export file could not be created at that location."},
    };
    for (const auto& c : cases) {
        // The five commands have to give the same sentences, so each case is run through each of
        // them. The refusals leave nothing behind, which lets the same destinations be used again.
        for (const char* command : {"export_dataset_csv", "export_project_csv", "export_dataset_xlsx", "export_dataset_ris",
                                    "export_dataset_bibtex"}) {
            Reply reply = call(command, {{"projectPath", c.project.string()}, {"destinationPath", c.destination.string()},
                                         {"includeRankings", true}, {"includeOriginal", true}});
            EXPECT_EQ(reply.kind, Reply::Kind::failure) << command;
            EXPECT_EQ(reply.message, c.message) << command << " " << c.destination;
        }
    }
    EXPECT_EQ(read_bytes(taken), "mine");
    // The link is still listed and there is no file called nowhere, so nothing was written through
    // it.
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"dangling.csv", "p.vantrel", "taken.csv"}));
}

// The export writes beside the destination under a name of its own: a file
// left by an interrupted export is never written through, and stays as it was.
TEST(Exports, TheTemporaryFileIsASiblingOfItsOwn) {
    TempDir dir;
    auto project = small_project(dir);
    // The destination below is plain "out", so this is the name a fixed suffix of ".csv.creating"
    // would give its temporary file. Its contents show afterwards whether the export touched it.
    auto leftover = dir.write("out.csv.creating", "left over by an interrupted export");
    auto result = export_project_csv(project.string(), (dir.path() / "out").string());
    ASSERT_TRUE(result) << result.error().sentence;
    // The finished export and the old leftover are there, and no further temporary file remains.
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"out", "out.csv.creating", "p.vantrel"}));
    EXPECT_EQ(read_bytes(leftover), "left over by an interrupted export");
}

TEST(Exports, AFailurePartWayLeavesNeitherFile) {
    TempDir dir;
    // dataset_only marks damage in the original record or the screening decision, which the plain
    // project export does not write; for those cases that export is not run.
    struct Case { std::string damage; bool dataset_only; std::string message; };
    // The damage to a paper is done to the third record, so it is met after good rows have been
    // handled. The x'..' values are blobs and are refused for their type. The year 3000000000 is a
    // number, but lies above the signed 32-bit limit of 2147483647.
    const std::vector<Case> cases = {
        {"UPDATE papers SET title = x'00' WHERE title = 'Third'", false, "A title value is damaged."},
        {"UPDATE papers SET authors_raw = x'41' WHERE title = 'Third'", false, "An author value is damaged."},
        {"UPDATE papers SET publication_year = 'soon' WHERE title = 'Third'", false, "A year value is damaged."},
        {"UPDATE papers SET publication_year = 3000000000 WHERE title = 'Third'", false, "A year value is damaged."},
        {"UPDATE papers SET citation_count = -1 WHERE title = 'Third'", false, "A citation value is damaged."},
        {"UPDATE papers SET issn = x'41' WHERE title = 'Third'", false, "An ISSN value is damaged."},
        {"UPDATE paper_texts SET original_record_json = x'7b7d' WHERE paper_id = (SELECT id FROM papers WHERE title = 'Third')", true, "A source record is damaged."},
        {"UPDATE paper_screening SET reason = x'00'", true, "A reason value is damaged."},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A folder for each case, since the damage stays in the project and the listing at the end
        // must show this case's files alone.
        TempDir case_dir;
        auto project = small_project(case_dir);
        run_sql(project, c.damage);
        auto destination = case_dir.path() / "out.csv";
        auto dataset = export_dataset_csv(project.string(), destination.string(),
                                          {.include_original = true, .screening_rule_id = "run-1"});
        ASSERT_FALSE(dataset) << c.damage;
        EXPECT_EQ(dataset.error().sentence, c.message) << c.damage;
        if (!c.dataset_only) {
            // Uses the same destination as the failed export above. Had that one left its file,
            // this would be refused for the filename and the message would not match.
            auto plain = export_project_csv(project.string(), destination.string());
            ASSERT_FALSE(plain) << c.damage;
            EXPECT_EQ(plain.error().sentence, c.message) << c.damage;
        }
        EXPECT_EQ(files_in(case_dir.path()), std::vector<std::string>{"p.vantrel"}) << ++n;
    }
}

// A file size limit makes writing fail once the export is under way.
TEST(Exports, AWriteFailureLeavesNeitherFile) {
    TempDir dir;
    auto project = make_project(dir);
    // Each row comes to some 64 to 67 bytes of CSV, so 3000 rows make about 200,000 bytes, far
    // beyond the limit of 40,000 set below. Writing therefore starts normally and fails part way.
    run_sql(project, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                     "INSERT INTO papers(id, import_id, source_row, title) "
                     "SELECT 'p' || i, 'i1', i, 'A title long enough to fill the first chunk of the file ' || i FROM n");
    auto destination = dir.path() / "out.csv";
    // The limit is set in a child process because it applies to a whole process, and a lowered
    // hard limit cannot normally be raised again. The tests that follow in the parent are not
    // affected.
    pid_t child = fork();
    if (child == 0) {
        // By default this signal kills a process that writes past its file size limit. Ignored, it
        // lets the write return an error, which the export can then handle.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{40000, 40000};
        setrlimit(RLIMIT_FSIZE, &limit);
        auto result = export_dataset_csv(project.string(), destination.string(), {});
        // The exit status carries the verdict, since a test failure recorded in the child would
        // not reach the parent. _exit ends the child at once, without going back into the test
        // runner or running the TempDir destructor on the folder the parent still needs.
        _exit(!result && result.error().sentence == "A project record could not be exported." ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Both parts are needed: a child killed by a signal has no exit status to read. The wait above
    // also makes sure that the child has finished before the folder is listed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"p.vantrel"});
}

// Two overlapping real exports: import, restore one duplicate, export with
// every option and read the file back with Python's csv module.
TEST(Exports, RealSamplesRoundTrip) {
    ScopedTitleMatching standard(1);
    TempDir dir;
    auto project = dir.path() / "Real.vantrel";
    Reply committed = call("commit_import_many", {{"sourcePaths", {sample_path("synthesisr__scopus.csv").string(),
                                                                   sample_path("synthesisr__WoS_zoological.txt").string()}},
                                                  {"projectPath", project.string()}});
    ASSERT_EQ(committed.kind, Reply::Kind::ok) << committed.message;

    Reply ledger = call("list_import_duplicates", {{"projectPath", project.string()}});
    ASSERT_EQ(ledger.kind, Reply::Kind::ok) << ledger.message;
    // Also guards the use of the first ledger entry further down, which needs a list that is not
    // empty.
    ASSERT_GE(ledger.value.size(), 31u);
    for (const auto& row : ledger.value) {
        if (row["matchedOn"] == "Same DOI") {
            EXPECT_FALSE(row["keptTitle"].is_null()) << row;
        }
    }
    Reply restored = call("restore_duplicate", {{"projectPath", project.string()}, {"duplicateId", ledger.value[0]["id"]}});
    ASSERT_EQ(restored.kind, Reply::Kind::ok) << restored.message;
    // The reply to a restore is the number of duplicates still set aside: with 31 in the ledger it
    // would be 30.
    EXPECT_EQ(restored.value, ledger.value.size() - 1);

    // Papers with an even rowid get a decision and the others none. The reason holds a comma and
    // quotes to test quoting, and the NULL list and grade must come out as blank columns.
    run_sql(project, "INSERT INTO screening_rules VALUES ('run', 'Run', '{}', 'm', '2026-01-01T00:00:00+00:00', 0, 0);"
                     "INSERT INTO paper_screening SELECT id, 'run', 'Excluded', 'Not on a list, \"sadly\"', NULL, NULL, "
                     "'Unmatched', '2026-01-01T00:00:00+00:00' FROM papers WHERE rowid % 2 = 0");
    auto destination = dir.path() / "dataset.csv";
    Reply exported = call("export_dataset_csv", {{"projectPath", project.string()}, {"destinationPath", destination.string()},
                                                 {"includeRankings", true}, {"includeOriginal", true}, {"screeningRuleId", "run"}});
    ASSERT_EQ(exported.kind, Reply::Kind::ok) << exported.message;
    const uint64_t records = exported.value["recordCount"];
    // The import's own count plus the one duplicate restored since.
    EXPECT_EQ(records, committed.value["recordCount"].get<uint64_t>() + 1);

    // Row count, the field counts seen and the titles, as Python reads them.
    const std::string script =
        "import csv, json, sys\n"
        "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
        "print(json.dumps([len(rows), sorted(set(map(len, rows))), rows[0][:2], [r[0] for r in rows[1:]]]))\n";
    auto script_file = dir.write("read.py", script);
    std::string command = "python3 '" + script_file.string() + "' '" + destination.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[65536];
    // Output is read to its end before pclose waits for the script, so a long list of titles
    // cannot block it on a full pipe.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0);
    auto read_back = parse_json(output);
    ASSERT_TRUE(read_back) << output;
    // One more than the records, for the heading row. A line break that escaped its quotes would
    // raise this number.
    EXPECT_EQ((*read_back)[0], records + 1);
    // A single distinct length means that each row has as many fields as the heading, so no comma
    // or quote has broken a record apart.
    ASSERT_EQ((*read_back)[1].size(), 1u);
    EXPECT_GT((*read_back)[1][0].get<size_t>(), 7u + 9u + 4u + 20u);  // the Scopus and WoS columns both
    EXPECT_EQ((*read_back)[2], Json::array({"Title", "Authors"}));
    std::vector<std::string> titles;
    // Rowid order is the order the export is expected to write, with the restored paper among the
    // rest. The titles are compared exactly, without folding white space.
    for (const auto& row : query_rows(project, "SELECT title FROM papers ORDER BY rowid")) titles.push_back(row[0]);
    EXPECT_EQ((*read_back)[3].get<std::vector<std::string>>(), titles);
}
