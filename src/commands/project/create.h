#pragma once
// Creating a project folder in a single step: everything is built in a
// temporary sibling and renamed into place, so a project appears complete or
// not at all.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "core/sqlite.h"

struct ProjectCommitSummary {
    std::string project_id;
    std::string project_path;
    std::string project_name;
    uint64_t record_count = 0;
    int64_t schema_version = 0;
    std::string source_sha256;
    uint64_t duplicates_skipped = 0;
    uint64_t records_skipped = 0;
    uint64_t possible_duplicates = 0;  // pairs in the queue waiting for a decision
    uint64_t reviewer_duplicates = 0;  // of duplicates_skipped, those a reviewer confirmed
};
Json to_json(const ProjectCommitSummary& summary);

// One source file as recorded in metadata.json.
struct SourceEntry {
    std::string format;
    std::string file_name;
    std::string sha256;
    uint64_t record_count = 0;
    uint64_t duplicates_skipped = 0;
    uint64_t records_skipped = 0;
};

// What writing the source files into the new database produced.
struct WrittenSources {
    std::vector<SourceEntry> sources;
    std::string combined_sha256;
    uint64_t possible_duplicates = 0;
};

// Fills the new, migrated database; `imported_at` is the creation time.
using WriteSources = std::function<Result<WrittenSources>(Database& database, const std::string& imported_at)>;

// Checks the destination, builds the project in "<name>.vantrel.creating-<id>",
// lets `write` fill its database, finishes the folder and renames it into place.
// Any failure after the temporary folder exists removes it.
Result<ProjectCommitSummary> create_project(const std::string& project_path, size_t source_count,
                                            const WriteSources& write);

// Moves `folder` to `final_path` where the file system cannot rename without
// replacing: an empty folder made at the final path reserves the name (making
// it fails when anything is there), and a rename replaces only an empty folder.
// Exposed for tests.
Status rename_folder_into_reserved_name(const std::filesystem::path& folder, const std::filesystem::path& final_path);

// A project path as people type it, without the separators it may end with
// ("…/Review.vantrel/" names the same folder as "…/Review.vantrel").
std::string without_trailing_separators(std::string path);

// The project name shown for a project path: its file name without the extension.
std::string project_name_of(const std::filesystem::path& project_path);
