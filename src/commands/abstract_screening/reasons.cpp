/*
 * Keeps a project's exclusion reasons as an ordered list. Each change opens the project for
 * writing, checks its input, writes, and hands back the whole list so the caller need not read it
 * again. New and changed names both pass through checked_label, which returns the trimmed text
 * that is then stored. Order rests on the position column, with the id settling ties, and a move
 * renumbers the list from 1.
 */
#include "commands/abstract_screening/reasons.h"

#include <algorithm>

#include "commands/project/database.h"
#include "core/text.h"

namespace {

constexpr std::string_view kList = "SELECT id, label FROM abstract_exclusion_reasons ORDER BY position, id";
// Leaving out the reason's own id lets a rename keep the name it already has.
constexpr std::string_view kLabelTaken = "SELECT 1 FROM abstract_exclusion_reasons WHERE label = ?1 AND id <> ?2";
// One past the highest position: an empty list gives 1, and positions 1, 2 and 5 give 6.
constexpr std::string_view kAdd = R"sql(INSERT INTO abstract_exclusion_reasons (label, position)
    VALUES (?1, (SELECT COALESCE(MAX(position), 0) + 1 FROM abstract_exclusion_reasons)))sql";
constexpr std::string_view kRename = "UPDATE abstract_exclusion_reasons SET label = ?2 WHERE id = ?1";
constexpr std::string_view kPlace = "UPDATE abstract_exclusion_reasons SET position = ?2 WHERE id = ?1";

constexpr size_t kLongestLabel = 200;

Result<std::vector<ExclusionReason>> read_reasons(Database& database) {
    // Wrapped in a lambda so that a failure in preparing, stepping or reading a column gets the
    // same sentence.
    auto read = [&]() -> Result<std::vector<ExclusionReason>> {
        Statement rows = TRY(database.prepare(kList));
        std::vector<ExclusionReason> reasons;
        while (TRY(rows.step())) reasons.push_back({TRY(rows.column_int<int64_t>(0)), TRY(rows.column_text(1))});
        return reasons;
    };
    return with_sentence(read(), "The exclusion reasons could not be read.");
}

// own_id is the reason being renamed, or 0 for a new one. The duplicate test uses the trimmed
// name, so " Wrong topic " clashes with a stored "Wrong topic".
Result<std::string> checked_label(Database& database, const std::string& label, int64_t own_id) {
    std::string trimmed(trim(label));
    if (trimmed.empty()) return fail("An exclusion reason needs a name.");
    if (trimmed.size() > kLongestLabel) return fail("An exclusion reason's name can be at most 200 characters long.");
    Statement taken = TRY(with_sentence(database.prepare(kLabelTaken), "The exclusion reasons could not be read."));
    TRY_VOID(taken.bind(1, trimmed));
    TRY_VOID(taken.bind(2, own_id));
    if (TRY(with_sentence(taken.step(), "The exclusion reasons could not be read."))) {
        return fail("There is already an exclusion reason named \"" + trimmed + "\".");
    }
    return trimmed;
}

}  // namespace

Result<std::vector<ExclusionReason>> list_exclusion_reasons(const std::string& project_path) {
    Database database = TRY(open_project_database(project_path, ProjectAccess::read)).database;
    return read_reasons(database);
}

Result<std::vector<ExclusionReason>> add_exclusion_reason(const std::string& project_path, const std::string& label) {
    Database database = TRY(open_project_database(project_path, ProjectAccess::write)).database;
    std::string name = TRY(checked_label(database, label, 0));
    Statement add = TRY(with_sentence(database.prepare(kAdd), "The exclusion reason could not be saved."));
    TRY_VOID(with_sentence(add.execute(name), "The exclusion reason could not be saved."));
    return read_reasons(database);
}

Result<std::vector<ExclusionReason>> rename_exclusion_reason(const std::string& project_path, int64_t reason_id,
                                                             const std::string& label) {
    Database database = TRY(open_project_database(project_path, ProjectAccess::write)).database;
    std::vector<ExclusionReason> reasons = TRY(read_reasons(database));
    // An update that matches no id succeeds without changing anything, so a missing reason has to
    // be caught beforehand.
    if (std::none_of(reasons.begin(), reasons.end(), [&](const auto& r) { return r.reason_id == reason_id; })) {
        return fail("There is no such exclusion reason.");
    }
    std::string name = TRY(checked_label(database, label, reason_id));
    Statement rename = TRY(with_sentence(database.prepare(kRename), "The exclusion reason could not be renamed."));
    TRY_VOID(with_sentence(rename.execute(reason_id, name), "The exclusion reason could not be renamed."));
    return read_reasons(database);
}

Result<std::vector<ExclusionReason>> move_exclusion_reason(const std::string& project_path, int64_t reason_id,
                                                           uint32_t position) {
    Database database = TRY(open_project_database(project_path, ProjectAccess::write)).database;
    // Begun before the list is read, so that reading and renumbering belong to one transaction.
    // The new positions are committed together, after the last one is written.
    Transaction transaction = TRY(begin_project_write(database, "The exclusion reasons could not be reordered."));
    std::vector<ExclusionReason> reasons = TRY(read_reasons(database));
    auto moved = std::find_if(reasons.begin(), reasons.end(), [&](const auto& r) { return r.reason_id == reason_id; });
    if (moved == reasons.end()) return fail("There is no such exclusion reason.");
    // Copied because the erase below invalidates the iterator.
    ExclusionReason reason = *moved;
    reasons.erase(moved);
    // The reason is already taken out, so size + 1 is the full count. With four reasons, position
    // 9 becomes 4 and index 3, and position 0 becomes 1 and index 0. Moving D to 2 in A, B, C, D
    // gives A, D, B, C.
    size_t index = std::clamp<size_t>(position, 1, reasons.size() + 1) - 1;
    reasons.insert(reasons.begin() + static_cast<std::ptrdiff_t>(index), reason);
    Statement place = TRY(with_sentence(database.prepare(kPlace), "The exclusion reasons could not be reordered."));
    // Every reason is rewritten, not only the moved one, so gaps or equal positions left from
    // before turn into 1, 2, 3 and so on.
    for (size_t i = 0; i < reasons.size(); ++i) {
        TRY_VOID(with_sentence(place.execute(reasons[i].reason_id, static_cast<int64_t>(i + 1)),
                               "The exclusion reasons could not be reordered."));
    }
    TRY_VOID(with_sentence(transaction.commit(), "The exclusion reasons could not be reordered."));
    // The list in memory already has the committed order, so it is not read again.
    return reasons;
}

Json to_json(const ExclusionReason& reason) { return Json{{"reasonId", reason.reason_id}, {"label", reason.label}}; }
