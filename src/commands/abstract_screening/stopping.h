#pragma once
// How many includes may still be unread, from the decisions in the order they
// were made.
//
// The last n papers screened are taken as a random draw from the papers that
// were unread before them. If k of them were included, any count of includes
// among those papers that would make k or fewer includes in such a draw less
// likely than 5 % is ruled out (hypergeometric test). Screening in order of
// relevance reads likely includes first, so the last papers read hold more
// includes than a random draw would, and the bound errs on the high side.
// The tightest bound over windows of 25, 50, 100, ... papers is kept.
#include <cstdint>
#include <vector>

struct StoppingEstimate {
    uint64_t unread_includes_bound = 0;  // at most this many includes are likely still unread
    bool likely_done = false;            // the includes found are likely 95 % or more of all
};

// `included_in_order`: one flag per screened paper, oldest first (Maybe
// answers are left out); `unread`: papers of the scope not yet screened.
StoppingEstimate estimate_unread_includes(const std::vector<bool>& included_in_order, uint64_t unread);

// One sentence stating the method, shown beside the figure.
extern const char* const kStoppingMethod;
