#pragma once
// The per-user list of recently opened or created projects, most recent first,
// kept in "recent-projects.json" in the program's data folder.
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"

struct RecentProject {
    std::string project_id;
    std::string project_name;
    std::string project_path;
    std::string last_opened_at;
    bool available = false;  // whether the folder looked like a complete project when last examined
};

Json to_json(const RecentProject& project);

// The list in file order, each entry's availability checked anew (the file is not rewritten).
Result<std::vector<RecentProject>> list_recent_projects();
// Puts the project at the front, replacing any entry with its identifier or its path.
Result<std::vector<RecentProject>> register_recent_project(const std::string& project_path);
// Removes the entries whose stored path is exactly `project_path`.
Result<std::vector<RecentProject>> forget_recent_project(const std::string& project_path);
