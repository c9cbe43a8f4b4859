#pragma once
// The project database's schema version and the ordered steps that bring any
// older database to the latest version. Every command that may write to a
// project calls `migrate` before it reads or writes anything.
#include <cstdint>

#include "core/result.h"
#include "core/sqlite.h"

inline constexpr int64_t kLatestSchemaVersion = 11;

// The largest version recorded in schema_migrations (created when missing), 0 when none is.
Result<int64_t> current_version(Database& database);

// Applies every step above the current version, each in its own transaction,
// and returns the version reached. A database written by a newer release is
// refused and left untouched; a failing step keeps the steps committed before it.
// Afterwards it adds the indexes kept only for speed where they are missing.
Result<int64_t> migrate(Database& database);
