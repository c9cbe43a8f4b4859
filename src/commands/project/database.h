#pragma once
// The one way every command goes into a saved project's database.
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/project/metadata.h"
#include "core/result.h"
#include "core/sqlite.h"

enum class ProjectAccess {
    // Opened for reading only: the connection takes no writes, and a project
    // on read-only media is opened read only, so it can be opened, listed and
    // exported. A project of an older schema is first upgraded where its
    // folder can be written, and refused where not.
    read,
    // Opened for writing, upgraded to the latest schema.
    write,
};

struct ProjectDatabase {
    Database database;
    ProjectIdentity identity;
    int64_t schema_version = 0;
};

// Before anything could write, refuses with one sentence each: a path that
// holds no project; a project missing dataset.db or metadata.json; a dataset.db
// that is a symbolic link; metadata that cannot be read or is damaged; a
// dataset.db that is not a project database (an empty file included); a
// project of a newer release. Every connection enforces foreign keys and waits
// for another window's lock up to the busy timeout.
Result<ProjectDatabase> open_project_database(const std::string& project_path, ProjectAccess access);

inline constexpr const char* kProjectBusy = "This project is busy in another window. Try again when that work has finished.";

// Begins a transaction that holds the write lock from its start, so that the
// checks it makes before writing still hold when it writes. When another
// window keeps the lock past the busy timeout the failure says so; any other
// failure is `sentence`.
Result<Transaction> begin_project_write(Database& database, std::string_view sentence);

// A write's result with `sentence` for its failure, or the busy sentence when
// another window held the lock.
template <class T>
Result<T> write_result(const Database& database, Result<T> result, std::string_view sentence) {
    if (result) return result;
    return fail(database.was_busy() ? kProjectBusy : std::string(sentence));
}
