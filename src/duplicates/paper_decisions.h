#pragma once
// The screening decisions that name one paper, taken out with it when the
// paper leaves the dataset as a confirmed duplicate and given back when it is
// restored, so that no decision names a paper that is gone and every run
// counts exactly the papers it has decisions for.
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/sqlite.h"

struct PaperDecision {
    std::string rule_id;
    std::string decision;  // "included" or "excluded"
    std::string reason;
    std::optional<std::string> qualifying_list;
    std::optional<std::string> qualifying_grade;
    std::string match_method;
    std::string decided_at;
};

/// Removes the paper's decisions and lowers each run's included or excluded
/// count by one; answers what was removed. Runs inside the caller's transaction.
Result<std::vector<PaperDecision>> take_paper_decisions(Database& database, const std::string& paper_id);

/// Stores the decisions again for the paper and raises the counts back, for
/// the runs that still exist. Runs inside the caller's transaction.
Status give_back_paper_decisions(Database& database, const std::string& paper_id,
                                 const std::vector<PaperDecision>& decisions);
