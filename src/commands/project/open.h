#pragma once
// Opening a saved project: its summary and the overview the import studio
// shows for it.
#include <string>

#include "commands/project/create.h"
#include "commands/project/dataset_overview.h"
#include "core/json.h"
#include "core/result.h"

struct OpenProjectResult {
    ImportPreview dataset;
    ProjectCommitSummary project;
};
Json to_json(const OpenProjectResult& result);

Result<OpenProjectResult> open_project(const std::string& project_path);
