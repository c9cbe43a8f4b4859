#pragma once
// The opener other commands use for a saved project's database.
#include <string>

#include "core/result.h"
#include "core/sqlite.h"

// An open, migrated connection to a project's database, for screening and PRISMA commands.
Result<Database> open_project_database(const std::string& project_path);
