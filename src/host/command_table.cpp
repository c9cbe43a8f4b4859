#include "host/command_table.h"

void CommandTable::add(std::string name, CommandEntry entry) {
    entries_.emplace(std::move(name), std::move(entry));
}

bool CommandTable::has(std::string_view name) const { return entries_.find(name) != entries_.end(); }

Reply CommandTable::dispatch(std::string_view name, const Json& args) const {
    auto it = entries_.find(name);
    if (it == entries_.end()) {
        return Reply{Reply::Kind::unknown_command, nullptr, "unknown command `" + std::string(name) + "`"};
    }
    Arguments arguments(args, name);
    return it->second(arguments);
}

const CommandTable& command_table() {
    static const CommandTable table = [] {
        CommandTable t;
        add_system_commands(t);
        add_import_commands(t);
        add_project_commands(t);
        add_screening_commands(t);
        add_summary_commands(t);
        add_abstract_screening_commands(t);
        return t;
    }();
    return table;
}
