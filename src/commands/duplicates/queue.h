#pragma once
// The possible-duplicates queue's commands: finding the pairs on demand,
// listing them, and the researcher's confirm, dismiss and restore. Each opens
// the project and migrates it first.
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "duplicates/duplicate_queue.h"

// The finder on demand (for projects made before it existed); answers the number of open pairs.
Result<uint64_t> find_project_possible_duplicates(const std::string& project_path);

// Open pairs whose papers are both in the dataset, best first.
Result<std::vector<QueuedPair>> list_possible_duplicates(const std::string& project_path);

// Moves the pair's second paper into the ledger as "Confirmed by reviewer" (see confirm_pair);
// answers the number of open pairs left.
Result<uint64_t> confirm_duplicate(const std::string& project_path, const std::string& first_paper_id,
                                   const std::string& second_paper_id);

// Marks the pair as not a duplicate; answers the number of open pairs left.
Result<uint64_t> dismiss_possible_duplicate(const std::string& project_path, const std::string& first_paper_id,
                                            const std::string& second_paper_id);

// Takes a dismissal back: the pair waits for a decision again (the time is kept
// beside the dismissal's); answers the number of open pairs.
Result<uint64_t> restore_possible_duplicate(const std::string& project_path, const std::string& first_paper_id,
                                            const std::string& second_paper_id);
