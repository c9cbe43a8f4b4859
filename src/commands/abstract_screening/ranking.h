#pragma once
// The papers of a stage's scope with their text features and the relevance
// model taught by the decisions so far, kept in memory between commands of
// one process and brought up to date from the decision log on each use.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/sqlite.h"

struct RankedChoice {
    std::string paper_id;
    std::optional<double> relevance;  // 0..1 when the model can rank
    std::string order;                // the order in effect
};

/// The next undecided paper of the scope in `order`, or nothing when none is left.
Result<std::optional<RankedChoice>> choose_next_paper(Database& database, const std::string& project_path,
                                                      const std::string& order);

/// The model's relevance of one paper (0..1), when it can rank.
Result<std::optional<double>> paper_relevance(Database& database, const std::string& project_path,
                                              const std::string& paper_id);
