// The page call plumbing shared by the window and browser mode, and one real
// window under a virtual X server.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "commands/import/matching.h"
#include "host/page_calls.h"

// Last: glib.h defines a macro ABS, which would break the declaration of the ABS list.
#include <glib.h>

TEST(CommandQueue, RunsCallsInOrderAndAnswersOnTheSubmittingThread) {
    std::vector<Json> answers;
    bool answered_elsewhere = false;
    {
        CommandQueue queue;
        auto record = [&, test_thread = std::this_thread::get_id()](Reply reply) {
            answered_elsewhere |= std::this_thread::get_id() != test_thread;
            answers.push_back(reply_line(reply));
        };
        for (int level : {0, 2, 1, 2}) {
            queue.submit({"set_title_matching", {{"level", level}}}, record);
            queue.submit({"get_title_matching", Json::object()}, record);
        }
        queue.submit({"no_such_command", Json::object()}, record);
        while (answers.size() < 9) g_main_context_iteration(nullptr, TRUE);
    }
    TITLE_MATCHING = 1;
    EXPECT_FALSE(answered_elsewhere);
    std::vector<Json> expected;
    for (int level : {0, 2, 1, 2}) {
        expected.push_back(Json{{"ok", level}});
        expected.push_back(Json{{"ok", level}});
    }
    expected.push_back(Json{{"error", "unknown command `no_such_command`"}});
    EXPECT_EQ(answers, expected);
}

TEST(Window, OpensThePageAndAnswersOneCallUnderXvfb) {
    g_autofree char* xvfb_run = g_find_program_in_path("xvfb-run");
    if (!xvfb_run) GTEST_SKIP() << "xvfb-run is not installed";
    std::string command = "timeout 120 xvfb-run -a -s '-screen 0 1600x1000x24' env VANTREL_SMOKE_TEST=1 '" +
                          std::string(VANTREL_BINARY) + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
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
