#pragma once
// The researcher's decisions on the queue of possible duplicates: list the
// pairs, confirm one (the later paper moves into the duplicate ledger) or
// dismiss it (never suggested again), and take a dismissal back.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "duplicates/duplicate_queue.h"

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
    QueuedPaper first;   // the earlier paper
    QueuedPaper second;  // the later paper
    int64_t score = 0;
    bool likely = false;
    std::string reasons;
    bool keep_second = false;  // the record a confirmation keeps unless the reviewer chooses: the better one
};
Json to_json(const QueuedPair& pair);

// The finder on demand (for projects made before it existed); answers the number of open pairs.
Result<uint64_t> find_project_possible_duplicates(const std::string& project_path);

// Open pairs whose papers are both in the dataset, best first.
Result<std::vector<QueuedPair>> list_possible_duplicates(const std::string& project_path);

// Dismissed pairs whose papers are both in the dataset, the latest dismissal first.
Result<std::vector<QueuedPair>> list_dismissed_duplicates(const std::string& project_path);

// Keeps one paper of the pair (`keep_paper_id`, or the better record when not given: see
// kept_record.h), fills the fields it lacks from the other, and moves the other into the ledger as
// "Confirmed by reviewer", remembering the kept paper, the whole record (its id and screening
// decisions too) and the kept paper's earlier values of the filled fields for a restore; answers the
// number of open pairs left. The paper's pairs stay stored but are not listed while it is out of the
// dataset: a restore brings them back.
Result<uint64_t> confirm_duplicate(const std::string& project_path, const std::string& first_paper_id,
                                   const std::string& second_paper_id,
                                   const std::optional<std::string>& keep_paper_id = std::nullopt);

// Marks the pair as not a duplicate; answers the number of open pairs left.
Result<uint64_t> dismiss_possible_duplicate(const std::string& project_path, const std::string& first_paper_id,
                                            const std::string& second_paper_id);

// Takes a dismissal back: the pair waits for a decision again (the time is kept
// beside the dismissal's); answers the number of open pairs.
Result<uint64_t> restore_possible_duplicate(const std::string& project_path, const std::string& first_paper_id,
                                            const std::string& second_paper_id);
