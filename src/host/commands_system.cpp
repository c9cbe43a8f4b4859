/*
 * Registers the calls about the program itself: its status and the title-matching level. None
 * takes a project path, so they can be called with no project open.
 */
#include "commands/system/status.h"
#include "host/command_table.h"
#include "journals/matching.h"

void add_system_commands(CommandTable& table) {
    table.add("get_system_status", [](Arguments& a) { return a.run([] { return get_system_status(); }); });
    table.add("get_title_matching", [](Arguments& a) { return a.run([] { return get_title_matching(); }); });
    table.add("set_title_matching", [](Arguments& a) {
        // The level has its own decoder, so set_title_matching gets a typed value rather than raw
        // text.
        auto level = a.level("level");
        return a.run([&] { return set_title_matching(level); });
    });
}
