/*
 * Tests how a command name and its JSON arguments become an answer, at three depths. Some tests
 * use CommandTable and Arguments directly with small commands of their own, some feed lines to
 * run_batch in this process, and some start the real program through a shell to see its exit code
 * and both outputs. The title matching level outlives a single call, so the batch test sets a
 * known level before it begins.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>
#include <new>
#include <sstream>
#include <system_error>

#include "core/json.h"
#include "core/json_depth.h"
#include "host/cli.h"
#include "host/command_table.h"
#include "journals/matching.h"
#include "support/scoped_state.h"

namespace {

// Runs batch mode on text in memory. It works in the test's own process, so a level set by one of
// the lines remains set afterwards.
std::string batch(const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    run_batch(in, out);
    return out.str();
}

// Runs the real program and returns its exit code, stdout and stderr.
struct Run { int code; std::string out; std::string err; };
// args is pasted into a shell command line, so callers must quote JSON themselves and may use
// redirections such as "batch < file".
Run run_program(const std::string& args) {
    // mkstemp writes the final name over the X's, so this has to be a writable array. Only the
    // name is needed: the descriptor is closed at once and the shell's redirection fills the file.
    char err_template[] = "/tmp/vantrel-stderr-XXXXXX";
    close(mkstemp(err_template));
    std::string err_file = err_template;
    // `timeout` gives a program that never ends a deadline (exit code 124).
    std::string command = "timeout 60 " + std::string(VANTREL_BINARY) + " " + args + " 2>" + err_file;
    // popen gives a pipe for stdout alone, which is why stderr takes the way through a file.
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    // pclose waits for the command to end, so stderr is complete when the file is read next.
    int status = pclose(pipe);
    std::ifstream err_stream(err_file);
    std::string err((std::istreambuf_iterator<char>(err_stream)), {});
    std::remove(err_file.c_str());
    return {WEXITSTATUS(status), out, err};
}

}  // namespace

TEST(Dispatch, TitleMatchingLevelLastsAcrossBatchLines) {
    // Begins at level 1, the value the first reply below expects, whatever ran earlier in this
    // process.
    ScopedTitleMatching standard(1);
    // Nine lines give eight replies, because the blank one is skipped. Level 3 fits the range 0 to
    // 255 and is refused by the command itself; 256, -1 and the text "1" are already refused while
    // the arguments are decoded. None of the four changes the level, so the last reply is still 2.
    EXPECT_EQ(batch("{\"command\":\"get_title_matching\"}\n"
                    "{\"command\":\"set_title_matching\",\"args\":{\"level\":2}}\n"
                    "\n"
                    "{\"command\":\"get_title_matching\",\"args\":{}}\n"
                    "{\"command\":\"set_title_matching\",\"args\":{\"level\":3}}\n"
                    "{\"command\":\"set_title_matching\",\"args\":{\"level\":256}}\n"
                    "{\"command\":\"set_title_matching\",\"args\":{\"level\":-1}}\n"
                    "{\"command\":\"set_title_matching\",\"args\":{\"level\":\"1\"}}\n"
                    "{\"command\":\"get_title_matching\"}\n"),
              "{\"ok\":1}\n{\"ok\":2}\n{\"ok\":2}\n{\"error\":\"Unknown title matching level.\"}\n"
              "{\"error\":\"invalid args `level` for command `set_title_matching`: expected an integer from 0 to 255\"}\n"
              "{\"error\":\"invalid args `level` for command `set_title_matching`: expected an integer from 0 to 255\"}\n"
              "{\"error\":\"invalid args `level` for command `set_title_matching`: expected an integer from 0 to 255\"}\n"
              "{\"ok\":2}\n");
}

TEST(Dispatch, DecodingStopsAtTheFirstBadArgumentInOrder) {
    CommandTable table;
    int runs = 0;
    // The arguments are decoded one after another, and a bad one does not leave the lambda. The
    // first failure decides the message, and a.run calls its body only if every argument was good;
    // runs counts those calls.
    table.add("probe", [&](Arguments& a) {
        auto path = a.text("projectPath");
        auto sort = a.optional_text("sort");
        auto limit = a.u32("limit");
        auto flag = a.boolean("flag");
        auto bytes = a.byte_list("bytes");
        auto mapping = a.mapping("mapping");
        return a.run([&]() -> Result<Json> {
            ++runs;
            // The reply repeats what was decoded, so the successful cases can be checked through
            // one string. An absent sort is written as null.
            return Json{{"path", path}, {"sort", sort ? Json(*sort) : Json()}, {"limit", limit}, {"flag", flag},
                        {"bytes", bytes.size()}, {"journal", mapping.every_file.names[3]}};
        });
    });
    struct Case { const char* args; const char* message; };
    // The first two rows hold two mistakes each and must report the one decoded first: with "sort"
    // wrong and "projectPath" missing, the message is about projectPath. 4294967296 is 2 to the
    // power 32, one more than the largest value allowed for limit.
    for (auto [args, message] :
         {Case{R"({"sort":1})", "invalid args `projectPath` for command `probe`: missing required key projectPath"},
          Case{R"({"projectPath":"p","sort":3,"limit":"x"})", "invalid args `sort` for command `probe`: expected a string or null"},
          Case{R"({"projectPath":"p"})", "invalid args `limit` for command `probe`: missing required key limit"},
          Case{R"({"projectPath":"p","limit":4294967296})",
               "invalid args `limit` for command `probe`: expected an integer from 0 to 4294967295"},
          Case{R"({"projectPath":"p","limit":1.5})",
               "invalid args `limit` for command `probe`: expected an integer from 0 to 4294967295"},
          Case{R"({"projectPath":"p","limit":1,"flag":1})", "invalid args `flag` for command `probe`: expected true or false"},
          Case{R"({"projectPath":"p","limit":1,"flag":true,"bytes":[1,256]})",
               "invalid args `bytes` for command `probe`: expected an array of integers from 0 to 255"},
          Case{R"({"projectPath":"p","limit":1,"flag":true,"bytes":[],"mapping":{"journal":null}})",
               "invalid args `mapping` for command `probe`: expected text for `journal`"}}) {
        Reply reply = table.dispatch("probe", *parse_json(args));
        EXPECT_EQ(reply.kind, Reply::Kind::bad_arguments) << args;
        EXPECT_EQ(reply.message, message);
    }
    // None of the bad calls may have reached the body of the command.
    EXPECT_EQ(runs, 0);

    // An absent optional and a null one are the same.
    for (const char* args : {R"({"projectPath":"p","limit":7,"flag":false,"bytes":[0,255]})",
                             R"({"projectPath":"p","sort":null,"limit":7,"flag":false,"bytes":[0,255],"mapping":null})"}) {
        // The bytes 0 and 255 are both ends of the permitted range and must be accepted. With no
        // mapping the journal name is empty.
        Reply reply = table.dispatch("probe", *parse_json(args));
        ASSERT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
        EXPECT_EQ(dump_json(reply.value), R"({"path":"p","sort":null,"limit":7,"flag":false,"bytes":2,"journal":""})");
    }
    EXPECT_EQ(runs, 2);
}

TEST(Dispatch, MappingIsOneForEveryFileOrOnePerFilePath) {
    auto decode = [](const char* args) {
        Json object = *parse_json(args);
        Arguments arguments(object, "probe");
        return arguments.mapping("mapping");
    };
    // Text values directly under "mapping" make one mapping that answers for any path. named keeps
    // a field given as empty apart from one not mentioned: language (index 8) is named although
    // empty, document type (index 7) is not.
    SourceMappings single = decode(R"({"mapping":{"title":"Name","language":""}})");
    EXPECT_TRUE(single.by_path.empty());
    EXPECT_EQ(single.for_path("/any.csv").names[0], "Name");
    EXPECT_TRUE(single.for_path("/any.csv").named[8]) << "an empty language was named";
    EXPECT_FALSE(single.for_path("/any.csv").named[7]) << "document type was not named";

    // Objects as values make the keys file paths, and each path then gets its own mapping.
    SourceMappings per_file = decode(R"({"mapping":{"/a.csv":{"title":"Name"},"/b.csv":{"title":"Heading"}}})");
    EXPECT_EQ(per_file.for_path("/a.csv").names[0], "Name");
    EXPECT_EQ(per_file.for_path("/b.csv").names[0], "Heading");
    EXPECT_TRUE(per_file.for_path("/c.csv").all_empty()) << "a file without a mapping is recognised automatically";
}

TEST(Dispatch, CliDoorsAndExitCodes) {
    // call prints the bare value, whereas batch wraps it in {"ok":...}.
    auto status = run_program("call get_system_status");
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(status.out, "{\"appVersion\":\"0.3.0-beta.1\",\"storageMode\":\"local\",\"processingMode\":\"on-device\"}\n");

    // Level 9 passes decoding and is refused by the command, which gives exit code 1. Level 300
    // below does not fit 0 to 255 and gives 2, the code also used for an unknown command and for
    // arguments that are not JSON.
    auto failure = run_program("call set_title_matching '{\"level\":9}'");
    EXPECT_EQ(failure.code, 1);
    EXPECT_EQ(failure.err, "Unknown title matching level.\n");

    EXPECT_EQ(run_program("call set_title_matching '{\"level\":300}'").code, 2);
    auto unknown = run_program("call Get_System_Status");
    EXPECT_EQ(unknown.code, 2);
    EXPECT_EQ(unknown.err, "unknown command `Get_System_Status`\n");
    EXPECT_EQ(run_program("call get_system_status 'not json'").code, 2);

    auto help = run_program("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("vantrel-studio batch"), std::string::npos);
    EXPECT_EQ(batch("{\"command\":\"open_Project\"}\nnot json\n"),
              "{\"error\":\"unknown command `open_Project`\"}\n"
              "{\"error\":\"each line must be {\\\"command\\\":NAME,\\\"args\\\":{...}}\"}\n");
}

// Arrays nested 100,000 deep (200 KB of brackets) once ended the program; they
// are answered with a sentence and the next line is still served. Nesting as
// deep as the limit is read as usual.
TEST(Dispatch, DeeplyNestedJsonIsAnsweredWithASentence) {
    // nested(2) gives "[[]]"; depth is the number of arrays inside one another, so the text is
    // twice as long.
    auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const std::string too_deep = "{\"error\":\"The request nests its values too deeply to be read.\"}\n";

    char input_template[] = "/tmp/vantrel-deep-XXXXXX";
    close(mkstemp(input_template));
    std::ofstream(input_template) << "{\"command\":\"get_title_matching\",\"args\":" << nested(100000) << "}\n"
                                  << nested(100000) << "\n"
                                  << "{\"command\":\"get_title_matching\",\"args\":{\"x\":" << nested(254) << "}}\n";
    auto run = run_program(std::string("batch < ") + input_template);
    std::remove(input_template);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, too_deep + too_deep + "{\"ok\":1}\n");

    // Half the depth used above, because here the JSON is part of a command line: Linux limits a
    // single argument to 128 KiB, and 200,000 brackets would not fit.
    auto call = run_program("call get_title_matching '{\"x\":" + nested(50000) + "}'");
    EXPECT_EQ(call.code, 2);
    EXPECT_EQ(call.err, "The request nests its values too deeply to be read.\n");

    // Checks both sides of the limit: exactly kJsonDepthLimit levels parse, one more does not.
    EXPECT_TRUE(parse_json(nested(kJsonDepthLimit)));
    EXPECT_FALSE(parse_json(nested(kJsonDepthLimit + 1)));
    EXPECT_TRUE(parse_json("[\"" + std::string(1000, '[') + "\"]")) << "brackets inside text do not nest";
}

// A command that throws (memory, threads, the JSON library) still answers its
// call with one sentence, and the table goes on answering.
TEST(Dispatch, ThrowingCommandsAnswerWithASentence) {
    CommandTable table;
    // Each of the three commands throws in a different way. The exceptions must be caught in
    // dispatch, since a.run, which could have dealt with them, is not used here.
    table.add("memory", [](Arguments&) -> Reply { throw std::bad_alloc(); });
    table.add("thread", [](Arguments&) -> Reply {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread");
    });
    // Asking an array for a text key makes the JSON library throw its own kind of exception.
    table.add("json", [](Arguments&) -> Reply { return Reply{Reply::Kind::ok, Json(Json::array()).at("key"), {}}; });
    table.add("fine", [](Arguments& a) { return a.run([]() -> Result<int> { return 7; }); });
    struct Case {
        const char* command;
        const char* sentence;
    };
    for (auto [command, sentence] : {Case{"memory", "There was not enough memory to finish this task."},
                                     Case{"thread", "Vantrel could not finish this task."},
                                     Case{"json", "Vantrel could not finish this task."}}) {
        // Running out of memory has a sentence of its own; the other two share a general one,
        // which does not pass on the text of the exception.
        Reply reply = table.dispatch(command, Json::object());
        EXPECT_EQ(reply.kind, Reply::Kind::failure) << command;
        EXPECT_EQ(reply.message, sentence) << command;
    }
    // The same table is used after three exceptions, which shows that they left it in working
    // order.
    EXPECT_EQ(table.dispatch("fine", Json::object()).value, 7);
}
