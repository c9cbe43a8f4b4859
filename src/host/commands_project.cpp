#include "commands/project/files.h"
#include "commands/project/open.h"
#include "commands/project/recent.h"
#include "host/command_table.h"

void add_project_commands(CommandTable& table) {
    table.add("open_project", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        return a.run([&] { return open_project(project_path); });
    });
    table.add("list_recent_projects", [](Arguments& a) { return a.run([] { return list_recent_projects(); }); });
    table.add("register_recent_project", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        return a.run([&] { return register_recent_project(project_path); });
    });
    table.add("forget_recent_project", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        return a.run([&] { return forget_recent_project(project_path); });
    });
    table.add("write_text_file", [](Arguments& a) {
        auto path = a.text("path");
        auto contents = a.text("contents");
        return a.run([&] { return write_text_file(path, contents); });
    });
    table.add("write_binary_file", [](Arguments& a) {
        auto path = a.text("path");
        auto bytes = a.byte_list("bytes");
        return a.run([&] { return write_binary_file(path, bytes); });
    });
}
