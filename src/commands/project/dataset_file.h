#pragma once
// The project database every project command opens for its one call: the file
// "dataset.db" inside the project folder, which must already exist.
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/sqlite.h"

// Whether the project folder holds a dataset.db file.
bool has_dataset_file(const std::string& project_path);

// Opens the project's dataset.db without migrating it. `missing` is the
// sentence when the folder holds no such file, `unopened` when it cannot be
// opened. The file is never created here.
Result<Database> open_dataset_file(const std::string& project_path, std::string_view missing, std::string_view unopened);
