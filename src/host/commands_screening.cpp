/*
 * Registers the calls for rule-based screening: applying a rule, listing rules and their
 * decisions, exporting decisions, and loading or saving the PRISMA report. A rule is sent in full
 * only when it is applied; the calls that list or export decisions refer to it by id.
 */
#include "commands/screening/export.h"
#include "commands/screening/history.h"
#include "commands/screening/prisma.h"
#include "commands/screening/run.h"
#include "host/command_table.h"

void add_screening_commands(CommandTable& table) {
    table.add("apply_quality_screening", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        auto label = a.text("label");
        // The rule is a structured argument with its own decoder, so its shape is dealt with
        // before the command runs.
        auto rule = a.rule("rule");
        return a.run([&] { return apply_quality_screening(project_path, label, rule); });
    });
    table.add("list_screening_rules", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        return a.run([&] { return list_screening_rules(project_path); });
    });
    table.add("list_screening_decisions", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        // The rule id is required here, so one call lists the decisions of one named rule.
        auto rule_id = a.text("ruleId");
        auto decision = a.text("decision");
        auto query = a.text("query");
        auto sort = a.optional_text("sort");
        auto limit = a.u32("limit");
        auto offset = a.u32("offset");
        return a.run([&] { return list_screening_decisions(project_path, rule_id, decision, query, sort, limit, offset); });
    });
    table.add("export_screening_csv", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        auto rule_id = a.text("ruleId");
        auto decision = a.text("decision");
        // The export takes the same rule and decision as the listing but no query, sort or paging,
        // so a search typed for the list does not narrow the file.
        auto destination_path = a.text("destinationPath");
        return a.run([&] { return export_screening_csv(project_path, rule_id, decision, destination_path); });
    });
    table.add("load_prisma_report", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        return a.run([&] { return load_prisma_report(project_path); });
    });
    table.add("save_prisma_report", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        // The report arrives as one string of JSON text rather than as nested arguments, and goes
        // on to the command in that form.
        auto report_json = a.text("reportJson");
        return a.run([&] { return save_prisma_report(project_path, report_json); });
    });
}
