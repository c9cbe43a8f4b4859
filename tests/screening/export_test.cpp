/*
 * Exports the decisions of a screening run to CSV through the command interface and checks the
 * replies and the files left in the folder. A shared setup builds a project of three papers,
 * screens it from the year 2000 on and keeps the run's summary, whose rule id the exports pass on.
 * The first test compares whole files for each decision filter and covers a run without matches.
 * The second collects the refusals, then damages a stored year to make an export fail part-way.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "screening/screening_project.h"
#include "support/temp_dir.h"

namespace {

// The folder and the path into it share one object, so a test keeps the object for as long as it
// uses the path.
struct Project {
    TempDir dir;
    std::string path;
    Json run;  // the ScreeningSummary of the run exported
};

std::unique_ptr<Project> screened_project() {
    // Returning the pointer leaves the TempDir where it is; nothing in the project is copied or
    // moved.
    auto p = std::make_unique<Project>();
    // Under the rule below the first paper is included, the second is excluded for having no year
    // and the third because 1999 is before 2000. The comma, the quotes and the line break in their
    // fields each force CSV quoting.
    p->path = make_screening_project(p->dir.path() / "p.vantrel", {
        {.title = "Plain", .source_title = "J One", .issn = "12345678", .year = 2020, .authors = "Doe, J", .doi = "10.1/x"},
        {.title = "Say \"hi\""},
        {.title = "Line\nbreak", .source_title = "J Two", .year = 1999, .authors = "A"},
    });
    Reply reply = call_command("apply_quality_screening",
                               {{"projectPath", p->path}, {"label", "Window, 2000 on"}, {"rule", {{"yearFrom", 2000}}}});
    EXPECT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
    p->run = reply.value;
    return p;
}

// The reply is returned unchecked, so the helper serves both exports that succeed and exports that
// are refused.
Reply export_csv(const std::string& project, const std::string& rule_id, const std::string& decision,
                 const std::filesystem::path& destination) {
    return call_command("export_screening_csv", {{"projectPath", project}, {"ruleId", rule_id}, {"decision", decision},
                                                 {"destinationPath", destination.string()}});
}

std::vector<std::string> files_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // A directory is listed in no fixed order, so the names are sorted before they are compared. A
    // symlink appears under its own name even when its target does not exist.
    std::ranges::sort(names);
    return names;
}

}  // namespace

TEST(ScreeningExport, WritesTheHeadingAndEveryDecisionOfTheFilter) {
    auto p = screened_project();
    // Each of the six heading lines is padded with commas to the ten columns of the last one. A
    // quote inside a quoted cell is doubled, so "abdc" in the rule's JSON becomes ""abdc"". That
    // JSON names every criterion, although the run was given only yearFrom.
    const std::string heading =
        "# Vantrel Studio screening export,,,,,,,,,\n"
        "# Rule,\"Window, 2000 on\",,,,,,,,\n"
        "# Definition,\"{\"\"abdc\"\":null,\"\"abs\"\":null,\"\"scopus\"\":null,\"\"ft50\"\":false,\"\"yearFrom\"\":2000,"
        "\"\"yearTo\"\":null,\"\"documentTypes\"\":[],\"\"languages\"\":[]}\",,,,,,,,\n"
        "# Data,\"ABDC bundled editions 2010-2025; ABS/AJG 2024; Scopus via SCImago SJR 2024; FT50 \u2014 hashes in "
        "app/data/MANIFEST.md; title matching: standard (& = and, leading 'The' ignored)\",,,,,,,,\n"
        "# Run at," + std::string(p->run["createdAt"]) + ",,,,,,,,\n"
        "Decision,Title,Authors,Year,Source title,ISSN,DOI,Qualifying list,Qualifying grade,Reason\n";
    const std::string included = "included,Plain,\"Doe, J\",2020,J One,12345678,10.1/x,,,No journal-quality criterion applied\n";
    // Missing values are empty cells: the second paper has seven of them between title and reason.
    // The line break stays inside its quoted cell, so that record covers two lines of the file.
    const std::string excluded = "excluded,\"Say \"\"hi\"\"\",,,,,,,,No publication year recorded\n"
                                 "excluded,\"Line\nbreak\",A,1999,J Two,,,,,\"Published 1999, before 2000\"\n";
    const std::string rule_id = p->run["ruleId"];
    struct Case { const char* decision; const char* file; int count; std::string body; };
    // The name "included" has no extension and must be used exactly as given.
    for (const auto& [decision, file, count, body] : std::vector<Case>{
             {"all", "all.csv", 3, included + excluded},
             {"excluded", "screening-excluded.csv", 2, excluded},
             {"included", "included", 1, included},
         }) {
        Reply reply = export_csv(p->path, rule_id, decision, p->dir.path() / file);
        ASSERT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
        // The value counts decisions, not lines.
        EXPECT_EQ(reply.value, count);
        EXPECT_EQ(read_bytes(p->dir.path() / file), heading + body) << decision;
    }
    // Listing the whole folder would also reveal a temporary file that an export left behind.
    EXPECT_EQ(files_in(p->dir.path()), (std::vector<std::string>{"all.csv", "included", "p.vantrel", "screening-excluded.csv"}));

    // A run with no matching decision gives the six heading lines and the count 0.
    Reply none = call_command("apply_quality_screening",
                              {{"projectPath", p->path}, {"label", "future"}, {"rule", {{"yearFrom", 3000}}}});
    // All three papers are excluded from the year 3000 on, so the included filter matches nothing.
    // That is still a successful export.
    Reply empty = export_csv(p->path, none.value["ruleId"], "included", p->dir.path() / "none.csv");
    EXPECT_EQ(empty.value, 0);
    std::string text = read_bytes(p->dir.path() / "none.csv");
    EXPECT_EQ(std::ranges::count(text, '\n'), 6);
    EXPECT_TRUE(text.ends_with("Qualifying list,Qualifying grade,Reason\n"));
}

TEST(ScreeningExport, FailuresLeaveNoFileAndNeverTouchAnExistingOne) {
    auto p = screened_project();
    const std::string rule_id = p->run["ruleId"];
    const auto folder = p->dir.path();
    write_bytes(folder / "taken.csv", "keep me");
    // The link's target does not exist, so a check that follows links would take the name for
    // free. The export must refuse it all the same.
    std::filesystem::create_symlink(folder / "nowhere", folder / "link.csv");
    // A leftover of an interrupted export is left as it is: each export writes under a temporary name of its own.
    write_bytes(folder / "leftover.csv.creating", "stale");

    struct Case { std::string rule_id; const char* decision; std::filesystem::path destination; const char* sentence; };
    // The filter is matched with its case, so "Included" is refused.
    for (const auto& [id, decision, destination, sentence] : std::vector<Case>{
             {rule_id, "all", folder / "taken.csv", "Choose a new filename for this export."},
             {rule_id, "all", folder / "link.csv", "Choose a new filename for this export."},
             {rule_id, "Included", folder / "new.csv", "The decision filter must be all, included or excluded."},
             {"no-such-run", "all", folder / "new.csv", "That screening run no longer exists in this project."},
             {rule_id, "all", folder / "missing" / "new.csv", "The export file could not be created at that location."},
         }) {
        Reply reply = export_csv(p->path, id, decision, destination);
        EXPECT_EQ(reply.message, sentence) << destination;
    }
    EXPECT_EQ(read_bytes(folder / "taken.csv"), "keep me");

    // A value that cannot be read part-way through removes what was written.
    Database database = *Database::open(folder / "p.vantrel" / "dataset.db");
    // A SQLite INTEGER column still stores 'late' as text. This is the last of the three papers,
    // so the damaged year comes up after the other two rows.
    ASSERT_TRUE(database.execute("UPDATE papers SET publication_year = 'late' WHERE title = 'Line\nbreak'"));
    EXPECT_EQ(export_csv(p->path, rule_id, "all", folder / "new.csv").message, "A year value is damaged.");
    EXPECT_EQ(export_csv(p->path, rule_id, "all", folder / "leftover.csv").message, "A year value is damaged.");
    // Neither new.csv nor leftover.csv exists after the failures, and the link is still in place.
    EXPECT_EQ(files_in(folder), (std::vector<std::string>{"leftover.csv.creating", "link.csv", "p.vantrel", "taken.csv"}));
    EXPECT_EQ(read_bytes(folder / "leftover.csv.creating"), "stale");
}
