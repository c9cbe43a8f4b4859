/*
 * Estimates from the order of the decisions how many includes are still unread and whether
 * screening can stop. It walks back from the newest decision and, at growing window sizes,
 * searches for the largest unread count that a hypergeometric tail does not rule out. The smallest
 * answer becomes the bound, which is weighed against the includes found.
 */
#include "commands/abstract_screening/stopping.h"

#include <algorithm>
#include <cmath>

const char* const kStoppingMethod =
    "Upper 95 % bound from a hypergeometric test that treats the most recently screened papers as a random "
    "draw from those unread before them; relevance order reads likely includes first, so it errs high.";

namespace {

constexpr double kSignificance = 0.05;
constexpr double kTargetRecall = 0.95;
constexpr uint64_t kSmallestWindow = 25;

// Works in logarithms because binomial coefficients of a few thousand papers overflow a double.
double log_choose(double n, double k) { return std::lgamma(n + 1) - std::lgamma(k + 1) - std::lgamma(n - k + 1); }

// P(X <= k) for X the includes in n papers drawn without replacement from
// `total` papers of which `includes` are includes.
double at_most_probability(uint64_t total, uint64_t includes, uint64_t drawn, uint64_t k) {
    const double denominator = log_choose(static_cast<double>(total), static_cast<double>(drawn));
    double sum = 0;
    uint64_t lowest = drawn + includes > total ? drawn + includes - total : 0;
    for (uint64_t x = lowest; x <= std::min({k, includes, drawn}); ++x) {
        sum += std::exp(log_choose(static_cast<double>(includes), static_cast<double>(x)) +
                        log_choose(static_cast<double>(total - includes), static_cast<double>(drawn - x)) - denominator);
    }
    return sum;
}

// The largest count of includes among the unread papers that a window of
// `drawn` papers holding `found` includes does not rule out.
uint64_t unread_bound_from_window(uint64_t drawn, uint64_t found, uint64_t unread) {
    const uint64_t total = unread + drawn;
    uint64_t low = 0;        // never ruled out: the window's own includes
    uint64_t high = unread;  // all unread papers included
    // Past this test high is ruled out and low is not, and the search keeps it so. With 25 drawn,
    // none included and 25 unread, 4 unread includes give about 0.055 and 5 about 0.025, so the
    // answer is 4.
    if (at_most_probability(total, found + high, drawn, found) >= kSignificance) return high;
    while (high - low > 1) {
        uint64_t middle = low + (high - low) / 2;
        if (at_most_probability(total, found + middle, drawn, found) >= kSignificance) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return low;
}

}  // namespace

StoppingEstimate estimate_unread_includes(const std::vector<bool>& included_in_order, uint64_t unread) {
    const uint64_t screened = included_in_order.size();
    const uint64_t found = static_cast<uint64_t>(std::count(included_in_order.begin(), included_in_order.end(), true));
    StoppingEstimate estimate{unread, false};
    if (unread == 0) return {0, true};
    uint64_t window_includes = 0;
    uint64_t next_window = kSmallestWindow;
    for (uint64_t drawn = 1; drawn <= screened; ++drawn) {
        if (included_in_order[screened - drawn]) ++window_includes;
        // Tests the doubling windows and the full history: 60 decisions give windows of 25, 50 and
        // 60.
        if (drawn != next_window && drawn != screened) continue;
        next_window *= 2;
        estimate.unread_includes_bound =
            std::min(estimate.unread_includes_bound, unread_bound_from_window(drawn, window_includes, unread));
    }
    const double all_includes = static_cast<double>(found + estimate.unread_includes_bound);
    // With 40 found, a bound of 2 passes (40 against 39.9) and a bound of 3 does not (40.85).
    estimate.likely_done = found > 0 && static_cast<double>(found) >= kTargetRecall * all_includes;
    return estimate;
}
