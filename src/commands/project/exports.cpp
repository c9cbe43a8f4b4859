/*
 * Writes CSV exports and supplies the opening, naming and finishing steps for export files. Both
 * CSV exports open the project first, which also refuses a taken destination, then hand
 * write_text_export a header line, a source of rows and a function that appends one row to its
 * buffer. A CsvRecord built for each row turns cells into separated fields. The data reaches the
 * final name only through finish_export_file, after the last row and the last write have
 * succeeded.
 */
#include "commands/project/exports.h"

#include <filesystem>

#include "commands/project/database.h"
#include "commands/project/export_file.h"
#include "core/csv_writer.h"

namespace {

// The column order matches the header list in export_project_csv. Year and citation count are left
// nullable, so a missing number can become an empty field instead of 0.
constexpr std::string_view kProjectRows = R"sql(SELECT title, COALESCE(authors_raw, ''), publication_year,
                        COALESCE(source_title, ''), citation_count,
                        COALESCE(doi, ''), COALESCE(issn, '')
                 FROM papers ORDER BY rowid)sql";

// One record being appended to the export's buffer, field by field.
class CsvRecord {
public:
    explicit CsvRecord(std::string& out) : out_(out) {}

    void text(std::string_view value) {
        // The comma goes before every field but the first, so an empty value still holds its
        // column: "A", "", "B" gives two commas between A and B.
        if (!first_) out_.push_back(',');
        first_ = false;
        append_csv_field(out_, value);
    }
    template <class Integer>
    void integer(const std::optional<Integer>& value) {
        // A missing number must still go through text(), or the later cells of the row would shift
        // one column left.
        text(value ? std::to_string(*value) : std::string());
    }
    void decimal(std::string_view value) { text(value); }

private:
    std::string& out_;
    bool first_ = true;
};

std::string header_line(const std::vector<std::string>& headers) {
    std::vector<std::string_view> views(headers.begin(), headers.end());
    std::string line;
    append_csv_record(line, views);
    return line;
}

}  // namespace

Json to_json(const ExportSummary& summary) {
    Json out = Json::object();
    out["destinationPath"] = summary.destination_path;
    out["recordCount"] = summary.record_count;
    return out;
}

Result<Database> open_project_for_export(const std::string& project_path, const std::string& destination_path) {
    Database database = TRY(open_project_database(project_path, ProjectAccess::read)).database;
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone also counts as
    // taken. With the error code passed, a failed lookup does not throw and reads as not existing.
    if (std::filesystem::exists(std::filesystem::symlink_status(destination_path, ec))) {
        return fail("Choose a new filename for this export.");
    }
    return database;
}

Result<AtomicFile> create_export_file(const std::string& destination_path, std::string_view extension) {
    // Only the last extension is replaced: "data.v2" with "csv" gives the prefix
    // "data.csv.creating".
    const auto prefix = std::filesystem::path(destination_path).replace_extension(std::string(extension) + ".creating");
    return with_sentence(AtomicFile::create(destination_path, prefix, AtomicFile::Existing::refuse),
                         "The export file could not be created at that location.");
}

Status finish_export_file(AtomicFile& file) {
    // Finishing comes before the move, so a failure here returns while the destination name is
    // still unused.
    TRY_VOID(with_sentence(file.finish(), "The export file could not be finalized."));
    TRY_VOID(with_sentence(file.move_into_place(), "The export file could not be activated."));
    return {};
}

Result<ExportSummary> export_dataset_csv(const std::string& project_path, const std::string& destination_path,
                                         bool include_rankings, bool include_original,
                                         const std::optional<std::string>& screening_rule_id, bool include_title_abstract) {
    Database database = TRY(open_project_for_export(project_path, destination_path));
    // Any id that is not empty adds the screening columns; an id of no run leaves them empty.
    DatasetChoices choices{include_rankings, include_original, screening_rule_id.value_or(""), false, include_title_abstract};
    DatasetRows rows = TRY(DatasetRows::start(database, std::move(choices)));
    return write_text_export(destination_path, "csv", header_line(rows.headers()), [&] { return rows.next(); },
                             [&](const DatasetRow& row, std::string& out) -> Status {
                                 // A new CsvRecord for each row resets the comma state; the buffer
                                 // behind it may already hold earlier rows.
                                 for_each_cell(rows, row, CsvRecord(out));
                                 out.push_back('\n');
                                 return {};
                             });
}

Result<ExportSummary> export_project_csv(const std::string& project_path, const std::string& destination_path) {
    Database database = TRY(open_project_for_export(project_path, destination_path));
    Statement rows = TRY(with_sentence(database.prepare(kProjectRows), "The project records could not be prepared for export."));
    // One row is reused for every step, so the pointer next_row returns is good only until the
    // next call; write_text_export appends the row before it asks again.
    DatasetRow row;
    bool started = false;
    auto next_row = [&]() -> Result<const DatasetRow*> {
        // The first step is where the query starts running, so its failure is told apart from one
        // on a later record.
        const char* sentence = started ? "A project record could not be read for export." : "The project records could not be read for export.";
        started = true;
        if (!TRY(with_sentence(rows.step(), sentence))) return nullptr;
        TRY_VOID(read_core_fields(rows, row));
        return &row;
    };
    return write_text_export(destination_path, "csv", header_line({"Title", "Authors", "Year", "Source title", "Cited by", "DOI", "ISSN"}),
                             next_row, [](const DatasetRow& row, std::string& out) -> Status {
                                 for_each_core_cell(row, CsvRecord(out));
                                 out.push_back('\n');
                                 return {};
                             });
}
