/*
 * Registers the calls that open a project, track recent ones, list papers and imports, and write
 * files. Handlers decode their arguments first and then run the command through a.run. The four
 * dataset exports share one handler body, created in a loop, because they differ only in the
 * function they call. The file-writing calls take a bare path and need no project.
 */
#include "commands/project/exports.h"
#include "commands/project/files.h"
#include "commands/project/imports.h"
#include "commands/project/open.h"
#include "commands/project/papers.h"
#include "commands/project/recent.h"
#include "host/command_table.h"

void add_project_commands(CommandTable& table) {
    table.add("open_project", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        return a.run([&] { return open_project(project_path); });
    });
    table.add("list_imports", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        return a.run([&] { return list_imports(project_path); });
    });
    // The command takes no arguments, so the inner closure captures nothing.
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
        // An absent flag counts as false, so replacing a file is confirmed only when the caller
        // says so outright.
        auto replace_confirmed = a.optional_boolean("replaceConfirmed").value_or(false);
        return a.run([&] { return write_text_file(path, contents, replace_confirmed); });
    });
    table.add("write_binary_file", [](Arguments& a) {
        auto path = a.text("path");
        // Binary contents travel as a list of bytes in the JSON arguments, since a JSON string can
        // only hold text.
        auto bytes = a.byte_list("bytes");
        auto replace_confirmed = a.optional_boolean("replaceConfirmed").value_or(false);
        return a.run([&] { return write_binary_file(path, bytes, replace_confirmed); });
    });
    table.add("list_papers", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        auto query = a.text("query");
        // The sort is optional, but query, limit and offset are required, so even a caller that
        // wants the first papers without a search must send all three.
        auto sort = a.optional_text("sort");
        auto limit = a.u32("limit");
        auto offset = a.u32("offset");
        return a.run([&] { return list_papers(project_path, query, sort, limit, offset); });
    });
    // The pairs must all have one type for this list to compile, so the four export functions need
    // identical signatures. A new format with the same parameters needs only one more pair here.
    for (auto [name, export_dataset] : {std::pair{"export_dataset_csv", &export_dataset_csv},
                                        std::pair{"export_dataset_xlsx", &export_dataset_xlsx},
                                        std::pair{"export_dataset_ris", &export_dataset_ris},
                                        std::pair{"export_dataset_bibtex", &export_dataset_bibtex}}) {
        // The function pointer is captured by value because the handler outlives the loop; a
        // reference would dangle once this turn of the loop ends.
        table.add(name, [export_dataset](Arguments& a) {
            auto project_path = a.text("projectPath");
            auto destination_path = a.text("destinationPath");
            auto include_rankings = a.boolean("includeRankings");
            auto include_original = a.boolean("includeOriginal");
            auto screening_rule_id = a.optional_text("screeningRuleId");
            // Optional with a default of false, while the two flags above must be sent; a call
            // that leaves it out still exports.
            auto include_title_abstract = a.optional_boolean("includeTitleAbstract").value_or(false);
            return a.run([&] {
                return export_dataset(project_path, destination_path, include_rankings, include_original, screening_rule_id,
                                      include_title_abstract);
            });
        });
    }
    // A separate command from export_dataset_csv above: it takes only the two paths and none of
    // the choices about what to include.
    table.add("export_project_csv", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        auto destination_path = a.text("destinationPath");
        return a.run([&] { return export_project_csv(project_path, destination_path); });
    });
}
