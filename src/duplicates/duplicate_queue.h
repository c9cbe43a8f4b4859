#pragma once
// The queue of possible duplicates a project keeps: pairs of papers found by
// the finder after every commit (and on demand), which the researcher confirms
// or dismisses (commands/duplicates/queue.h). Here, what runs inside a
// caller's transaction: finding the pairs again and counting them.
#include <cstdint>
#include <string>

#include "core/result.h"
#include "core/sqlite.h"

inline constexpr const char* kConfirmedByReviewer = "Confirmed by reviewer";

// Finds the pairs again among the project's papers and replaces the open ones;
// dismissed pairs stay dismissed, and pairs whose dismissal was taken back stay open. Runs inside the caller's transaction; answers
// the number of open pairs.
Result<uint64_t> refresh_possible_duplicates(Database& database, const std::string& found_at);

// The number of open pairs whose papers are both in the dataset.
Result<uint64_t> count_possible_duplicates(Database& database);

// The duplicates a reviewer confirmed that are still out of the dataset.
Result<uint64_t> count_reviewer_duplicates(Database& database);
