#pragma once
// The one table of command names to typed command functions. Each command
// family adds its entries in its own file under src/host/ (commands_*.cpp);
// those files are the only places that know JSON argument names.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "host/arguments.h"

using CommandEntry = std::function<Reply(Arguments&)>;

class CommandTable {
public:
    void add(std::string name, CommandEntry entry);
    // Decodes and runs one call. Names are matched exactly (case-sensitive).
    Reply dispatch(std::string_view name, const Json& args) const;
    bool has(std::string_view name) const;

private:
    std::map<std::string, CommandEntry, std::less<>> entries_;
};

// The table with every command of the program.
const CommandTable& command_table();

void add_system_commands(CommandTable& table);
void add_import_commands(CommandTable& table);
void add_project_commands(CommandTable& table);
void add_screening_commands(CommandTable& table);
void add_summary_commands(CommandTable& table);
void add_map_commands(CommandTable& table);
void add_abstract_screening_commands(CommandTable& table);
