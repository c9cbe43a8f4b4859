#pragma once
// The queue of possible duplicates a project keeps: pairs of papers found by
// the finder after every commit (and on demand), which the researcher confirms
// (the later paper moves into the duplicate ledger) or dismisses (never
// suggested again).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "core/sqlite.h"

inline constexpr const char* kConfirmedByReviewer = "Confirmed by reviewer";

struct QueuedPaper {
    std::string paper_id;
    std::string title;
    std::string authors;
    std::optional<int64_t> year;
    std::string journal;
    std::string doi;
    std::string file_name;
    int64_t source_row = 0;
};

struct QueuedPair {
    QueuedPaper first;   // the earlier paper, kept when the pair is confirmed
    QueuedPaper second;  // the later paper, which a confirmation moves into the ledger
    int64_t score = 0;
    bool likely = false;
    std::string reasons;
};
Json to_json(const QueuedPair& pair);

// Finds the pairs again among the project's papers and replaces the open ones;
// dismissed pairs stay dismissed, and pairs whose dismissal was taken back stay open. Runs inside the caller's transaction; answers
// the number of open pairs.
Result<uint64_t> refresh_possible_duplicates(Database& database, const std::string& found_at);

// The number of open pairs whose papers are both in the dataset.
Result<uint64_t> count_possible_duplicates(Database& database);

// Open pairs whose papers are both in the dataset, best first.
Result<std::vector<QueuedPair>> read_possible_duplicates(Database& database);

// Moves the pair's second paper into the ledger as "Confirmed by reviewer", remembering the first as
// the kept paper and the whole record (its id and screening decisions too) for a restore; answers the
// number of open pairs left. The paper's pairs stay stored but are not listed while it is out of the
// dataset: a restore brings them back.
Result<uint64_t> confirm_pair(Database& database, const std::string& first_paper_id,
                              const std::string& second_paper_id);

// Marks the pair as not a duplicate; answers the number of open pairs left.
Result<uint64_t> dismiss_pair(Database& database, const std::string& first_paper_id,
                              const std::string& second_paper_id);

// Takes a dismissal back: the pair waits for a decision again (the time is kept
// beside the dismissal's); answers the number of open pairs.
Result<uint64_t> reopen_pair(Database& database, const std::string& first_paper_id,
                             const std::string& second_paper_id);
