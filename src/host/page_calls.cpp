/*
 * Decodes calls from the page and runs them on one worker thread. submit queues a job with the
 * caller's main context, work takes jobs in order and dispatches them to the command table, and
 * post_answer sends each reply back to that context, where deliver_answer runs the callback.
 * mutex_ guards the queue and the stop flag, progress_mutex_ guards only the latest report, and
 * cancelling is an atomic flag, so progress and cancel do not wait for the running call.
 */
#include "host/page_calls.h"

#include <glib.h>

#include <memory>

#include "core/json_depth.h"
#include "host/command_table.h"

Result<PageCall> decode_page_call(std::string_view text) {
    // Checked on the raw text before parsing, so that deeply nested input is refused before the
    // parser sees it.
    if (nested_too_deeply(text)) return fail(std::string(kTooDeepSentence));
    auto request = parse_json(text);
    if (!request || !request->is_object() || !request->contains("command") || !(*request)["command"].is_string()) {
        return fail("each call must be {\"command\":NAME,\"args\":{...}}");
    }
    Json args = request->value("args", Json::object());
    // value() covers only a missing key; an explicit null would come through as null, so it is
    // replaced here.
    if (args.is_null()) args = Json::object();
    return PageCall{(*request)["command"].get<std::string>(), std::move(args)};
}

Json reply_line(const Reply& reply) {
    Json line = Json::object();
    if (reply.kind == Reply::Kind::ok) line["ok"] = reply.value;
    else line["error"] = reply.message;
    return line;
}

bool is_dialog_call(std::string_view command) { return command == "dialog_open" || command == "dialog_save"; }

Result<DialogRequest> decode_dialog_request(std::string_view command, const Json& args) {
    Arguments arguments(args, command);
    DialogRequest request;
    request.save = command == "dialog_save";
    // The argument is read before the save flag is tested, so a mistyped value is still reported
    // when saving, although its value is ignored.
    request.multiple = arguments.optional_boolean("multiple").value_or(false) && !request.save;
    request.directory = arguments.optional_boolean("directory").value_or(false) && !request.save;
    request.title = arguments.optional_text("title");
    request.default_path = arguments.optional_text("defaultPath");
    request.filters = arguments.file_filters("filters");
    // One check after all the reads is enough, because arguments remembers the decoding error.
    if (arguments.error()) return fail(*arguments.error());
    return request;
}

namespace {

struct Answer {
    CommandQueue::Done done;
    Reply reply;
};

gboolean deliver_answer(gpointer data) {
    std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
    answer->done(std::move(answer->reply));
    return G_SOURCE_REMOVE;
}

void post_answer(GMainContext* context, CommandQueue::Done done, Reply reply) {
    GSource* source = g_idle_source_new();
    // Idle sources normally run at a lower priority; the default priority keeps a reply from
    // waiting behind other idle work.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, deliver_answer, new Answer{std::move(done), std::move(reply)}, nullptr);
    g_source_attach(source, context);
    // The context holds its own reference to the attached source. The next line releases the
    // context reference that submit took.
    g_source_unref(source);
    g_main_context_unref(context);
}

}  // namespace

// worker_ is declared last in the class, so the members that work() uses are already constructed
// when the thread starts.
CommandQueue::CommandQueue() : worker_([this] { work(); }) {}

CommandQueue::~CommandQueue() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void CommandQueue::submit(PageCall call, Done done) {
    {
        std::lock_guard lock(mutex_);
        // Takes a reference to the submitting thread's context, so it stays alive however long the
        // job waits; post_answer gives it back.
        jobs_.push_back(Job{std::move(call), std::move(done), g_main_context_ref_thread_default()});
    }
    wake_.notify_one();
}

Json CommandQueue::progress() const {
    std::lock_guard lock(progress_mutex_);
    if (!progress_) return nullptr;
    Json out = Json::object();
    out["item"] = progress_->item;
    out["done"] = progress_->done;
    out["total"] = progress_->total;
    return out;
}

// The flag lasts until a call ends. If A is running and B is queued, a cancel sent now is cleared
// when A ends, and B runs normally.
void CommandQueue::cancel() { cancel_requested_ = true; }

void CommandQueue::work() {
    for (;;) {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // Tests the queue rather than stopping_, so the worker leaves only once the jobs still
        // waiting at shutdown have run.
        if (jobs_.empty()) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // Released before the command runs, so submit can add jobs during a long call.
        lock.unlock();
        Reply reply;
        {
            ProgressScope reporting(
                [this](const ProgressReport& report) {
                    std::lock_guard progress_lock(progress_mutex_);
                    progress_ = report;
                },
                &cancel_requested_);
            reply = command_table().dispatch(job.call.command, job.call.args);
        }
        {
            std::lock_guard progress_lock(progress_mutex_);
            // Cleared before the next job, so progress() does not show the finished call's numbers
            // for it.
            progress_.reset();
        }
        // Cleared when a call ends rather than when one starts, so that a cancel
        // sent while the call still waits in the queue is not lost.
        cancel_requested_ = false;
        post_answer(job.context, std::move(job.done), std::move(reply));
    }
}
