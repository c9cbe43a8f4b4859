#pragma once
// Temporary files and folders that a killed writer leaves behind are removed
// by the next writer to the same destination. A live writer holds an exclusive
// lock (flock) on its temporary for as long as it writes, so its temporary is
// never taken for a leftover; the kernel drops the lock when the writer's
// process ends, however it ends.
#include <filesystem>
#include <string_view>

#include "core/file_descriptor.h"
#include "core/result.h"

// Locks the file or folder just created at `path` for its writer. Fails when a
// cleaner took it before the lock was taken (it holds the lock, or `path` no
// longer names what was created), so the writer starts again under a new
// name. The lock lasts as long as the descriptor is open.
Result<FileDescriptor> lock_new_temporary(const std::filesystem::path& path);

// Removes every entry of `folder` whose name starts with `prefix` and whose
// writer is gone (no one holds its lock). Best effort: what cannot be removed
// stays.
void remove_abandoned_temporaries(const std::filesystem::path& folder, std::string_view prefix);
