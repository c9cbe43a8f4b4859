#pragma once
// The source files a project was made from, one row per import, with the
// records each contributed: what the PRISMA identification boxes list.
#include <cstdint>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"

struct ImportRow {
    std::string import_id;
    std::string file_name;
    std::string source_format;
    std::string imported_at;
    int64_t record_count = 0;        // papers kept
    int64_t duplicates_skipped = 0;  // removed as duplicates (automatically or by the reviewer)
    int64_t records_skipped = 0;     // not kept for another reason
};
/// Keys importId, fileName, sourceFormat, importedAt, recordCount, duplicatesSkipped, recordsSkipped.
Json to_json(const ImportRow& row);

/// The project's imports in the order they were made.
Result<std::vector<ImportRow>> list_imports(const std::string& project_path);
