/*
 * Writes one screening run to a CSV file: five heading records and a record of column names, then
 * one record for each decision that passes the filter. The filter, the destination and the run are
 * checked before the file is created, so an unknown run leaves no file behind. Decisions go from
 * the database row to the file one at a time, so memory does not grow with the size of the run.
 * The output is built under a temporary name and gets its final one as the last step.
 */
#include "commands/screening/export.h"

#include <array>
#include <filesystem>
#include <optional>

#include "commands/project/database.h"
#include "commands/screening/history.h"
#include "core/atomic_file.h"
#include "core/csv_writer.h"
#include "core/sqlite.h"

namespace {

constexpr const char* kSelectRun = R"sql(SELECT label, rule_json, data_manifest, created_at
                 FROM screening_rules WHERE id = ?1)sql";

// The text stops where kDecisionClause begins with FROM. The column order is relied on by
// kDamagedColumn and by read_field, which treats columns 3, 7 and 8 as optional.
constexpr std::string_view kSelectDecisions = R"sql(SELECT ps.decision, p.title, COALESCE(p.authors_raw, ''),
                    p.publication_year, COALESCE(p.source_title, ''),
                    COALESCE(p.issn, ''), COALESCE(p.doi, ''),
                    ps.qualifying_list, ps.qualifying_grade, ps.reason
             )sql";

// Every record in the file has this width; append_heading and the column names spell out the same
// ten fields by hand.
constexpr size_t kFields = 10;

// What a value that cannot be read is called, by column of the decision query.
constexpr std::array<const char*, kFields> kDamagedColumn = {
    "A decision value is damaged.", "A title value is damaged.",  "An author value is damaged.",
    "A year value is damaged.",     "A journal value is damaged.", "An ISSN value is damaged.",
    "A DOI value is damaged.",      "A list value is damaged.",   "A grade value is damaged.",
    "A reason value is damaged."};

struct RunHeading {
    std::string label;
    std::string rule_json;
    std::string data_manifest;
    std::string created_at;
};

// A missing row and an unreadable column both leave the lambda as failures, so one with_sentence
// call covers them with a single sentence.
Result<RunHeading> read_run(Database& database, const std::string& rule_id) {
    auto read = [&]() -> Result<RunHeading> {
        Statement statement = TRY(database.prepare(kSelectRun));
        TRY_VOID(statement.bind(1, rule_id));
        if (!TRY(statement.step())) return fail("no run");
        return RunHeading{TRY(statement.column_text(0)), TRY(statement.column_text(1)), TRY(statement.column_text(2)),
                          TRY(statement.column_text(3))};
    };
    return with_sentence(read(), "That screening run no longer exists in this project.");
}

// A heading line: a name and one value, padded to the ten fields of every line.
void append_heading(std::string& out, std::string_view name, std::string_view value) {
    append_csv_record(out, {name, value, "", "", "", "", "", "", "", ""});
}

// One field of a decision line. Only the year, the qualifying list and the
// qualifying grade may be absent; they are written empty.
Result<std::string> read_field(const Statement& row, size_t column) {
    const int index = static_cast<int>(column);
    switch (column) {
        case 3: {
            // A year of 2015 is written as "2015"; a NULL year becomes an empty field instead of a
            // zero.
            std::optional<int64_t> year = TRY(row.column_optional_int<int64_t>(index));
            return year ? std::to_string(*year) : std::string();
        }
        case 7:
        case 8: return TRY(row.column_optional_text(index)).value_or("");
        default: return row.column_text(index);
    }
}

Result<uint64_t> write_decisions(Database& database, AtomicFile& file, const std::string& rule_id,
                                 const std::string& decision) {
    // The clause is the one list_screening_decisions uses, so a filter selects the same decisions
    // in the export as on the page.
    Statement rows = TRY(with_sentence(
        database.prepare(std::string(kSelectDecisions) + std::string(kDecisionClause) + "\n             ORDER BY p.rowid ASC"),
        "The screening decisions could not be prepared for export."));
    auto bind = [&]() -> Status {
        TRY_VOID(rows.bind(1, rule_id));
        TRY_VOID(rows.bind(2, decision));
        // With NULL, both ?3 = '' and the LIKE tests would be NULL, and the WHERE clause would
        // drop every row.
        return rows.bind(3, std::string_view(""));  // an empty view without data would bind NULL
    };
    TRY_VOID(with_sentence(bind(), "The screening decisions could not be read for export."));

    // The strings own the text and the views only point into them, so both arrays must outlive
    // each append_csv_record call.
    std::array<std::string, kFields> fields;
    std::array<std::string_view, kFields> views;
    std::string line;
    uint64_t written = 0;
    for (;;) {
        bool has_row = TRY(with_sentence(rows.step(), "A screening decision could not be read for export."));
        if (!has_row) return written;
        for (size_t column = 0; column < kFields; ++column) {
            fields[column] = TRY(with_sentence(read_field(rows, column), kDamagedColumn[column]));
            // The view is taken after the assignment, because assigning can replace the string's
            // buffer and leave an earlier view dangling.
            views[column] = fields[column];
        }
        // Without the clear, each write would repeat all the records before it.
        line.clear();
        append_csv_record(line, views);
        TRY_VOID(with_sentence(file.write(line), "A screening decision could not be exported."));
        ++written;
    }
}

}  // namespace

Result<uint64_t> export_screening_csv(const std::string& project_path, const std::string& rule_id,
                                      const std::string& decision, const std::string& destination_path) {
    // An unknown word would match no decision and give a file of headings only, so it is refused
    // before the project is opened.
    TRY_VOID(check_decision_filter(decision));
    Database database = TRY(open_project_database(project_path, ProjectAccess::read)).database;
    const std::filesystem::path destination(destination_path);
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // taken.
    if (std::filesystem::exists(std::filesystem::symlink_status(destination, error))) {
        return fail("Choose a new filename for this export.");
    }
    const RunHeading run = TRY(read_run(database, rule_id));

    std::filesystem::path temporary = destination;
    // Both "review.csv" and "review" give "review.csv.creating", in the same folder as the
    // destination.
    temporary.replace_extension("csv.creating");
    // Existing::refuse is passed as well, since a file can appear at the destination after the
    // check above.
    AtomicFile file = TRY(with_sentence(AtomicFile::create(destination, temporary, AtomicFile::Existing::refuse),
                                        "The export file could not be created at that location."));
    std::string heading;
    append_csv_record(heading, {"# Vantrel Studio screening export", "", "", "", "", "", "", "", "", ""});
    append_heading(heading, "# Rule", run.label);
    append_heading(heading, "# Definition", run.rule_json);
    append_heading(heading, "# Data", run.data_manifest);
    append_heading(heading, "# Run at", run.created_at);
    append_csv_record(heading, {"Decision", "Title", "Authors", "Year", "Source title", "ISSN", "DOI", "Qualifying list",
                                "Qualifying grade", "Reason"});
    TRY_VOID(with_sentence(file.write(heading), "The export header could not be written."));

    const uint64_t written = TRY(write_decisions(database, file, rule_id, decision));
    // The file is finished before it is moved, so the destination name never stands for a partly
    // written export.
    TRY_VOID(with_sentence(file.finish(), "The export file could not be finalized."));
    TRY_VOID(with_sentence(file.move_into_place(), "The export file could not be activated."));
    return written;
}
