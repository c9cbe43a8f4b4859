/*
 * Opens a GTK window around a web view, serves the page's files over a private address scheme and
 * answers the page's calls. A call arrives as text in on_page_call, which decodes it; it is then
 * answered on the spot, by a dialog, by the desktop's folder handler or by the command queue. A
 * shared PageReply carries the answer back, however late it comes. One Shell on the stack of
 * vantrel_run_window is passed by address to signal handlers, so it must outlive the main loop.
 */
#include "host/window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "host/cli.h"
#include "host/dialogs.h"
#include "host/page_calls.h"
#include "host/page_resources.h"
#include "host/window_drops.h"

namespace {

constexpr const char* PAGE_SCHEME = "app";
constexpr const char* PAGE_ORIGIN = "app://vantrel/";
constexpr const char* CALL_CHANNEL = "vantrel";

// State the signal handlers reach through a plain pointer. The window is null until
// vantrel_run_window sets it, which happens before the main loop can deliver a call; exit_code
// stays 0 unless the smoke test fails.
struct Shell {
    GtkWindow* window = nullptr;
    CommandQueue commands;
    int exit_code = 0;
};

void serve_page_file(WebKitURISchemeRequest* request, gpointer) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    const PageFile* file = find_page_file(path ? path : "/");
    if (!file) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s is not a page file", path);
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // With no free function given, the stream borrows the bytes, so the page file must outlive it.
    GInputStream* stream = g_memory_input_stream_new_from_data(file->bytes.data(), file->bytes.size(), nullptr);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, file->bytes.size());
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response, page_content_type(file->path).data());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", PAGE_CONTENT_SECURITY_POLICY.data());
    // The response takes ownership of the headers, which is why they are not released below with
    // the response and the stream.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

// The page only ever shows itself: links elsewhere and new windows are refused.
gboolean keep_navigation_in_page(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer) {
    // FALSE leaves the decision to WebKit. Response decisions are of another type, so they must
    // leave here before the cast below.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A new window is refused even for the page's own address; TRUE tells WebKit the decision has
    // been made.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !g_str_has_prefix(uri, PAGE_ORIGIN)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

// One call's answer to the page: the result as JSON text, or a rejection
// carrying the failure sentence unchanged.
class PageReply {
public:
    // Takes its own references on the reply and the script context, as an answer may come long
    // after the signal handler that received them has returned.
    PageReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
    ~PageReply() {
        webkit_script_message_reply_unref(reply_);
        g_object_unref(context_);
    }
    // A copy would release the same two references twice, so holders share one object through
    // shared_ptr.
    PageReply(const PageReply&) = delete;
    PageReply& operator=(const PageReply&) = delete;

    void resolve(const Json& result) {
        // The page gets a JavaScript string holding JSON and must parse it itself; a null result
        // arrives as the text null.
        JSCValue* text = jsc_value_new_string(context_, dump_json(result).c_str());
        webkit_script_message_reply_return_value(reply_, text);
        g_object_unref(text);
    }
    void reject(const std::string& sentence) { webkit_script_message_reply_return_error_message(reply_, sentence.c_str()); }

    void answer(const Reply& reply) {
        if (reply.kind == Reply::Kind::ok) resolve(reply.value);
        else reject(reply.message);
    }

private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
};

void open_dialog(Shell& shell, const PageCall& call, std::shared_ptr<PageReply> reply) {
    auto request = decode_dialog_request(call.command, call.args);
    if (!request) return reply->reject(request.error().sentence);
    show_file_dialog(shell.window, *request, [reply](Json answer) { reply->resolve(answer); });
}

// Ends the launch begun in show_in_folder. The data is the heap-held shared pointer made there;
// the unique_ptr takes it over, so it is freed on success and failure alike.
void folder_shown(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::shared_ptr<PageReply>> reply(static_cast<std::shared_ptr<PageReply>*>(data));
    g_autoptr(GError) error = nullptr;
    if (g_app_info_launch_default_for_uri_finish(result, &error)) (*reply)->resolve(nullptr);
    else (*reply)->reject("No file manager could open that folder.");
}

// The desktop's handler for a folder address opens it; the path reaches it as
// an address, never through a shell.
void show_in_folder(Shell& shell, const PageCall& call, std::shared_ptr<PageReply> reply) {
    auto folder = folder_to_show(call.args);
    if (!folder) return reply->reject(folder.error().sentence);
    g_autoptr(GFile) file = g_file_new_for_path(folder->c_str());
    g_autofree char* uri = g_file_get_uri(file);
    g_autoptr(GdkAppLaunchContext) context =
        gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(shell.window)));
    // A C callback carries one plain pointer, so the shared pointer is moved to the heap;
    // folder_shown must run to free it.
    g_app_info_launch_default_for_uri_async(uri, G_APP_LAUNCH_CONTEXT(context), nullptr, folder_shown,
                                            new std::shared_ptr<PageReply>(std::move(reply)));
}

// The page posts `{"command":NAME,"args":{...}}` as a JSON text and awaits the reply.
gboolean on_page_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* script_reply,
                      gpointer data) {
    // Both ways out return TRUE, which tells WebKit that the call is handled even when the answer
    // comes later through reply.
    Shell& shell = *static_cast<Shell*>(data);
    auto reply = std::make_shared<PageReply>(script_reply, jsc_value_get_context(message));
    if (!jsc_value_is_string(message)) {
        reply->reject("each call must be posted as the JSON text {\"command\":NAME,\"args\":{...}}");
        return TRUE;
    }
    g_autofree char* text = jsc_value_to_string(message);
    auto call = decode_page_call(text);
    // Dialog, progress, folder and cancel calls are dealt with here and are not submitted to the
    // queue, so asking for progress or a cancel does not itself become a queued command. Other
    // decoded calls are submitted.
    if (!call) reply->reject(call.error().sentence);
    else if (is_dialog_call(call->command)) open_dialog(shell, *call, reply);
    else if (call->command == kProgressCall) reply->resolve(shell.commands.progress());
    else if (call->command == kShowInFolderCall) show_in_folder(shell, *call, reply);
    else if (call->command == kCancelCall) {
        shell.commands.cancel();
        reply->resolve(nullptr);
    } else shell.commands.submit(std::move(*call), [reply](Reply answer) { reply->answer(answer); });
    return TRUE;
}

// With VANTREL_SMOKE_TEST=1 the window proves itself once the page has loaded:
// it sends one good and one unknown command through the real channel, tries an
// inline script that the security policy must block and a navigation away
// from the page that must be refused, prints what happened, and closes.
constexpr const char* SMOKE_TEST_SCRIPT = R"(
    const channel = window.webkit.messageHandlers.vantrel;
    const status = await channel.postMessage(JSON.stringify({command: "get_system_status", args: {}}));
    let rejection = "";
    try { await channel.postMessage(JSON.stringify({command: "Get_System_Status", args: {}})); }
    catch (error) { rejection = error.message; }
    const blocked = new Promise((resolve) => document.addEventListener(
        "securitypolicyviolation", (event) => resolve(event.effectiveDirective), {once: true}));
    const inline = document.createElement("script");
    inline.textContent = "window.inlineRan = true";
    document.head.append(inline);
    const policy = await blocked + (window.inlineRan ? " but ran" : "");
    location.assign("https://example.invalid/");
    await new Promise((resolve) => setTimeout(resolve, 300));
    return ["title: " + document.title, "status: " + status, "rejection: " + rejection, "blocked: " + policy,
            "location: " + location.href].join("\n");
)";

// Prints the script's joined lines, or the error, then closes the window, which ends the main
// loop. The exit code becomes 1 when the script throws or cannot run; the content of the lines is
// not judged here.
void on_smoke_test_answer(GObject* view, GAsyncResult* result, gpointer data) {
    Shell& shell = *static_cast<Shell*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value) {
        g_autofree char* text = jsc_value_to_string(value);
        std::cout << text << std::endl;
        g_object_unref(value);
    } else {
        std::cerr << "smoke test: " << error->message << std::endl;
        g_error_free(error);
        shell.exit_code = 1;
    }
    gtk_widget_destroy(GTK_WIDGET(shell.window));
}

void on_smoke_test_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    // The text runs as the body of an async function, which is why it may use await and return; -1
    // means it ends at its NUL.
    webkit_web_view_call_async_javascript_function(view, SMOKE_TEST_SCRIPT, -1, nullptr, nullptr, nullptr, nullptr,
                                                   on_smoke_test_answer, data);
}

gboolean on_smoke_test_load_failed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer data) {
    Shell& shell = *static_cast<Shell*>(data);
    std::cerr << "smoke test: " << uri << " did not load: " << error->message << std::endl;
    shell.exit_code = 1;
    gtk_widget_destroy(GTK_WIDGET(shell.window));
    return TRUE;
}

WebKitWebView* new_page_view(Shell& shell) {
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    webkit_web_context_register_uri_scheme(context, PAGE_SCHEME, serve_page_file, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, PAGE_SCHEME);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, PAGE_SCHEME);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(content, CALL_CHANNEL, nullptr);
    // The detail after the colons must equal the registered name, or on_page_call never hears the
    // page. The page uses the same name under window.webkit.messageHandlers.
    std::string signal = std::string("script-message-with-reply-received::") + CALL_CHANNEL;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_page_call), &shell);

    // Both properties can be set only at construction, hence g_object_new. The view takes its own
    // references, so the local ones are dropped.
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    g_object_unref(content);
    g_object_unref(context);
    g_signal_connect(view, "decide-policy", G_CALLBACK(keep_navigation_in_page), nullptr);
    accept_dropped_files(view);
    return view;
}

}  // namespace

extern "C" int vantrel_run_window() {
    // The desktop entry finds the window by this name (StartupWMClass, the
    // Wayland application id), and the window shows the installed icon.
    g_set_prgname("vantrel-studio");
    gtk_window_set_default_icon_name("vantrel-studio");
    if (!gtk_init_check(nullptr, nullptr)) return report_failed_start("the display could not be opened");
    Shell shell;
    WebKitWebView* view = new_page_view(shell);
    shell.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(shell.window, "Vantrel Studio");
    gtk_window_set_default_size(shell.window, 1440, 900);
    gtk_widget_set_size_request(GTK_WIDGET(view), 1120, 720);
    // The container takes over the view's floating reference, so nothing here releases the view.
    gtk_container_add(GTK_CONTAINER(shell.window), GTK_WIDGET(view));
    g_signal_connect(shell.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    const char* smoke_test = std::getenv("VANTREL_SMOKE_TEST");
    if (smoke_test && std::string_view(smoke_test) == "1") {
        g_signal_connect(view, "load-changed", G_CALLBACK(on_smoke_test_load), &shell);
        g_signal_connect(view, "load-failed", G_CALLBACK(on_smoke_test_load_failed), &shell);
    }

    // Loading starts after the handlers are connected, so the smoke test cannot miss its events.
    webkit_web_view_load_uri(view, "app://vantrel/index.html");
    gtk_widget_show_all(GTK_WIDGET(shell.window));
    gtk_main();
    return shell.exit_code;
}
