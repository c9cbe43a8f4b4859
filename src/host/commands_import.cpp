#include "commands/import/columns.h"
#include "host/command_table.h"

void add_import_commands(CommandTable& table) {
    table.add("inspect_headers", [](Arguments& a) {
        auto paths = a.text_list("paths");
        return a.run([&] { return inspect_headers(paths); });
    });
}
