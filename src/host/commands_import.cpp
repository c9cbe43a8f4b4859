#include "commands/import/columns.h"
#include "commands/import/commit.h"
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
    table.add("commit_import", [](Arguments& a) {
        auto source_path = a.text("sourcePath");
        auto project_path = a.text("projectPath");
        return a.run([&] { return commit_import(source_path, project_path); });
    });
    table.add("commit_import_many", [](Arguments& a) {
        auto source_paths = a.text_list("sourcePaths");
        auto project_path = a.text("projectPath");
        auto mapping = a.mapping("mapping");
        return a.run([&] { return commit_import_many(source_paths, project_path, mapping); });
    });
}
