#pragma once
// What the window and browser mode share: decoding one call from the page and
// running the page's calls in order away from the thread that draws the page.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/json.h"
#include "core/progress.h"
#include "core/result.h"
#include "host/arguments.h"

struct PageCall {
    std::string command;
    Json args;
};

// Reads `{"command":NAME,"args":{...}}`; a missing or null args is an empty object.
Result<PageCall> decode_page_call(std::string_view text);

// `{"ok":RESULT}` or `{"error":SENTENCE}`.
Json reply_line(const Reply& reply);

// The two file-dialog calls are answered by the window or browser mode itself,
// never by the command table.
bool is_dialog_call(std::string_view command);

// The page asks how far the running call has got with this call, which is
// answered at once rather than queued behind the work it asks about.
inline constexpr std::string_view kProgressCall = "get_progress";

// The page asks the running call to stop with this call, answered at once too;
// only work that can stop part way (inspecting sources) listens.
inline constexpr std::string_view kCancelCall = "cancel_running";

struct DialogRequest {
    bool save = false;
    bool multiple = false;
    bool directory = false;
    std::optional<std::string> title;
    std::vector<FileFilter> filters;
    std::optional<std::string> default_path;  // a folder, a file, or for saving a proposed name
};

// `dialog_open` args: {multiple?, directory?, title?, filters?, defaultPath?};
// `dialog_save` args: {title?, filters?, defaultPath?} (multiple and directory
// are ignored when saving). Fails with the decoding error of the first
// mistyped argument.
Result<DialogRequest> decode_dialog_request(std::string_view command, const Json& args);

struct _GMainContext;

// Runs commands one at a time, in the order they were submitted, on one worker
// thread, so a long import or export never freezes the window. Each reply is
// handed to its callback on the main context of the thread that submitted it.
class CommandQueue {
public:
    using Done = std::function<void(Reply)>;

    CommandQueue();
    // Runs the calls already queued to the end (they may write what the user
    // asked for), then stops the worker.
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    void submit(PageCall call, Done done);

    // How far the running call has got: {"item","done","total"}, or null when
    // no call is running or it has reported nothing yet.
    Json progress() const;

    // Asks the running call (or, while none runs, the next) to stop.
    void cancel();

private:
    struct Job {
        PageCall call;
        Done done;
        _GMainContext* context;
    };

    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    mutable std::mutex progress_mutex_;
    std::optional<ProgressReport> progress_;
    std::atomic<bool> cancel_requested_ = false;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};
