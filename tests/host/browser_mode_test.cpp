// Browser mode end to end: the real program serving on 127.0.0.1, driven over
// plain HTTP so that the Host header and the token can be forged.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/text.h"
#include "host/page_resources.h"
#include "support/scoped_state.h"

namespace {

// A child process with its stdout and stderr on pipes; stopped with SIGTERM.
class Program {
public:
    // Starts the program with args as its options. args is taken by value, so the pointers
    // collected in argv stay valid until execv replaces the child.
    explicit Program(std::vector<std::string> args) {
        int out[2], err[2];
        // On this early return pid_ is still -1, which tells the destructor that there is no child
        // to stop.
        if (pipe(out) != 0 || pipe(err) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            std::vector<char*> argv{const_cast<char*>(VANTREL_BINARY)};
            for (auto& arg : args) argv.push_back(arg.data());
            // execv finds the end of the argument list by this null pointer.
            argv.push_back(nullptr);
            execv(VANTREL_BINARY, argv.data());
            // Reached only when execv failed. _exit ends the forked copy at once, without running
            // the exit handlers or flushing the buffers it inherited from the test process.
            _exit(127);
        }
        // The parent must give up its write ends. While it held one, the pipe would never report
        // end of file, and the read loop in finish() would wait forever after the child had gone.
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~Program() {
        // The check matters beyond tidiness: kill with -1 would signal every process the user may
        // signal. pid_ is -1 when nothing was started and again after finish().
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            wait_for_child(pid_, std::chrono::seconds(30));
        }
        close(out_);
        close(err_);
    }

    // One line of stdout, or nothing when none comes within the time.
    std::optional<std::string> read_line(std::chrono::seconds timeout = std::chrono::seconds(20)) {
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        char c;
        while (std::chrono::steady_clock::now() < deadline) {
            // Reads a single byte at a time so that nothing after the newline is taken from the
            // pipe; a later call then starts at the next line. The wait is cut into slices of 100
            // ms so that the deadline is looked at even when the program stays silent.
            pollfd ready{out_, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) continue;
            // End of file or an error gives up the line, even when part of it has already arrived.
            if (read(out_, &c, 1) != 1) return std::nullopt;
            if (c == '\n') return line;
            line += c;
        }
        return std::nullopt;
    }

    // Waits for the program to end; its exit code and everything it wrote on stderr.
    std::pair<int, std::string> finish() {
        int status = wait_for_child(pid_, std::chrono::seconds(30));
        // The child has been waited for, so its number may be given to another process; forgetting
        // it keeps the destructor from signalling that one.
        pid_ = -1;
        std::string text;
        char buffer[512];
        for (ssize_t n; (n = read(err_, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
        // A program ended by a signal has no exit code and is reported as -1.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
    }

    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
};

// status stays 0 when the connection or the sending failed or no complete head came back, so any
// comparison with a real HTTP status then fails.
struct HttpAnswer {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

// Sends one request over a connection of its own and reads the whole answer. The connection goes
// to loopback whatever host says; host only fills the header.
HttpAnswer http(uint16_t port, const std::string& method, const std::string& target, const std::string& host,
                const std::string& body = "") {
    HttpAnswer answer;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    timeval limit{30, 0};  // a server that stops answering fails the test instead of hanging it
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return answer;
    }
    // "Connection: close" is what ends the read loop below: the answer is complete when the server
    // closes. Content-Length is sent for GET as well, where it is 0 for the empty body.
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: " + host +
                          "\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body;
    if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
        close(fd);
        return answer;
    }
    std::string response;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) response.append(buffer, n);
    close(fd);

    size_t head_end = response.find("\r\n\r\n");
    if (head_end == std::string::npos) return answer;
    // Everything after the blank line is kept as it came, with no decoding, so tests can compare
    // it byte for byte.
    answer.body = response.substr(head_end + 4);
    std::string head = response.substr(0, head_end);
    // In "HTTP/1.1 403 Forbidden" the first space is at index 8, so the three characters from
    // index 9 give 403.
    answer.status = std::stoi(head.substr(head.find(' ') + 1, 3));
    // at stands on the line break before the header being read, beginning with the one that ends
    // the status line. The last header has no break after it because head stops before the blank
    // line; next is then npos, which takes the rest and ends the loop. Of repeated headers the
    // last value stays.
    for (size_t at = head.find("\r\n"); at != std::string::npos;) {
        size_t next = head.find("\r\n", at + 2);
        std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
        size_t colon = line.find(':');
        answer.headers[ascii_lower(line.substr(0, colon))] = std::string(trim(line.substr(colon + 1)));
        at = next;
    }
    return answer;
}

// A browser-mode program started with `--browser --port 0` and the given options.
class Served {
public:
    explicit Served(std::vector<std::string> options = {}) : program_(arguments(std::move(options))) {
        // This line is also the signal that the program is ready, so no request goes out before
        // it. If none comes in time or it has another form, port stays 0, which is why the tests
        // assert on port first.
        auto line = program_.read_line();
        std::smatch match;
        static const std::regex address(R"(Vantrel Studio is serving on http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{64}))");
        // regex_match wants the whole line to fit, so text before or after the address counts as a
        // failure. The match refers into *line, which therefore has to outlive it.
        if (line && std::regex_match(*line, match, address)) {
            port = static_cast<uint16_t>(std::stoi(match[1]));
            token = match[2];
        }
    }

    std::string host() const { return "127.0.0.1:" + std::to_string(port); }
    HttpAnswer get(const std::string& target) { return http(port, "GET", target, host()); }
    HttpAnswer post(const std::string& target, const Json& request, const std::string& host_name = "") {
        return http(port, "POST", target, host_name.empty() ? host() : host_name, dump_json(request));
    }
    // The answer of one properly addressed call, or null when it was not answered with JSON.
    Json call(const std::string& command, Json args = Json::object()) {
        // A command that fails is also answered with status 200 and an "error" object, so callers
        // compare the whole reply and not just whether one came.
        HttpAnswer answer = post("/call?token=" + token, Json{{"command", command}, {"args", std::move(args)}});
        if (answer.status != 200) return nullptr;
        return parse_json(answer.body).value_or(nullptr);
    }

    // The program's resident memory in bytes, from /proc.
    size_t resident_bytes() const {
        std::ifstream status("/proc/" + std::to_string(program_.pid()) + "/status");
        for (std::string line; std::getline(status, line);) {
            // The value follows the six characters of "VmRSS:" and is given in kB. From "VmRSS:
            // 5120 kB" stoull skips the blanks, stops after 5120, and the result is 5242880.
            // Without such a line the answer is 0.
            if (line.starts_with("VmRSS:")) return std::stoull(line.substr(6)) * 1024;
        }
        return 0;
    }

    uint16_t port = 0;
    std::string token;

private:
    static std::vector<std::string> arguments(std::vector<std::string> options) {
        // Port 0 lets the system pick a free port, so several programs can serve at the same time;
        // the number really used is read from the address line.
        std::vector<std::string> args{"--browser", "--port", "0"};
        args.insert(args.end(), options.begin(), options.end());
        return args;
    }
    // Owns the running server: when a Served goes out of scope, this member's destructor stops the
    // program.
    Program program_;
};

// The Content-Type each kind of page file is served with.
std::string expected_content_type(std::string_view path) {
    static const std::map<std::string, std::string> kTypes = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},   {".svg", "image/svg+xml"},
        {".png", "image/png"},                  {".ico", "image/x-icon"},
        {".json", "application/json"},          {".woff2", "font/woff2"},
        {".txt", "text/plain; charset=utf-8"},
    };
    // An extension missing from the table gives a sentence that matches no real header, so adding
    // a new kind of page file fails the test until its type is listed here.
    auto found = kTypes.find(std::filesystem::path(path).extension().string());
    return found == kTypes.end() ? "no type is known for this kind of file" : found->second;
}

// Sends `head` and then streams body bytes until the server answers (or
// `body_limit` bytes went out), and gives the answer's status line.
std::string refusal_of_streamed_body(uint16_t port, const std::string& head, size_t body_limit) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return "no connection";
    }
    // The server may close the connection while this side still sends. MSG_NOSIGNAL turns that
    // into an error result; the default SIGPIPE would end the test process.
    send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    const std::string block(1 << 20, '[');
    size_t sent = 0;
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        // Once the limit is reached, POLLOUT is no longer asked for. A writable socket would
        // otherwise make poll return at once each time and the loop would spin until the answer
        // came.
        pollfd ready{fd, static_cast<short>(POLLIN | (sent < body_limit ? POLLOUT : 0)), 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        // Reading goes before writing, so a refusal is noticed even while the socket would still
        // take more data. Hang-up and error also lead here, where recv reports them with 0 or -1
        // and ends the loop.
        if (ready.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) answer.append(buffer, n);
            if (n <= 0 || answer.find("\r\n") != std::string::npos) break;
            continue;
        }
        // A socket that polls as writable may have room for only part of the 1 MiB block.
        // MSG_DONTWAIT sends what fits and returns; a blocking send could get stuck on a server
        // that has stopped reading. sent counts just the bytes accepted.
        ssize_t n = send(fd, block.data(), std::min(block.size(), body_limit - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) sent += static_cast<size_t>(n);
    }
    close(fd);
    // Without a line break find gives npos and all that arrived is returned, which is empty text
    // when the server said nothing.
    return answer.substr(0, answer.find("\r\n"));
}

// The request used to show that a refused call had no effect: the level starts at 1, so a call
// that ran would be seen in the next get_title_matching.
Json set_level(int level) { return Json{{"command", "set_title_matching"}, {"args", {{"level", level}}}}; }

}  // namespace

TEST(BrowserMode, ServesEveryPageFileWithTheSecurityPolicy) {
    Served served;
    ASSERT_NE(served.port, 0) << "no address line";
    // Walks the program's own list of page files, so a newly added file is checked without a
    // change here. Bodies must match byte for byte.
    for (const PageFile& file : page_files()) {
        HttpAnswer answer = served.get("/" + std::string(file.path));
        EXPECT_EQ(answer.status, 200) << file.path;
        EXPECT_EQ(answer.body, file.bytes) << file.path;
        EXPECT_EQ(answer.headers["content-type"], expected_content_type(file.path)) << file.path;
        EXPECT_EQ(answer.headers["content-security-policy"], PAGE_CONTENT_SECURITY_POLICY) << file.path;
    }
    HttpAnswer index = served.get("/?token=" + served.token);
    EXPECT_EQ(index.status, 200);
    EXPECT_NE(index.body.find("<title>Vantrel Studio</title>"), std::string::npos);
    EXPECT_EQ(index.headers["content-security-policy"], PAGE_CONTENT_SECURITY_POLICY);
    EXPECT_EQ(served.get("/missing.js").status, 404);
    // http() sends the target exactly as written, so the ".." reaches the server, where a client
    // that tidies paths would have removed it.
    EXPECT_EQ(served.get("/../CMakeLists.txt").status, 404);
}

TEST(BrowserMode, CallsWithoutTheTokenAreRefusedAndNotRun) {
    Served served;
    ASSERT_NE(served.port, 0) << "no address line";
    std::string wrong = served.token;
    // Changes one character but keeps the length and the hex digits, so only a comparison of the
    // content can tell this token from the right one.
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
    // The other targets leave the token out, leave it empty, add a character, cut it to 32 of its
    // 64 characters, or give the right token under the wrong name.
    for (const std::string& target : std::vector<std::string>{"/call", "/call?token=", "/call?token=" + wrong,
                                      "/call?token=" + served.token + "0", "/call?token=" + served.token.substr(0, 32),
                                      "/call?key=" + served.token}) {
        HttpAnswer answer = served.post(target, set_level(2));
        EXPECT_EQ(answer.status, 403) << target;
        EXPECT_FALSE(parse_json(answer.body)) << target;
    }
    // Each refused request asked for level 2; still reading 1 shows that none of them was carried
    // out.
    EXPECT_EQ(served.call("get_title_matching"), (Json{{"ok", 1}}));

    EXPECT_EQ(served.call("get_system_status"),
              parse_json(R"({"ok":{"appVersion":"0.3.0-beta.1","storageMode":"local","processingMode":"on-device"}})"));
    EXPECT_EQ(served.call("set_title_matching", {{"level", 2}}), (Json{{"ok", 2}}));
    EXPECT_EQ(served.call("get_title_matching"), (Json{{"ok", 2}}));
}

TEST(BrowserMode, ForeignHostNamesAreRefused) {
    Served served;
    ASSERT_NE(served.port, 0) << "no address line";
    std::string port = std::to_string(served.port);
    // Another valid port number: 65535 has no successor within the range, so 1 is used in that
    // case.
    std::string other_port = std::to_string(served.port == 65535 ? 1 : served.port + 1);
    for (const std::string& host : std::vector<std::string>{"evil.example:" + port, "127.0.0.1:" + other_port, "127.0.0.1",
                                    "localhost.evil.example:" + port, "127.0.0.2:" + port}) {
        EXPECT_EQ(http(served.port, "GET", "/", host).status, 403) << host;
        // The token is right here, so the refusal can only come from the host name. Setting level
        // 0 would show up in the check after the loop.
        EXPECT_EQ(served.post("/call?token=" + served.token, set_level(0), host).status, 403) << host;
    }
    EXPECT_EQ(served.call("get_title_matching"), (Json{{"ok", 1}}));
    EXPECT_EQ(http(served.port, "GET", "/", "localhost:" + port).status, 200);
    EXPECT_EQ(served.post("/call?token=" + served.token, set_level(0), "localhost:" + port).body, R"({"ok":0})");
}

TEST(BrowserMode, FailuresAnswerTheSentence) {
    Served served;
    ASSERT_NE(served.port, 0) << "no address line";
    EXPECT_EQ(served.call("Get_System_Status"), (Json{{"error", "unknown command `Get_System_Status`"}}));
    EXPECT_EQ(served.call("set_title_matching", {{"level", 3}}), (Json{{"error", "Unknown title matching level."}}));
    // Goes around post(), which writes out a Json value and so cannot send text that is not JSON.
    // The reply is still status 200 with an "error" object.
    HttpAnswer garbled = http(served.port, "POST", "/call?token=" + served.token, served.host(), "{not json");
    EXPECT_EQ(garbled.status, 200);
    EXPECT_TRUE(parse_json(garbled.body).value_or(nullptr).contains("error"));
    // Even with a valid token, /call answers GET with 405.
    EXPECT_EQ(served.get("/call?token=" + served.token).status, 405);
}

TEST(BrowserMode, DialogAnswersAreGivenInOrder) {
    auto folder = std::filesystem::temp_directory_path() / ("vantrel-dialogs-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the program starts and reads it.
    std::ofstream(folder / "answers.json") << R"([["/data/a.csv", "/data/b.bib"], "/out/review.vantrel", null])";
    {
        // The inner scope stops this program before the folder holding its answers is removed.
        // Open and save dialogs draw on the same list: three entries serve the first three calls,
        // and the null entry stands for a cancelled dialog.
        Served served({"--dialog-answers", (folder / "answers.json").string()});
        ASSERT_NE(served.port, 0) << "no address line";
        EXPECT_EQ(served.call("dialog_open", {{"multiple", true}}), parse_json(R"({"ok":["/data/a.csv","/data/b.bib"]})"));
        EXPECT_EQ(served.call("dialog_save", {{"defaultPath", "review.vantrel"}}), (Json{{"ok", "/out/review.vantrel"}}));
        EXPECT_EQ(served.call("dialog_open", {{"directory", true}}), (Json{{"ok", nullptr}}));
        EXPECT_EQ(served.call("dialog_open"), (Json{{"ok", nullptr}}));  // no answers left: cancelled
    }
    std::filesystem::remove_all(folder);

    // Started without the option, the program does not count the dialog as cancelled but replies
    // with "prompt".
    Served without_answers;
    EXPECT_EQ(without_answers.call("dialog_save"), parse_json(R"({"ok":{"prompt":true}})"));
}

TEST(BrowserMode, TakenPortFailsToStart) {
    Served first;
    ASSERT_NE(first.port, 0) << "no address line";
    // first stays alive to the end of the test and so keeps the port taken while second tries to
    // use it.
    Program second({"--browser", "--port", std::to_string(first.port)});
    auto [code, error] = second.finish();
    EXPECT_NE(code, 0);
    EXPECT_TRUE(error.starts_with("Vantrel Studio failed to start\n")) << error;
}

// Requests are judged by their request line and headers before their body is
// read: a call without the token, with an announced body over the limit, or
// with a body of no announced length is refused at once, while the client is
// still sending, and none of the body is kept.
TEST(BrowserMode, RefusedCallsAreAnsweredBeforeTheirBodyIsRead) {
    Served served;
    ASSERT_NE(served.port, 0) << "no address line";
    const size_t resident_before = served.resident_bytes();
    const std::string host = "Host: " + served.host() + "\r\n";
    const std::string with_token = "POST /call?token=" + served.token + " HTTP/1.1\r\n";
    struct Case {
        std::string head;
        const char* status_line;  // its start
    };
    // The order of the checks shows in the codes: a missing token or foreign host gives 403 even
    // when the length is also too large or unknown; with both in order, 413 or 411 follows. Chunk
    // size 40000000 is hexadecimal, 1 GiB, so the up to 512 MiB streamed after it stay inside one
    // chunk.
    const Case cases[] = {
        {"POST /call HTTP/1.1\r\n" + host + "Content-Length: 3000000000\r\n\r\n", "HTTP/1.1 403"},
        {"POST /call HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n40000000\r\n", "HTTP/1.1 403"},
        {"POST /call?token=" + served.token + " HTTP/1.1\r\nHost: evil.example\r\nContent-Length: 3000000000\r\n\r\n",
         "HTTP/1.1 403"},
        {with_token + host + "Content-Length: 3000000000\r\n\r\n", "HTTP/1.1 413"},
        {with_token + host + "Transfer-Encoding: chunked\r\n\r\n40000000\r\n", "HTTP/1.1 411"},
        {"GET / HTTP/1.1\r\n" + host + "Content-Length: 3000000000\r\n\r\n", "HTTP/1.1 413"},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        // size_t(512) << 20 is 536870912 bytes, far below the announced 3000000000, so the body is
        // never complete and an answer cannot be the result of having read it all. The first 12
        // characters are exactly "HTTP/1.1 403".
        EXPECT_EQ(refusal_of_streamed_body(served.port, c.head, size_t(512) << 20).substr(0, 12), c.status_line) << c.head;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.head;
    }
    // Growth of less than 64 MiB over all six cases, against up to 512 MiB offered in each, shows
    // that the bodies were not stored.
    EXPECT_LT(served.resident_bytes(), resident_before + (size_t(64) << 20));
    EXPECT_EQ(served.call("get_title_matching"), (Json{{"ok", 1}}));
}

// A call nested 100,000 deep once ended the program.
TEST(BrowserMode, DeeplyNestedCallsAreAnsweredWithASentence) {
    Served served;
    ASSERT_NE(served.port, 0) << "no address line";
    // Builds the text by hand: 100,000 opening brackets and as many closing ones, a well-formed
    // value whose only peculiarity is its depth.
    const std::string body = "{\"command\":\"get_title_matching\",\"args\":" + std::string(100000, '[') +
                             std::string(100000, ']') + "}";
    HttpAnswer answer = http(served.port, "POST", "/call?token=" + served.token, served.host(), body);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, R"({"error":"The request nests its values too deeply to be read."})");
    // A further call on the same program shows that it survived the request.
    EXPECT_EQ(served.call("get_title_matching"), (Json{{"ok", 1}}));
}
