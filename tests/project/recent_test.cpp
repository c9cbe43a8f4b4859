/*
 * Sends the register, list and forget commands for recent projects through the command table and
 * checks both the replies and the registry file on disk. The fixture points the data folder at a
 * temporary directory through the environment, so the commands find the registry without being
 * given its path. Tests build project folders or seed the registry first, then compare order,
 * fields and bytes. The last two involve other processes: two writers compete for the registry,
 * and a writer is killed partway before the list is read again.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "host/command_table.h"
#include "support/kill_point_child.h"
#include "support/scoped_state.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class RecentProjects : public ::testing::Test {
protected:
    fs::path registry() const { return folder.path() / "data" / "recent-projects.json"; }

    // A folder that passes for a complete project.
    fs::path make_project(std::string_view name, std::string_view metadata) const {
        fs::path project = folder.path() / name;
        fs::create_directories(project);
        write_bytes(project / "metadata.json", metadata);
        write_bytes(project / "dataset.db", "");
        return project;
    }

    // A wrong reply kind is recorded but does not stop the test, and the value is returned
    // regardless. Callers that index into it need their own size check.
    static Json ok(std::string_view command, Json args = Json::object()) {
        Reply reply = command_table().dispatch(command, args);
        EXPECT_EQ(reply.kind, Reply::Kind::ok) << command << ": " << reply.message;
        return reply.value;
    }

    static std::string failure(std::string_view command, Json args = Json::object()) {
        Reply reply = command_table().dispatch(command, args);
        EXPECT_EQ(reply.kind, Reply::Kind::failure) << command;
        return reply.message;
    }

    static std::vector<std::string> paths(const Json& list) {
        std::vector<std::string> out;
        for (const auto& entry : list) out.push_back(entry["projectPath"]);
        return out;
    }

    // The names in the data folder that start with `prefix`.
    std::vector<std::string> data_files(std::string_view prefix) const {
        std::vector<std::string> names;
        std::error_code error;
        // With the error_code form, a data folder that does not exist gives an empty range instead
        // of an exception, so the result is an empty vector.
        for (const auto& entry : fs::directory_iterator(folder.path() / "data", error)) {
            std::string name = entry.path().filename().string();
            if (name.starts_with(prefix)) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must stay above data_folder: members are initialised in declaration order, and data_folder's
    // initialiser already calls folder.path(). Destruction runs in reverse, so the folder outlives
    // the environment override.
    TempDir folder;
    ScopedEnvironment data_folder{"VANTREL_DATA_DIR", (folder.path() / "data").string()};
};

}  // namespace

TEST_F(RecentProjects, MissingRegistryIsAnEmptyListAndIsNotCreated) {
    EXPECT_EQ(ok("list_recent_projects"), Json::array());
    EXPECT_FALSE(fs::exists(folder.path() / "data"));
}

TEST_F(RecentProjects, RegisteringPutsTheProjectFirstAndReplacesItsIdentifierOrPath) {
    fs::path a = make_project("A.vantrel", R"({"name":"Review A","projectId":"id-a"})");
    fs::path b = make_project("B.vantrel", R"({"name":"","projectId":"id-b"})");
    fs::path copy = make_project("copy of A.vantrel", R"({"projectId":"id-a","name":7})");

    Json first = ok("register_recent_project", {{"projectPath", a.string()}});
    ASSERT_EQ(first.size(), 1u);
    // The timestamp cannot be predicted, so it is copied from the reply itself. The comparison
    // pins the other fields and allows no extra ones.
    EXPECT_EQ(first[0].dump(), Json({{"projectId", "id-a"},
                                      {"projectName", "Review A"},
                                      {"projectPath", a.string()},
                                      {"lastOpenedAt", first[0]["lastOpenedAt"]},
                                      {"available", true}})
                                   .dump());

    ok("register_recent_project", {{"projectPath", b.string()}});
    // The list goes from [A] to [B, A] to [A, B]: registering A again moves it to the front and
    // leaves two entries, not three.
    Json again = ok("register_recent_project", {{"projectPath", a.string()}});
    EXPECT_EQ(paths(again), (std::vector<std::string>{a.string(), b.string()}));
    EXPECT_NE(again[0]["lastOpenedAt"], first[0]["lastOpenedAt"]);
    EXPECT_EQ(again[1]["projectName"], "");  // an empty name stays empty

    // A copy with the same identifier replaces the entry of the original folder.
    Json copied = ok("register_recent_project", {{"projectPath", copy.string()}});
    // The two paths differ, so the shared id-a is what removed A. B shares neither identifier nor
    // path with the copy and stays second.
    EXPECT_EQ(paths(copied), (std::vector<std::string>{copy.string(), b.string()}));
    EXPECT_EQ(copied[0]["projectName"], "Vantrel Project");

    // The file holds the same list, indented by two spaces, without a final line feed.
    EXPECT_EQ(read_bytes(registry()), copied.dump(2));
    EXPECT_EQ(ok("list_recent_projects"), copied);
    EXPECT_EQ(data_files("recent-projects.json.tmp"), std::vector<std::string>{});
}

TEST_F(RecentProjects, LinkedPathIsStoredResolvedAndForgottenOnlyByThatPath) {
    fs::path real = make_project("Real.vantrel", R"({"projectId":"id-real"})");
    fs::path link = folder.path() / "Link.vantrel";
    fs::create_directory_symlink(real, link);
    // Resolving the real folder too covers a temporary directory that itself lies behind a link,
    // where the plain path would not match.
    std::string resolved = fs::canonical(real).string();

    Json list = ok("register_recent_project", {{"projectPath", link.string()}});
    EXPECT_EQ(paths(list), std::vector<std::string>{resolved});
    // Forgetting does not resolve its argument: the link differs from the stored text, so the call
    // succeeds and the entry stays.
    EXPECT_EQ(paths(ok("forget_recent_project", {{"projectPath", link.string()}})), std::vector<std::string>{resolved});
    EXPECT_EQ(ok("forget_recent_project", {{"projectPath", resolved}}), Json::array());
    EXPECT_EQ(read_bytes(registry()), "[]");
}

TEST_F(RecentProjects, DeletedFolderIsListedUnavailableButKeepsItsStoredValue) {
    fs::path gone = make_project("Gone.vantrel", R"({"projectId":"id-gone"})");
    fs::path kept = make_project("Kept.vantrel", R"({"projectId":"id-kept"})");
    ok("register_recent_project", {{"projectPath", gone.string()}});
    fs::remove_all(gone);

    EXPECT_EQ(ok("list_recent_projects")[0]["available"], false);
    // The new project takes index 0 and pushes the deleted one to index 1. Its value there is
    // still the stored true: registering does not check the disk for older entries, and the
    // listing above did not write its false back.
    EXPECT_EQ(ok("register_recent_project", {{"projectPath", kept.string()}})[1]["available"], true);
    EXPECT_EQ(ok("forget_recent_project", {{"projectPath", kept.string()}})[0]["available"], true);
    EXPECT_EQ(ok("list_recent_projects")[0]["available"], false);
}

TEST_F(RecentProjects, IncompleteOrUnreadableProjectsAreRefusedAndTheListIsUntouched) {
    fs::path complete = make_project("Complete.vantrel", R"({"projectId":"id-1"})");
    ok("register_recent_project", {{"projectPath", complete.string()}});
    std::string before = read_bytes(registry());

    fs::path no_database = folder.path() / "NoDatabase.vantrel";
    fs::create_directories(no_database);
    write_bytes(no_database / "metadata.json", R"({"projectId":"id-2"})");
    fs::path no_metadata = folder.path() / "NoMetadata.vantrel";
    fs::create_directories(no_metadata);
    write_bytes(no_metadata / "dataset.db", "");
    fs::path plain_file = folder.path() / "File.vantrel";
    write_bytes(plain_file, "");

    struct Case {
        fs::path project;
        const char* sentence;
    };
    // A folder without its database, a plain file and an absent path all count as incomplete.
    // Absent metadata is a read failure, and text that does not parse is damage. An empty array
    // and a numeric identifier both parse, so they are reported as a missing identifier instead.
    const Case cases[] = {
        {no_database, "Only a complete .vantrel project can be added to Recent Projects."},
        {plain_file, "Only a complete .vantrel project can be added to Recent Projects."},
        {folder.path() / "Missing.vantrel", "Only a complete .vantrel project can be added to Recent Projects."},
        {no_metadata, "The project metadata could not be read."},
        {make_project("Text.vantrel", "not json"), "The project metadata is damaged."},
        {make_project("Array.vantrel", "[]"), "The project identifier is missing."},
        {make_project("NumberId.vantrel", R"({"projectId":12})"), "The project identifier is missing."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure("register_recent_project", {{"projectPath", c.project.string()}}), c.sentence)
            << c.project;
    }
    EXPECT_EQ(read_bytes(registry()), before);
}

TEST_F(RecentProjects, DamagedRegistryFailsEveryCommandAndIsLeftAlone) {
    fs::path project = make_project("P.vantrel", R"({"projectId":"id-p"})");
    fs::create_directories(folder.path() / "data");
    // Four kinds of damage: an object where an array belongs, text that is not JSON, an entry with
    // a numeric identifier and no other fields, and an entry whose only mistake is a string as its
    // availability.
    for (std::string_view damaged : {"{}", "not json", R"([{"projectId":1}])",
                                     R"([{"projectId":"a","projectName":"b","projectPath":"c","lastOpenedAt":"d","available":"yes"}])"}) {
        write_bytes(registry(), damaged);
        const std::string sentence = "The recent-project list is damaged and needs to be rebuilt.";
        EXPECT_EQ(failure("list_recent_projects"), sentence) << damaged;
        EXPECT_EQ(failure("register_recent_project", {{"projectPath", project.string()}}), sentence) << damaged;
        EXPECT_EQ(failure("forget_recent_project", {{"projectPath", project.string()}}), sentence) << damaged;
        EXPECT_EQ(read_bytes(registry()), damaged);
    }
}

TEST_F(RecentProjects, EntryWithoutAvailabilityIsAccepted) {
    fs::create_directories(folder.path() / "data");
    write_bytes(registry(), R"([{"projectId":"a","projectName":"b","projectPath":"/nowhere","lastOpenedAt":"d"}])");
    // The path matches no entry, yet the list is still written back. That write is what adds the
    // absent availability field as false.
    Json list = ok("forget_recent_project", {{"projectPath", "/elsewhere"}});
    EXPECT_EQ(list[0]["available"], false);
    EXPECT_NE(read_bytes(registry()).find("\"available\": false"), std::string::npos);
}

TEST_F(RecentProjects, DataFolderThatCannotBeFoundOrMadeIsReported) {
    fs::path project = make_project("P.vantrel", R"({"projectId":"id-p"})");
    // A regular file where a parent directory would have to be makes creation fail whatever
    // permissions the user running the test has.
    write_bytes(folder.path() / "a file", "");
    {
        ScopedEnvironment under_a_file("VANTREL_DATA_DIR", (folder.path() / "a file" / "data").string());
        EXPECT_EQ(failure("register_recent_project", {{"projectPath", project.string()}}),
                  "Vantrel could not create its local settings folder.");
    }
    // From here the lookup has to fall back, first to a subfolder of XDG_DATA_HOME. The inner
    // scope ends that setting again, so that the final check runs with no candidate left.
    ScopedEnvironment no_data_folder("VANTREL_DATA_DIR", std::nullopt);
    {
        ScopedEnvironment xdg("XDG_DATA_HOME", (folder.path() / "xdg").string());
        ok("register_recent_project", {{"projectPath", project.string()}});
        EXPECT_TRUE(fs::is_regular_file(folder.path() / "xdg" / "com.vantrel.studio" / "recent-projects.json"));
    }
    ScopedEnvironment no_xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnvironment no_home("HOME", std::nullopt);
    EXPECT_EQ(failure("list_recent_projects"), "Vantrel could not locate its local settings folder.");
}

// The window and a `call` may change the list at the same moment; the lock
// beside the registry makes each see the other's entries.
TEST_F(RecentProjects, WritersInTwoProcessesKeepEveryEntry) {
    // Child 0 takes the even projects and child 1 the odd ones, 20 each. No registration replaces
    // another, so a final count below 40 means a lost write.
    constexpr int kProjects = 40;
    std::vector<fs::path> projects;
    for (int i = 0; i < kProjects; ++i) {
        projects.push_back(make_project("P" + std::to_string(i) + ".vantrel",
                                        R"({"projectId":"id-)" + std::to_string(i) + R"("})"));
    }
    std::vector<pid_t> children;
    for (int parity = 0; parity < 2; ++parity) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = parity; i < kProjects; i += 2) {
                Reply reply = command_table().dispatch("register_recent_project", {{"projectPath", projects[i].string()}});
                // _exit leaves without running destructors or returning into the test runner. A
                // normal return would tear down the fixture and carry on with the parent's tests
                // in a second process.
                if (reply.kind != Reply::Kind::ok) _exit(1);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    // Waiting starts after both forks. Waiting inside the first loop would run the writers one
    // after the other, with nothing to compete for.
    for (pid_t child : children) {
        int status = wait_for_child(child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(ok("list_recent_projects").size(), static_cast<size_t>(kProjects));
}

// A writer killed while it writes leaves the old list.
TEST_F(RecentProjects, WriterKilledMidWayLeavesACompleteRegistry) {
    Json list = Json::array();
    for (int i = 0; i < 4000; ++i) {
        list.push_back({{"projectId", "id-" + std::to_string(i)},
                        {"projectName", "Project " + std::to_string(i)},
                        {"projectPath", (folder.path() / ("P" + std::to_string(i) + ".vantrel")).string()},
                        {"lastOpenedAt", "2026-03-01T09:30:00+00:00"},
                        {"available", false}});
    }
    fs::create_directories(folder.path() / "data");
    write_bytes(registry(), list.dump(2));
    fs::path project = make_project("Busy.vantrel", R"({"projectId":"id-busy"})");

    // Killed with the new list written but not yet synced, and with all of it
    // on disk just before the rename; each next writer removes the leftover before.
    for (const char* point : {"file-flushed:1", "file-before-rename"}) {
        EXPECT_TRUE(dies_at_kill_point(point, [&] {
            command_table().dispatch("register_recent_project", {{"projectPath", project.string()}});
        })) << point << " was not reached";
        // Stays 1 in the second round too: that writer clears the first one's leftover before it
        // dies and leaves its own. Without the clean-up the count would be 2.
        EXPECT_EQ(data_files("recent-projects.json.tmp-").size(), 1u) << point;

        Json after = ok("list_recent_projects");
        // The count is 4000 and not 4001 because both kill points come before the rename that puts
        // the new list in place.
        ASSERT_EQ(after.size(), 4000u) << point;
        EXPECT_EQ(after.back()["projectId"], "id-3999");
    }
    EXPECT_EQ(ok("register_recent_project", {{"projectPath", project.string()}}).size(), 4001u);
    EXPECT_TRUE(data_files("recent-projects.json.tmp-").empty());
}
