#pragma once
// Saving an import as a new project: every file read again with the same
// mappings, one import row per file with its digest, one paper per kept record
// and one ledger row per duplicate, all in one transaction.
#include <string>
#include <vector>

#include "commands/project/create.h"
#include "core/result.h"
#include "sources/columns.h"

// Writes every source file into the new project's database in one transaction
// (the step of project creation that fills it).
Result<WrittenSources> write_sources(Database& database, const std::vector<std::string>& source_paths,
                                     const SourceMappings& mappings, const std::string& imported_at);

Result<ProjectCommitSummary> commit_files(const std::string& project_path, const std::vector<std::string>& source_paths,
                                          const SourceMappings& mappings);

Result<ProjectCommitSummary> commit_import(const std::string& source_path, const std::string& project_path);
Result<ProjectCommitSummary> commit_import_many(const std::vector<std::string>& source_paths,
                                                const std::string& project_path, const SourceMappings& mappings);
