// The page call plumbing shared by the window and browser mode, and one real
// window under a virtual X server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "host/dropped_files.h"
#include "host/page_calls.h"
#include "support/scoped_state.h"

// Last: glib.h defines a macro ABS, which would break the declaration of the ABS list.
#include <glib.h>

// Replies come back through the GLib main context, so the submitting thread has to keep iterating
// it until they have arrived.
TEST(CommandQueue, RunsCallsInOrderAndAnswersOnTheSubmittingThread) {
    ScopedTitleMatching standard(1);
    std::vector<Json> answers;
    bool answered_elsewhere = false;
    {
        // Declared after the answers and the flag, so the queue is destroyed while the references
        // held by the callback are still valid.
        CommandQueue queue;
        // The thread id in the capture list is taken here, on the test's thread; the one in the
        // body is taken wherever the reply is delivered.
        auto record = [&, test_thread = std::this_thread::get_id()](Reply reply) {
            answered_elsewhere |= std::this_thread::get_id() != test_thread;
            answers.push_back(reply_line(reply));
        };
        // Each read directly follows a write of a different level than the one before, so a call
        // that overtook another would show up as a wrong number.
        for (int level : {0, 2, 1, 2}) {
            queue.submit({"set_title_matching", {{"level", level}}}, record);
            queue.submit({"get_title_matching", Json::object()}, record);
        }
        queue.submit({"no_such_command", Json::object()}, record);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Four levels with two calls each, plus the unknown command, make 9 answers. FALSE keeps
        // the iteration from blocking, so the deadline is still checked when nothing arrives.
        while (answers.size() < 9 && std::chrono::steady_clock::now() < deadline) {
            if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(answers.size(), 9u) << "the queue did not answer every call within 60 s";
    }
    EXPECT_FALSE(answered_elsewhere);
    std::vector<Json> expected;
    for (int level : {0, 2, 1, 2}) {
        expected.push_back(Json{{"ok", level}});
        expected.push_back(Json{{"ok", level}});
    }
    expected.push_back(Json{{"error", "unknown command `no_such_command`"}});
    EXPECT_EQ(answers, expected);
}

TEST(DroppedFiles, KeepsTheLocalPathsOfFileAddressesOnly) {
    // Of seven addresses three survive, in their given order. The host may be empty or localhost,
    // but not another machine. Escapes are decoded, and the result must be valid UTF-8: %C3%A9 is,
    // a lone %E9 is not.
    const std::vector<std::string> uris = {
        "file:///home/ana/Reviews/scopus%20export.csv",
        "file://localhost/home/ana/wos.txt",
        "https://example.org/paper.ris",
        "file://fileserver/share/records.bib",
        "file:///home/ana/%C3%A9tude.ris",
        "file:///home/ana/latin%E9.ris",
        "not an address",
    };
    EXPECT_EQ(local_file_paths(uris), (std::vector<std::string>{"/home/ana/Reviews/scopus export.csv",
                                                                  "/home/ana/wos.txt", "/home/ana/\u00e9tude.ris"}));
}

TEST(Window, OpensThePageAndAnswersOneCallUnderXvfb) {
    g_autofree char* xvfb_run = g_find_program_in_path("xvfb-run");
    if (!xvfb_run) GTEST_SKIP() << "xvfb-run is not installed";
    // The time limit turns a hung window into a failing exit status, and 2>&1 puts error output
    // into the same pipe as the lines checked below.
    std::string command = "timeout 120 xvfb-run -a -s '-screen 0 1600x1000x24' env VANTREL_SMOKE_TEST=1 '" +
                          std::string(VANTREL_BINARY) + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // The pipe is read to its end first, so the program can't stall on a full pipe while it is
    // being waited for.
    int status = pclose(pipe);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("title: Vantrel Studio\n"), std::string::npos) << output;
    EXPECT_NE(output.find(R"(status: {"appVersion":"0.3.0-beta.1","storageMode":"local","processingMode":"on-device"})"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("rejection: unknown command `Get_System_Status`"), std::string::npos) << output;
    EXPECT_NE(output.find("blocked: script-src-elem\n"), std::string::npos) << output;
    EXPECT_NE(output.find("location: app://vantrel/index.html"), std::string::npos) << output;
}
