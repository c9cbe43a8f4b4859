#include "host/browser_mode.h"

#include <glib-unix.h>
#include <libsoup/soup.h>
#include <openssl/crypto.h>
#include <sys/random.h>

#include <charconv>
#include <csignal>
#include <deque>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

#include "core/text.h"
#include "host/cli.h"
#include "host/page_calls.h"
#include "host/page_resources.h"

Result<BrowserOptions> parse_browser_options(const std::vector<std::string>& args) {
    BrowserOptions options;
    for (size_t i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return fail(args[i] + " needs a value");
        const std::string& value = args[i + 1];
        if (args[i] == "--port") {
            unsigned port = 0;
            auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
            if (error != std::errc() || end != value.data() + value.size() || port > 65535) {
                return fail("--port needs a number from 0 to 65535");
            }
            options.port = static_cast<uint16_t>(port);
        } else if (args[i] == "--dialog-answers") {
            options.dialog_answers_path = value;
        } else {
            return fail("unknown option " + args[i]);
        }
    }
    return options;
}

namespace {

struct Server {
    std::string token;
    std::string port;
    std::optional<std::deque<Json>> dialog_answers;
    CommandQueue commands;
};

// 256 random bits as 64 hexadecimal digits.
Result<std::string> new_token() {
    unsigned char bytes[32];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0 && errno != EINTR) return fail("no random numbers for the access token");
        if (got > 0) filled += static_cast<size_t>(got);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char byte : bytes) {
        token += digits[byte >> 4];
        token += digits[byte & 15];
    }
    return token;
}

Result<std::deque<Json>> read_dialog_answers(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    auto answers = parse_json(text.str());
    if (!file || !answers || !answers->is_array()) return fail("the dialog answers file " + path + " must hold a JSON array");
    return std::deque<Json>(answers->begin(), answers->end());
}

bool token_matches(const char* given, const std::string& token) {
    if (!given || std::string_view(given).size() != token.size()) return false;
    return CRYPTO_memcmp(given, token.data(), token.size()) == 0;
}

// Only the loopback names are accepted, so that a web site that points its own
// name at 127.0.0.1 cannot reach the program.
bool host_is_loopback(const char* host, const std::string& port) {
    if (!host) return false;
    std::string name = ascii_lower(host);
    return name == "127.0.0.1:" + port || name == "localhost:" + port;
}

void respond(SoupServerMessage* message, unsigned status, const char* content_type, std::string_view body) {
    soup_server_message_set_status(message, status, nullptr);
    soup_server_message_set_response(message, content_type, SOUP_MEMORY_COPY, body.data(), body.size());
}

void respond_json(SoupServerMessage* message, const Json& answer) {
    respond(message, 200, "application/json", dump_json(answer));
}

void serve_page_file(SoupServerMessage* message, const char* path) {
    const PageFile* file = find_page_file(path);
    if (!file) return respond(message, 404, "text/plain", "Not found");
    soup_message_headers_replace(soup_server_message_get_response_headers(message), "Content-Security-Policy",
                                 PAGE_CONTENT_SECURITY_POLICY.data());
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, page_content_type(file->path).data(), SOUP_MEMORY_STATIC,
                                     file->bytes.data(), file->bytes.size());
}

// Without an answers file the page is told to ask for the path itself.
Json next_dialog_answer(Server& server) {
    if (!server.dialog_answers) return Json{{"prompt", true}};
    if (server.dialog_answers->empty()) return nullptr;
    Json answer = std::move(server.dialog_answers->front());
    server.dialog_answers->pop_front();
    return answer;
}

// A call whose answer comes later; the client may hang up meanwhile.
struct PendingCall {
    SoupServerMessage* message;
    gulong disconnect_handler = 0;
    bool disconnected = false;
};

void on_disconnected(SoupServerMessage*, gpointer data) { static_cast<PendingCall*>(data)->disconnected = true; }

void run_command(Server& server, SoupServerMessage* message, PageCall call) {
    auto pending = std::make_shared<PendingCall>(PendingCall{SOUP_SERVER_MESSAGE(g_object_ref(message))});
    pending->disconnect_handler = g_signal_connect(message, "disconnected", G_CALLBACK(on_disconnected), pending.get());
    soup_server_message_pause(message);
    server.commands.submit(std::move(call), [pending](Reply reply) {
        g_signal_handler_disconnect(pending->message, pending->disconnect_handler);
        if (!pending->disconnected) {
            respond_json(pending->message, reply_line(reply));
            soup_server_message_unpause(pending->message);
        }
        g_object_unref(pending->message);
    });
}

// The largest call body taken: room for the biggest file the page writes (a
// publication pack with its figures, or a figure as a list of byte values, about
// four characters a byte) many times over.
constexpr goffset kCallBodyLimit = 64 * 1024 * 1024;

// What a request may be refused for, judged from its request line and headers
// alone, before any of its body is read: a foreign Host, a call without the
// token, and a body that is not announced with a length within the limit (none
// at all for page files). Chunked bodies are refused, so the body read can never
// run past its announced length.
std::optional<std::pair<unsigned, const char*>> refusal(const Server& server, SoupServerMessage* message,
                                                        const char* path, GHashTable* query) {
    SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
    if (!host_is_loopback(soup_message_headers_get_one(headers, "Host"), server.port)) {
        return std::pair{403u, "Forbidden"};
    }
    const bool is_call = std::string_view(path) == "/call";
    std::string_view method = soup_server_message_get_method(message);
    if (is_call && method != "POST") return std::pair{405u, "Calls are POST requests"};
    if (!is_call && method != "GET" && method != "HEAD") return std::pair{405u, "Method not allowed"};
    auto* token = query ? static_cast<const char*>(g_hash_table_lookup(query, "token")) : nullptr;
    if (is_call && !token_matches(token, server.token)) return std::pair{403u, "Forbidden"};
    SoupEncoding encoding = soup_message_headers_get_encoding(headers);
    if (encoding != SOUP_ENCODING_CONTENT_LENGTH && encoding != SOUP_ENCODING_NONE) {
        return std::pair{411u, "A request body needs a Content-Length"};
    }
    const goffset length = encoding == SOUP_ENCODING_NONE ? 0 : soup_message_headers_get_content_length(headers);
    if (length > (is_call ? kCallBodyLimit : 0)) return std::pair{413u, "The request is larger than the program accepts"};
    return std::nullopt;
}

// Runs once the headers are in. A refused request is answered at once on a
// connection taken over from the server, which is then closed: none of the
// body is read, kept or waited for (the server itself would read a body to its
// end before answering).
void check_request(SoupServer*, SoupServerMessage* message, const char* path, GHashTable* query, gpointer data) {
    const Server& server = *static_cast<const Server*>(data);
    auto refused = refusal(server, message, path, query);
    if (!refused) return;
    auto [status, text] = *refused;
    const std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + soup_status_get_phrase(status) +
                               "\r\nConnection: close\r\nContent-Type: text/plain\r\nContent-Length: " +
                               std::to_string(std::string_view(text).size()) + "\r\n\r\n" + text;
    GIOStream* connection = soup_server_message_steal_connection(message);
    (void)g_output_stream_write_all(g_io_stream_get_output_stream(connection), answer.data(), answer.size(), nullptr,
                                    nullptr, nullptr);
    (void)g_io_stream_close(connection, nullptr, nullptr);
    g_object_unref(connection);
}

// Only requests that passed check_request come here, their body complete.
void handle_call(Server& server, SoupServerMessage* message) {
    GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(message));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(body, &size));
    auto call = decode_page_call(std::string_view(data ? data : "", size));
    g_bytes_unref(body);

    if (!call) return respond_json(message, Json{{"error", call.error().sentence}});
    if (is_dialog_call(call->command)) return respond_json(message, Json{{"ok", next_dialog_answer(server)}});
    if (call->command == kProgressCall) return respond_json(message, Json{{"ok", server.commands.progress()}});
    if (call->command == kCancelCall) {
        server.commands.cancel();
        return respond_json(message, Json{{"ok", nullptr}});
    }
    run_command(server, message, std::move(*call));
}

void handle_request(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
    Server& server = *static_cast<Server*>(data);
    if (std::string_view(path) == "/call") return handle_call(server, message);
    serve_page_file(message, path);
}

gboolean stop_serving(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_CONTINUE;
}

// The port the server listens on, which the system chose when asked for 0.
uint16_t listening_port(SoupServer* soup) {
    GSList* uris = soup_server_get_uris(soup);
    uint16_t port = uris ? static_cast<uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data))) : 0;
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    return port;
}

}  // namespace

int run_browser_mode(const BrowserOptions& options) {
    Server server;
    auto token = new_token();
    if (!token) return report_failed_start(token.error().sentence);
    server.token = std::move(*token);
    if (options.dialog_answers_path) {
        auto answers = read_dialog_answers(*options.dialog_answers_path);
        if (!answers) return report_failed_start(answers.error().sentence);
        server.dialog_answers = std::move(*answers);
    }

    SoupServer* soup = soup_server_new(nullptr, nullptr);
    soup_server_add_early_handler(soup, nullptr, check_request, &server, nullptr);
    soup_server_add_handler(soup, nullptr, handle_request, &server, nullptr);
    GError* error = nullptr;
    if (!soup_server_listen_local(soup, options.port, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        std::string reason = error->message;
        g_error_free(error);
        g_object_unref(soup);
        return report_failed_start(reason);
    }
    server.port = std::to_string(listening_port(soup));
    std::cout << "Vantrel Studio is serving on http://127.0.0.1:" << server.port << "/?token=" << server.token
              << std::endl;

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    guint interrupt = g_unix_signal_add(SIGINT, stop_serving, loop);
    guint terminate = g_unix_signal_add(SIGTERM, stop_serving, loop);
    g_main_loop_run(loop);
    g_source_remove(interrupt);
    g_source_remove(terminate);
    soup_server_disconnect(soup);
    g_object_unref(soup);
    g_main_loop_unref(loop);
    return 0;
}
