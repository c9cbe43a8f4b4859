#include "commands/import/columns.h"
#include "commands/import/inspect.h"
#include "host/command_table.h"

void add_import_commands(CommandTable& table) {
    table.add("inspect_headers", [](Arguments& a) {
        auto paths = a.text_list("paths");
        return a.run([&] { return inspect_headers(paths); });
    });
    table.add("inspect_import", [](Arguments& a) {
        auto path = a.text("path");
        return a.run([&] { return inspect_import(path); });
    });
    table.add("inspect_import_many", [](Arguments& a) {
        auto paths = a.text_list("paths");
        auto mapping = a.mapping("mapping");
        return a.run([&] { return inspect_import_many(paths, mapping); });
    });
}
