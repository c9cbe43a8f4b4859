/*
 * Lists a project's imports and turns each into JSON. The list opens the database for reading,
 * walks one query row by row and returns either every import or a failure, not a partial list.
 */
#include "commands/project/imports.h"

#include "commands/project/database.h"
#include "core/sqlite.h"

namespace {

// Imports with the same time keep rowid order, so the list stays stable between calls. read_import
// picks columns by position, so a change in this column order must be made there too.
constexpr const char* kSelectImports = R"sql(SELECT id, source_file_name, source_format, imported_at,
                    record_count, duplicates_skipped, records_skipped
             FROM imports ORDER BY imported_at, rowid)sql";

Result<ImportRow> read_import(const Statement& row) {
    ImportRow out;
    out.import_id = TRY(row.column_text(0));
    out.file_name = TRY(row.column_text(1));
    out.source_format = TRY(row.column_text(2));
    out.imported_at = TRY(row.column_text(3));
    out.record_count = TRY(row.column_int<int64_t>(4));
    out.duplicates_skipped = TRY(row.column_int<int64_t>(5));
    out.records_skipped = TRY(row.column_int<int64_t>(6));
    return out;
}

}  // namespace

Result<std::vector<ImportRow>> list_imports(const std::string& project_path) {
    Database database = TRY(open_project_database(project_path, ProjectAccess::read)).database;
    Statement rows = TRY(with_sentence(database.prepare(kSelectImports), "The project's imports could not be read."));
    std::vector<ImportRow> imports;
    for (;;) {
        // step both advances and reports the end: a project without imports gives false at once
        // and an empty list, which is not an error.
        bool has_row = TRY(with_sentence(rows.step(), "An import record is damaged."));
        if (!has_row) return imports;
        imports.push_back(TRY(with_sentence(read_import(rows), "An import record is damaged.")));
    }
}

Json to_json(const ImportRow& row) {
    Json out = Json::object();
    out["importId"] = row.import_id;
    out["fileName"] = row.file_name;
    out["sourceFormat"] = row.source_format;
    out["importedAt"] = row.imported_at;
    out["recordCount"] = row.record_count;
    out["duplicatesSkipped"] = row.duplicates_skipped;
    out["recordsSkipped"] = row.records_skipped;
    return out;
}
