/*
 * Streams the decision events of a project into a CSV file, one record per event in id order, and
 * returns how many records follow the header. The database is opened before the destination file
 * is created, and finish_export_file runs only after the header and each row were written, since
 * an error at any earlier step returns at once.
 */
#include "commands/abstract_screening/screening_log.h"

#include <array>

#include "commands/project/export_file.h"
#include "core/csv_writer.h"

namespace {

// The left joins keep an event whose paper or reason row is gone, with an empty cell. An undo that
// left the paper undecided has an empty decision.
constexpr std::string_view kChanges = R"sql(SELECT e.paper_id, COALESCE(p.title, ''), COALESCE(e.decision, ''),
           COALESCE(r.label, ''), COALESCE(e.note, ''), e.decided_at,
           COALESCE(CAST(e.reading_position AS TEXT), ''),
           CASE WHEN e.proposed_by_model = 1 THEN 'yes' ELSE 'no' END,
           CASE WHEN e.undo_of IS NOT NULL THEN 'yes' ELSE 'no' END
    FROM abstract_decision_events e
    LEFT JOIN papers p ON p.id = e.paper_id
    LEFT JOIN abstract_exclusion_reasons r ON r.id = e.reason_id
    ORDER BY e.id)sql";

// Must equal the columns kChanges selects and the names in the header record.
constexpr size_t kFields = 9;

Result<uint64_t> write_changes(Database& database, AtomicFile& file) {
    Statement rows = TRY(database.prepare(kChanges));
    std::array<std::string_view, kFields> fields;
    std::string line;
    uint64_t written = 0;
    while (TRY(rows.step())) {
        // The fields are views, so the record is built before the next step.
        for (size_t column = 0; column < kFields; ++column) fields[column] = TRY(rows.column_text_view(static_cast<int>(column)));
        line.clear();
        append_csv_record(line, fields);
        TRY_VOID(file.write(line));
        ++written;
    }
    return written;
}

}  // namespace

Result<uint64_t> export_screening_log(const std::string& project_path, const std::string& destination_path) {
    Database database = TRY(open_project_for_export(project_path, destination_path));
    AtomicFile file = TRY(create_export_file(destination_path, "csv"));
    std::string header;
    append_csv_record(header, {"Paper id", "Title", "Decision", "Exclusion reason", "Note", "Time", "Position in the order",
                               "Proposed by the model", "Undo"});
    TRY_VOID(with_sentence(file.write(header), "The export header could not be written."));
    const uint64_t written = TRY(with_sentence(write_changes(database, file), "The screening log could not be written."));
    TRY_VOID(finish_export_file(file));
    return written;
}
