// The one project opener: what it refuses before anything is written, read-only
// media, and two windows writing at once.
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "commands/project/database.h"
#include "commands/schema/migrations.h"
#include "host/command_table.h"
#include "support/database_rows.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

Reply call(const std::string& name, const Json& args) { return command_table().dispatch(name, args); }

// Every file under `folder` with its bytes: what a refused command must leave as it was.
std::map<std::string, std::string> contents(const fs::path& folder) {
    // Names are kept relative to the folder, and the map sorts them, so two snapshots compare
    // equal whatever order the iterator gives.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        // Links are tested first because is_regular_file follows them: a linked dataset.db would
        // otherwise be recorded as the bytes of its target, and replacing the link by a copy would
        // go unnoticed.
        files[name] = entry.is_symlink() ? "link to " + fs::read_symlink(entry.path()).string()
                      : entry.is_regular_file() ? read_bytes(entry.path())
                                                : "folder";
    }
    return files;
}

// A project saved by the program, with one pair in the queue and one ledger row.
fs::path committed_project(const TempDir& dir, const std::string& name, std::string_view rows) {
    auto source = dir.write(name + ".csv", std::string("Title,Authors,Year,Source title,DOI\n") + std::string(rows));
    auto project = dir.path() / (name + ".vantrel");
    // The check below is an EXPECT because ASSERT cannot be used in a function that returns a
    // value; after a failed commit the path is still returned and the caller's own checks fail.
    Reply committed = call("commit_import", {{"sourcePath", source.string()}, {"projectPath", project.string()}});
    EXPECT_EQ(committed.kind, Reply::Kind::ok) << committed.message;
    return project;
}

// The first two rows differ in the title's case, the author's given name and the DOI, so they stay
// as two papers and form the queued pair. The last two are identical, so one of them goes to the
// ledger at import. Four rows therefore leave three papers.
constexpr std::string_view kRows = "Platform work,\"Smith, J.\",2020,Work Studies,\n"
                                   "Platform Work,\"Smith, John\",2020,Work Studies,10.1000/pw\n"
                                   "Repeated,\"Other, A.\",2021,Elsewhere,10.1/r\n"
                                   "Repeated,\"Other, A.\",2021,Elsewhere,10.1/r\n";

// Every kind of command, readers and writers, with the arguments each needs.
std::vector<std::pair<std::string, Json>> every_command(const fs::path& project, const fs::path& out) {
    const std::string p = project.string();
    return {
        {"open_project", {{"projectPath", p}}},
        {"list_papers", {{"projectPath", p}, {"query", ""}, {"limit", 10}, {"offset", 0}}},
        {"project_summary", {{"projectPath", p}}},
        {"export_dataset_csv", {{"projectPath", p}, {"destinationPath", (out / "d.csv").string()}, {"includeRankings", false}, {"includeOriginal", true}}},
        {"export_project_csv", {{"projectPath", p}, {"destinationPath", (out / "p.csv").string()}}},
        {"list_screening_rules", {{"projectPath", p}}},
        {"load_prisma_report", {{"projectPath", p}}},
        {"save_prisma_report", {{"projectPath", p}, {"reportJson", "{}"}}},
        {"apply_quality_screening", {{"projectPath", p}, {"label", "x"}, {"rule", {{"ft50", true}}}}},
        {"find_possible_duplicates", {{"projectPath", p}}},
        {"list_possible_duplicates", {{"projectPath", p}}},
        {"list_import_duplicates", {{"projectPath", p}}},
        {"restore_duplicate", {{"projectPath", p}, {"duplicateId", "none"}}},
        {"dismiss_possible_duplicate", {{"projectPath", p}, {"firstPaperId", "a"}, {"secondPaperId", "b"}}},
    };
}

}  // namespace

// Each damage is refused in one sentence by every command, readers and
// writers alike, and the project folder (and what a link points at) is left byte for byte.
TEST(ProjectOpener, DamagedProjectsAreRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    const fs::path healthy = committed_project(dir, "healthy", kRows);
    const fs::path elsewhere = dir.path() / "elsewhere.db";
    // A sound database, so in the symlink case the only ground for refusal is that dataset.db is a
    // link.
    fs::copy_file(healthy / "dataset.db", elsewhere);
    // `damage` receives the path of a fresh copy of the healthy project and changes it in place;
    // `sentence` is the exact message then expected from every command.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
        const char* sentence;
    };
    // "Empty database" is a real SQLite file without the program's tables, unlike the zero-byte
    // and text files. For unreadable metadata a folder stands in the file's place, which even root
    // cannot read as a file, while file modes would not stop root. "Newer schema" records one
    // version above the latest the program knows.
    const std::vector<Case> cases = {
        {"symlinked dataset.db",
         [&](const fs::path& p) { fs::remove(p / "dataset.db"); fs::create_symlink(elsewhere, p / "dataset.db"); },
         "This project's dataset.db is a link to another file, so Vantrel will not open it."},
        {"zero bytes", [](const fs::path& p) { write_bytes(p / "dataset.db", ""); },
         "This project's dataset.db is damaged or is not a Vantrel project database."},
        {"text file", [](const fs::path& p) { write_bytes(p / "dataset.db", "just some words, long enough to fill a header and more"); },
         "This project's dataset.db is damaged or is not a Vantrel project database."},
        {"empty database", [](const fs::path& p) { fs::remove(p / "dataset.db"); (void)Database::open(p / "dataset.db")->execute("PRAGMA user_version = 1"); },
         "This project's dataset.db is damaged or is not a Vantrel project database."},
        {"missing metadata", [](const fs::path& p) { fs::remove(p / "metadata.json"); },
         "This project is incomplete or some required files are missing."},
        {"garbage metadata", [](const fs::path& p) { write_bytes(p / "metadata.json", "{\"projectId\":"); },
         "The project metadata is damaged."},
        {"unreadable metadata", [](const fs::path& p) { fs::remove(p / "metadata.json"); fs::create_directory(p / "metadata.json"); },
         "This project is incomplete or some required files are missing."},
        {"newer schema",
         [](const fs::path& p) {
             (void)Database::open(p / "dataset.db")->execute("INSERT INTO schema_migrations VALUES (" +
                                                             std::to_string(kLatestSchemaVersion + 1) + ", 'later')");
         },
         "This project was created by a newer version of Vantrel Studio. Update the app to open it."},
    };
    for (const Case& c : cases) {
        const fs::path project = dir.path() / "damaged.vantrel";
        // The same name is used for each case, so the last copy has to go first; otherwise damages
        // would add up and the wrong sentence could appear.
        fs::remove_all(project);
        fs::copy(healthy, project, fs::copy_options::recursive);
        c.damage(project);
        // Taken after the damage, which is itself a change. The databases opened inside the damage
        // functions are temporaries and are gone by now.
        const auto before = contents(project);
        // Read separately because contents() records only where a link points, not the bytes
        // behind it.
        const std::string elsewhere_before = read_bytes(elsewhere);
        const fs::path out = dir.path() / "out";
        fs::create_directories(out);
        // All commands run on the same damaged copy, with one comparison after the loop, so a
        // change made by any of them shows there.
        for (const auto& [command, args] : every_command(project, out)) {
            Reply reply = call(command, args);
            EXPECT_EQ(reply.kind, Reply::Kind::failure) << c.name << ": " << command;
            EXPECT_EQ(reply.message, c.sentence) << c.name << ": " << command;
        }
        EXPECT_EQ(contents(project), before) << c.name;
        EXPECT_EQ(read_bytes(elsewhere), elsewhere_before) << c.name;
        EXPECT_TRUE(fs::is_empty(out)) << c.name;
        // SQLite puts its write-ahead log beside the real file, so this file would show that the
        // database had been opened through the link.
        EXPECT_FALSE(fs::exists(dir.path() / "elsewhere.db-wal")) << c.name;
    }
}

// On a read-only file system a project opens, lists and exports. The folder is
// mounted read-only over itself in a mount namespace of a child process, so
// nothing can write to it whatever the user (root ignores file modes).
TEST(ProjectOpener, ReadOnlyMediaOpenListAndExport) {
    TempDir dir;
    const fs::path project = committed_project(dir, "readonly", kRows);
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    const auto before = contents(project);

    // The mounts are made in a child so that the parent keeps its own view of the file system, and
    // they vanish with the child's namespace when it exits.
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The order matters. A new namespace comes first, then private propagation, without which
        // the mounts could spread back to the parent's namespace. Binding the folder onto itself
        // makes it a mount point, and only a second call can make it read-only, since a plain bind
        // ignores that flag.
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(project.c_str(), project.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, project.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            ::_exit(77);  // no mount namespace here
        }
        // A gtest failure in the child would be lost with its copy of the process, so mismatches
        // are counted, printed to stderr and passed on as the exit status. _exit is used so that
        // no destructors run in the child on its copies of the parent's objects, such as `dir`.
        int failures = 0;
        // On a read-only mount this fails even for root. If the folder is still writable the child
        // leaves with 78, which the parent reports as a failure and not as a skip.
        if (::access(project.c_str(), W_OK) == 0) ::_exit(78);
        for (const auto& [command, args] : every_command(project, out)) {
            // The five commands named here must fail on read-only media and the rest must succeed.
            const bool reads = command != "save_prisma_report" && command != "apply_quality_screening" &&
                               command != "find_possible_duplicates" && command != "restore_duplicate" &&
                               command != "dismiss_possible_duplicate";
            Reply reply = call(command, args);
            // Catches both kinds of mismatch: a reader that failed and a writer that reported
            // success.
            if (reads != (reply.kind == Reply::Kind::ok)) {
                ++failures;
                std::fprintf(stderr, "%s: %s\n", command.c_str(), reply.message.c_str());
            }
        }
        ::_exit(failures == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status means something only if the child exited by itself; a child killed by a
    // signal stops the test here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "this system cannot make a read-only mount";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a reading command failed or a writing one succeeded on read-only media";
    EXPECT_EQ(contents(project), before);
    // `out` lies beside the project, outside the read-only mount, so the exports can be written.
    EXPECT_TRUE(fs::exists(out / "d.csv"));
    EXPECT_TRUE(fs::exists(out / "p.csv"));
}

// A project of an earlier version on read-only media cannot be upgraded: one
// sentence says so; where the folder can be written, reading upgrades it.
// A folder on the way that is a link (a home folder on another disk) is the
// user's own layout: projects there are saved, opened and written as anywhere.
TEST(ProjectOpener, ProjectsInALinkedFolderSaveOpenAndWrite) {
    TempDir dir;
    fs::create_directory(dir.path() / "disk");
    fs::create_directory_symlink(dir.path() / "disk", dir.path() / "documents");
    auto source = dir.write("linked.csv", std::string("Title,Authors,Year,Source title,DOI\n") + std::string(kRows));
    // The project is named through the link in all three commands, while the last check looks for
    // it under the real folder.
    const std::string project = (dir.path() / "documents" / "linked.vantrel").string();
    // In this order, since the commit creates the project that the other two commands use.
    for (const auto& [name, args] : std::vector<std::pair<std::string, Json>>{
             {"commit_import", {{"sourcePath", source.string()}, {"projectPath", project}}},
             {"open_project", {{"projectPath", project}}},
             {"apply_quality_screening", {{"projectPath", project}, {"label", "x"}, {"rule", {{"ft50", true}}}}},
         }) {
        Reply reply = call(name, args);
        EXPECT_EQ(reply.kind, Reply::Kind::ok) << name << ": " << reply.message;
    }
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "disk" / "linked.vantrel" / "dataset.db"));
}

TEST(ProjectOpener, ReadingAnEarlierProjectUpgradesItWhereItCan) {
    TempDir dir;
    const fs::path project = committed_project(dir, "earlier", kRows);
    // Version 9 as it was: the original rows in papers, no texts table.
    {
        // The block closes this connection before the program opens the same file.
        Database database = *Database::open(project / "dataset.db");
        // The steps depend on each other: the column is added and filled from paper_texts before
        // that table is dropped. Deleting the migrations from 10 on leaves 9 as the highest
        // recorded version, which is what makes opening the project upgrade it.
        ASSERT_TRUE(database.execute(
            "ALTER TABLE papers ADD COLUMN original_record_json TEXT NOT NULL DEFAULT '{}';"
            "UPDATE papers SET original_record_json = (SELECT original_record_json FROM paper_texts WHERE paper_id = papers.id);"
            "DROP TABLE paper_texts; DELETE FROM schema_migrations WHERE version >= 10;"));
    }
    Reply opened = call("open_project", {{"projectPath", project.string()}});
    ASSERT_EQ(opened.kind, Reply::Kind::ok) << opened.message;
    EXPECT_EQ(opened.value["project"]["schemaVersion"], kLatestSchemaVersion);
    // The upgrade must build the table again with one row per paper: four rows in kRows less the
    // identical one.
    EXPECT_EQ(database_rows(project / "dataset.db", "SELECT COUNT(*) FROM paper_texts"),
              (std::vector<std::vector<std::string>>{{"3"}}));
}

// Two windows confirming the same pairs at the same time: each pair is
// confirmed once, and the ledger holds one row per paper that left.
TEST(ProjectOpener, TwoWritersConfirmingTheSamePairsNeverDoubleTheLedger) {
    TempDir dir;
    std::string rows;
    const char* words[] = {"river", "market", "labour", "policy", "health", "school", "energy", "garden", "museum",
                           "harbor", "forest", "castle", "bridge", "island", "valley", "desert", "planet", "temple",
                           "meadow", "canyon", "glacier", "prairie", "lagoon", "summit", "tundra", "savanna", "delta",
                           "fjord", "volcano", "estuary", "plateau", "marsh", "reef", "oasis", "geyser", "steppe", "atoll"};
    int n = 0;
    for (const char* word : words) {
        ++n;
        // For the first word this gives "Studies of the river riv question" by Author1, A., from
        // 1951. Author number, year and journal change with each word, so that rows of different
        // words are not taken for pairs.
        const std::string title = std::string("Studies of the ") + word + " " + std::string(word).substr(0, 3) + " question";
        rows += title + ",\"Author" + std::to_string(n) + ", A.\"," + std::to_string(1950 + n) + ",Journal " + word + ",\n";
        std::string upper = title;
        // Despite its name, `upper` begins with a small letter. With the given name Anne and a DOI
        // as well, the twin differs enough to be kept at import and queued for review.
        upper[0] = 's';
        rows += upper + ",\"Author" + std::to_string(n) + ", Anne\"," + std::to_string(1950 + n) + ",Journal " + word +
                ",10.1/" + word + "\n";
    }
    const fs::path project = committed_project(dir, "race", rows);
    Reply listed = call("list_possible_duplicates", {{"projectPath", project.string()}});
    ASSERT_EQ(listed.kind, Reply::Kind::ok);
    // Guards the test's worth: with few pairs the two writers would hardly overlap. The 37 words
    // are meant to give one pair each.
    ASSERT_GE(listed.value.size(), 30u);
    const auto papers_before = database_rows(project / "dataset.db", "SELECT COUNT(*) FROM papers");

    std::vector<pid_t> children;
    for (int writer = 0; writer < 2; ++writer) {
        pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            int confirmed = 0;
            for (size_t i = 0; i < listed.value.size(); ++i) {
                // The writers start from opposite ends: with 37 pairs one takes 0, 1, 2 and the
                // other 36, 35, 34. They meet near the middle, where they compete for the same
                // pairs, and after that each asks for pairs the other has already confirmed.
                const Json& pair = listed.value[writer == 0 ? i : listed.value.size() - 1 - i];
                Reply reply = call("confirm_duplicate", {{"projectPath", project.string()},
                                                         {"firstPaperId", pair["first"]["paperId"]},
                                                         {"secondPaperId", pair["second"]["paperId"]}});
                // Not found is the expected answer once the other writer has confirmed the pair.
                // Any other message, a busy project included, ends the child with 250.
                if (reply.kind == Reply::Kind::ok) ++confirmed;
                else if (reply.message != "That possible duplicate could not be found.") ::_exit(250);
            }
            ::_exit(confirmed);
        }
        children.push_back(child);
    }
    // The count travels in the exit status, which holds 0 to 255, so the number of pairs must stay
    // below the 250 kept for errors.
    int confirmed = 0;
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 250) << "a confirmation failed for another reason";
        confirmed += WEXITSTATUS(status);
    }
    const auto db = project / "dataset.db";
    // Papers that left the project, to be compared with the ledger rows the confirmations wrote.
    const int removed = std::stoi(papers_before[0][0]) - std::stoi(database_rows(db, "SELECT COUNT(*) FROM papers")[0][0]);
    // Filtered by reason, so that rows put in the ledger by an import do not count.
    const auto ledger = database_rows(db, "SELECT json_extract(record_json, '$.paperId') FROM import_duplicates "
                                          "WHERE matched_on = 'Confirmed by reviewer'");
    // A higher sum would mean that both writers were told they had confirmed the same pair; a
    // lower one, that a pair was lost.
    EXPECT_EQ(confirmed, static_cast<int>(listed.value.size()));
    EXPECT_EQ(static_cast<int>(ledger.size()), removed);
    EXPECT_EQ(ledger.size(), listed.value.size());
    // Finds a paper entered twice even where the totals happen to agree.
    EXPECT_EQ(std::set<std::vector<std::string>>(ledger.begin(), ledger.end()).size(), ledger.size());
    // A paper that leaves must take its text row with it.
    EXPECT_EQ(database_rows(db, "SELECT COUNT(*) FROM paper_texts"), database_rows(db, "SELECT COUNT(*) FROM papers"));
}

// A writer that cannot take the lock within the busy timeout says the project
// is busy in another window, and changes nothing.
TEST(ProjectOpener, AWriterKeptOutSaysTheProjectIsBusy) {
    TempDir dir;
    const fs::path project = committed_project(dir, "busy", kRows);
    Database other = *Database::open(project / "dataset.db");
    // IMMEDIATE takes the write lock at once, not at the first write, so the lock is held while
    // both commands below run.
    ASSERT_TRUE(other.execute("BEGIN IMMEDIATE"));
    // Returns only after the busy timeout has passed, so this call is slow by nature.
    Reply saved = call("save_prisma_report", {{"projectPath", project.string()}, {"reportJson", "{}"}});
    EXPECT_EQ(saved.message, kProjectBusy);
    // An open write transaction that has not begun to commit does not block SQLite readers, so
    // listing must work while the lock is held.
    Reply listed = call("list_possible_duplicates", {{"projectPath", project.string()}});
    EXPECT_EQ(listed.kind, Reply::Kind::ok) << "readers are not kept out: " << listed.message;
    ASSERT_TRUE(other.execute("ROLLBACK"));
}
