#pragma once
// metadata.json inside a project folder: the project's identity, written once
// when the project is created.
#include <filesystem>
#include <string>

#include "core/result.h"

inline constexpr const char* kDefaultProjectName = "Vantrel Project";

struct ProjectIdentity {
    std::string project_id;
    std::string name;  // "Vantrel Project" when the metadata holds no text name
};

// Reads projectId and name from the folder's metadata.json; no other key is read.
Result<ProjectIdentity> read_project_identity(const std::filesystem::path& project_folder);
