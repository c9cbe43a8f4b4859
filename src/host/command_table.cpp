#include "host/command_table.h"

#include <new>

#include "core/out_of_space.h"

namespace {

// The answers of a call whose command threw instead of failing with a sentence.
constexpr std::string_view kOutOfMemorySentence = "There was not enough memory to finish this task.";
constexpr std::string_view kUnexpectedFailureSentence = "Vantrel could not finish this task.";

}  // namespace

void CommandTable::add(std::string name, CommandEntry entry) {
    entries_.emplace(std::move(name), std::move(entry));
}

bool CommandTable::has(std::string_view name) const { return entries_.find(name) != entries_.end(); }

Reply CommandTable::dispatch(std::string_view name, const Json& args) const {
    auto it = entries_.find(name);
    if (it == entries_.end()) {
        return Reply{Reply::Kind::unknown_command, nullptr, "unknown command `" + std::string(name) + "`"};
    }
    // Libraries below the commands may throw (allocation, threads, the JSON
    // library); the call still gets its one sentence and the program goes on.
    try {
        (void)take_out_of_space_note();
        Arguments arguments(args, name);
        Reply reply = it->second(arguments);
        auto out_of_space = take_out_of_space_note();
        if (reply.kind == Reply::Kind::failure && out_of_space) reply.message = out_of_space_sentence(*out_of_space);
        return reply;
    } catch (const std::bad_alloc&) {
        return Reply{Reply::Kind::failure, nullptr, std::string(kOutOfMemorySentence)};
    } catch (const std::exception&) {
        return Reply{Reply::Kind::failure, nullptr, std::string(kUnexpectedFailureSentence)};
    }
}

const CommandTable& command_table() {
    static const CommandTable table = [] {
        CommandTable t;
        add_system_commands(t);
        add_import_commands(t);
        add_project_commands(t);
        add_screening_commands(t);
        add_summary_commands(t);
        add_map_commands(t);
        add_abstract_screening_commands(t);
        return t;
    }();
    return table;
}
