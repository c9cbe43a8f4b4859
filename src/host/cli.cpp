/*
 * Runs the program's commands from a shell, either one per process or as a stream of JSON lines,
 * and prints the help and start-failure texts. Both ways check nesting depth before parsing, then
 * hand a command name and a JSON argument object to the shared command table, which answers with a
 * Reply. A single call turns that Reply into output text and an exit code; a batch turns it into
 * one answer line and goes on. Only the single call shows progress on the terminal.
 */
#include "host/cli.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <optional>

#include "core/json_depth.h"
#include "host/command_table.h"
#include "host/page_calls.h"

void print_help(std::ostream& out) {
    // The exit codes and line formats promised here are produced by run_call and run_batch, so a
    // change there needs the same change in this text.
    out << "Vantrel Studio - a local-first workspace for literature reviews\n"
           "\n"
           "Usage:\n"
           "  vantrel-studio                     open the window; without a display (no DISPLAY or\n"
           "                                     WAYLAND_DISPLAY) serve the page in browser mode\n"
           "  vantrel-studio --browser [--port N] [--dialog-answers FILE]\n"
           "                                     serve the page on 127.0.0.1 (a free port unless N is\n"
           "                                     given) and print its address with this launch's\n"
           "                                     access token; open that address in a web browser.\n"
           "                                     Ctrl+C stops it. FILE (for tests) holds a JSON array\n"
           "                                     of answers given in turn to the file dialogs: a list\n"
           "                                     of paths, a path, or null for a cancelled dialog\n"
           "  vantrel-studio call COMMAND [JSON] run one command with a JSON object of arguments;\n"
           "                                     prints the JSON result and exits 0, or prints the\n"
           "                                     failure sentence on stderr and exits 1; an unknown\n"
           "                                     command or undecodable arguments exit 2\n"
           "  vantrel-studio batch               read one request per line on stdin,\n"
           "                                     {\"command\":NAME,\"args\":{...}}, and answer each with\n"
           "                                     one line {\"ok\":RESULT} or {\"error\":SENTENCE};\n"
           "                                     settings such as the title-matching level last\n"
           "                                     across lines\n"
           "  vantrel-studio --help              show this text\n"
           "\n"
           "VANTREL_DATA_DIR overrides the per-user data folder.\n";
}

int report_failed_start(std::string_view reason) {
    std::cerr << "Vantrel Studio failed to start\n" << reason << '\n';
    return 1;
}

namespace {

// On a terminal, long work shows one status line on stderr that it rewrites in
// place ("scopus.csv: 42% (118 of 281 MB)") and clears before the answer.
class TerminalProgress {
public:
    TerminalProgress() {
        // When stderr is redirected, no scope is opened, so logs and pipes never receive the
        // control sequences. The callback keeps `this`, so the object must stay in place while the
        // scope lives.
        if (::isatty(STDERR_FILENO)) scope_.emplace([this](const ProgressReport& report) { show(report); });
    }
    ~TerminalProgress() {
        // Carriage return plus the erase-to-end-of-line sequence leaves the cursor on an empty
        // line; nothing is written if no report ever came.
        if (shown_) std::fputs("\r\033[K", stderr);
    }

private:
    void show(const ProgressReport& report) {
        shown_ = true;
        // A total of 0 marks work without a measurable size: only its name is shown, and the early
        // return keeps the division below from a zero divisor.
        if (report.total == 0) {  // a named phase
            std::fprintf(stderr, "\r\033[K%s", report.item.c_str());
            std::fflush(stderr);
            return;
        }
        // Integer division rounds down: 118,900,000 of 281,000,000 bytes gives 42 percent, shown
        // as 118 of 281 MB.
        const uint64_t percent = report.total == 0 ? 0 : report.done * 100 / report.total;
        constexpr uint64_t kMegabyte = 1000 * 1000;
        std::fprintf(stderr, "\r\033[K%s: %llu%% (%llu of %llu MB)", report.item.c_str(),
                     static_cast<unsigned long long>(percent), static_cast<unsigned long long>(report.done / kMegabyte),
                     static_cast<unsigned long long>(report.total / kMegabyte));
        std::fflush(stderr);
        shown_ = true;
    }

    bool shown_ = false;
    // Declared after shown_, so it is destroyed first and the flag its callback writes outlives
    // it.
    std::optional<ProgressScope> scope_;
};

Reply run_batch_line(std::string_view line) {
    // Checked on the raw text, so a line nested too deeply is answered with an error and never
    // reaches the parser.
    if (nested_too_deeply(line)) return Reply{Reply::Kind::bad_arguments, nullptr, std::string(kTooDeepSentence)};
    auto request = parse_json(line);
    if (!request || !request->is_object() || !request->contains("command") || !(*request)["command"].is_string()) {
        return Reply{Reply::Kind::bad_arguments, nullptr, "each line must be {\"command\":NAME,\"args\":{...}}"};
    }
    Json args = request->value("args", Json::object());
    // An explicit null counts the same as absent args: the command gets an empty object.
    if (args.is_null()) args = Json::object();
    return command_table().dispatch((*request)["command"].get<std::string>(), args);
}

}  // namespace

int run_call(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::cerr << "call needs a command name\n";
        return 2;
    }
    Json arguments = Json::object();
    if (args.size() > 1) {
        if (nested_too_deeply(args[1])) {
            std::cerr << kTooDeepSentence << '\n';
            return 2;
        }
        auto parsed = parse_json(args[1]);
        if (!parsed || !parsed->is_object()) {
            std::cerr << "the arguments must be one JSON object\n";
            return 2;
        }
        arguments = std::move(*parsed);
    }
    Reply reply;
    {
        // The inner block ends before the reply is printed, so the destructor has already cleared
        // the status line when the result or sentence appears.
        TerminalProgress progress;
        reply = command_table().dispatch(args[0], arguments);
    }
    switch (reply.kind) {
        case Reply::Kind::ok: std::cout << dump_json(reply.value) << '\n'; return 0;
        case Reply::Kind::failure: std::cerr << reply.message << '\n'; return 1;
        // Covers both bad_arguments and unknown_command, keeping a malformed call (2) apart from a
        // command that ran and failed (1).
        default: std::cerr << reply.message << '\n'; return 2;
    }
}

int run_batch(std::istream& in, std::ostream& out) {
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines get no answer; counting the carriage return as blank also skips empty lines
        // from input with CRLF endings.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        out << dump_json(reply_line(run_batch_line(line))) << '\n';
        // Flushed per answer, so a client that waits for each reply before sending its next
        // request is not left hanging on buffered output.
        out.flush();
    }
    // Failed requests show up only in their answer lines; the exit code stays 0.
    return 0;
}
