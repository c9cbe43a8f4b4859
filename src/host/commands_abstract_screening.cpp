/*
 * Puts the abstract-screening calls into the command table, each under the name the page sends. A
 * handler reads its arguments by their JSON keys into locals, then gives a.run a closure that
 * calls the command function of the same name, and returns what a.run yields. Nothing is kept
 * between calls, so each one carries the project path again. The closures capture those locals by
 * reference and are valid only until the handler returns.
 */
#include "commands/abstract_screening/reasons.h"
#include "commands/abstract_screening/screening_log.h"
#include "commands/abstract_screening/stage.h"
#include "host/command_table.h"

// The command names and argument keys are plain strings shared with the callers, so the compiler
// cannot catch a mismatch after a rename on one side only.
void add_abstract_screening_commands(CommandTable& table) {
    table.add("next_paper_to_screen", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        auto order = a.text("order");
        return a.run([&] { return next_paper_to_screen(project_path, order); });
    });
    table.add("show_paper_to_screen", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        auto paper_id = a.text("paperId");
        return a.run([&] { return show_paper_to_screen(project_path, paper_id); });
    });
    table.add("decide_paper", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        auto paper_id = a.text("paperId");
        auto decision = a.text("decision");
        // A call without a reason or note passes an empty optional on; nothing here ties the
        // reason to the kind of decision.
        auto reason = a.optional_text("reason");
        auto note = a.optional_text("note");
        return a.run([&] { return decide_paper(project_path, paper_id, decision, reason, note); });
    });
    // Takes no paper id, so the caller cannot choose which decision is undone; that is settled
    // from the project alone.
    table.add("undo_paper_decision", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        return a.run([&] { return undo_paper_decision(project_path); });
    });
    table.add("screening_progress", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        return a.run([&] { return screening_progress(project_path); });
    });
    table.add("list_paper_decisions", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        // Both the decision and the query are read as required text, so a caller that wants no
        // filter still has to send them.
        auto decision = a.text("decision");
        auto query = a.text("query");
        auto limit = a.u32("limit");
        auto offset = a.u32("offset");
        return a.run([&] { return list_paper_decisions(project_path, decision, query, limit, offset); });
    });
    table.add("paper_decision_history", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        auto paper_id = a.text("paperId");
        return a.run([&] { return paper_decision_history(project_path, paper_id); });
    });
    table.add("set_screening_scope", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        // A missing ruleId is a valid call and arrives as an empty optional, unlike the required
        // paperId of the calls above.
        auto rule_id = a.optional_text("ruleId");
        return a.run([&] { return set_screening_scope(project_path, rule_id); });
    });
    table.add("list_exclusion_reasons", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        return a.run([&] { return list_exclusion_reasons(project_path); });
    });
    table.add("add_exclusion_reason", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        auto label = a.text("label");
        return a.run([&] { return add_exclusion_reason(project_path, label); });
    });
    table.add("rename_exclusion_reason", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        // Exclusion reasons are named by number, while papers are named by text ids.
        auto reason_id = a.count("reasonId");
        auto label = a.text("label");
        return a.run([&] { return rename_exclusion_reason(project_path, static_cast<int64_t>(reason_id), label); });
    });
    table.add("move_exclusion_reason", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        auto reason_id = a.count("reasonId");
        // The position is passed on as sent; it is not compared with the number of reasons here.
        auto position = a.u32("position");
        return a.run([&] { return move_exclusion_reason(project_path, static_cast<int64_t>(reason_id), position); });
    });
    table.add("get_highlight_terms", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        return a.run([&] { return get_highlight_terms(project_path); });
    });
    table.add("set_highlight_terms", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        // Both lists are required, so a caller changing only one of them must send the other as
        // well.
        auto include_terms = a.text_list("includeTerms");
        auto exclude_terms = a.text_list("excludeTerms");
        return a.run([&] { return set_highlight_terms(project_path, include_terms, exclude_terms); });
    });
    table.add("export_screening_log", [](Arguments& a) {
        auto project_path = a.text("projectPath");
        auto destination_path = a.text("destinationPath");
        return a.run([&] { return export_screening_log(project_path, destination_path); });
    });
}
