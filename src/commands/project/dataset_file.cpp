/*
 * Locates a project's dataset.db and opens it, with the check and the open sharing one path helper
 * so that both look at the same file.
 */
#include "commands/project/dataset_file.h"

#include <filesystem>

namespace {

std::filesystem::path dataset_file(const std::string& project_path) {
    return std::filesystem::path(project_path) / "dataset.db";
}

}  // namespace

bool has_dataset_file(const std::string& project_path) {
    std::error_code ec;
    // With the error code passed, a folder that cannot be examined counts as having no file
    // instead of throwing.
    return std::filesystem::is_regular_file(dataset_file(project_path), ec);
}

Result<Database> open_dataset_file(const std::string& project_path, std::string_view missing, std::string_view unopened) {
    if (!has_dataset_file(project_path)) return fail(std::string(missing));
    return with_sentence(Database::open(dataset_file(project_path)), unopened);
}
