/*
 * Registers the calls that inspect source files, import them into a project and work through its
 * duplicates. As with the other command groups, each handler decodes its arguments into locals and
 * lets a.run call the command with them. Inspecting takes only source paths, with no project,
 * while committing takes both. The duplicate calls name a pair by two paper ids, except the
 * listing calls, the search and restore_duplicate, which works on a ledger row.
 */
#include "commands/duplicates/ledger.h"
#include "commands/duplicates/queue.h"
#include "commands/import/commit.h"
#include "commands/import/inspect.h"
#include "host/command_table.h"
#include "sources/columns.h"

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
        // One mapping covers the whole list of paths; the single-file call has no mapping argument
        // at all.
        auto mapping = a.mapping("mapping");
        return a.run([&] { return inspect_import_many(paths, mapping); });
    });
    table.add("commit_import", [](Arguments& a) {
        auto source_path = a.text("sourcePath");
        auto project_path = a.text("projectPath");
        return a.run([&] { return commit_import(source_path, project_path); });
    });
    // Source paths and mapping have the same shapes as in inspect_import_many, so a caller can
    // inspect a set of files and then commit it with the same values.
    table.add("commit_import_many", [](Arguments& a) {
        auto source_paths = a.text_list("sourcePaths");
        auto project_path = a.text("projectPath");
        auto mapping = a.mapping("mapping");
        return a.run([&] { return commit_import_many(source_paths, project_path, mapping); });
    });
    // The command name is shorter than the function behind it, so searching for one does not find
    // the other.
    table.add("find_possible_duplicates", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        return a.run([&] { return find_project_possible_duplicates(project_path); });
    });
    table.add("list_possible_duplicates", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        return a.run([&] { return list_possible_duplicates(project_path); });
    });
    table.add("list_dismissed_duplicates", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        return a.run([&] { return list_dismissed_duplicates(project_path); });
    });
    table.add("confirm_duplicate", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        auto first = a.text("firstPaperId");
        auto second = a.text("secondPaperId");
        // Which paper of the pair to keep is optional; without it confirm_duplicate gets an empty
        // optional and has to settle the choice itself.
        auto keep = a.optional_text("keepPaperId");
        return a.run([&] { return confirm_duplicate(project_path, first, second, keep); });
    });
    table.add("dismiss_possible_duplicate", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        auto first = a.text("firstPaperId");
        auto second = a.text("secondPaperId");
        return a.run([&] { return dismiss_possible_duplicate(project_path, first, second); });
    });
    // This and the next call take the same three arguments and differ only in the function they
    // reach: this one for a pair held as possible, the next for a confirmed one.
    table.add("restore_possible_duplicate", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        auto first = a.text("firstPaperId");
        auto second = a.text("secondPaperId");
        return a.run([&] { return restore_possible_duplicate(project_path, first, second); });
    });
    table.add("restore_confirmed_duplicate", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        auto first = a.text("firstPaperId");
        auto second = a.text("secondPaperId");
        return a.run([&] { return restore_confirmed_duplicate(project_path, first, second); });
    });
    table.add("list_import_duplicates", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        return a.run([&] { return list_import_duplicates(project_path); });
    });
    // A ledger row is named by its id; callers that know only the file name and
    // source row of the duplicate may still name it that way.
    table.add("restore_duplicate", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        auto duplicate_id = a.optional_text("duplicateId");
        // The id wins when both forms are sent. Returning here also means that fileName and
        // sourceRow are never read, so a call with only projectPath and duplicateId is complete.
        if (duplicate_id) return a.run([&] { return restore_duplicate_by_id(project_path, *duplicate_id); });
        auto file_name = a.text("fileName");
        auto source_row = a.count("sourceRow");
        return a.run([&] { return restore_duplicate(project_path, file_name, source_row); });
    });
}
