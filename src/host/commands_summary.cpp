/*
 * Registers the single call that returns the summary of the project at the given path.
 */
#include "commands/summary/summary.h"
#include "host/command_table.h"

void add_summary_commands(CommandTable& table) {
    table.add("project_summary", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        return a.run([&] { return project_summary(project_path); });
    });
}
