/*
 * Builds the network behind a map from groups of terms that occur together. Terms get dense ids,
 * the frequent ones are chosen as nodes, and each pair of nodes sharing a group adds to the
 * strength of their link. Links refer to positions in the chosen list, not to term ids. The totals
 * per node are then used to normalise the strengths.
 */
#include "maps/network.h"

#include <algorithm>
#include <numeric>

uint32_t TermTable::add(std::string_view key, std::string_view label) {
    auto it = ids_.find(key);
    // A known key keeps the label it was first added with.
    if (it != ids_.end()) return it->second;
    // The id is the label's position, so ids run from 0 without gaps.
    const auto id = static_cast<uint32_t>(labels_.size());
    ids_.emplace(std::string(key), id);
    labels_.emplace_back(label);
    return id;
}

void TermGroups::add(std::span<const uint32_t> terms) {
    terms_.insert(terms_.end(), terms.begin(), terms.end());
    // Groups lie end to end and only their ends are stored: {3, 5}, {} and {7} give terms 3, 5, 7
    // and ends 2, 2, 3. An empty group still gets an end, so later indexes stay right.
    ends_.push_back(terms_.size());
}

std::span<const uint32_t> TermGroups::group(size_t index) const {
    const size_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::span<const uint32_t>(terms_).subspan(begin, ends_[index] - begin);
}

std::vector<uint32_t> chosen_terms(const std::vector<uint64_t>& occurrences, const TermTable& terms,
                                   uint64_t min_occurrences, size_t top_count) {
    std::vector<uint32_t> chosen;
    for (uint32_t term = 0; term < occurrences.size(); ++term) {
        if (occurrences[term] >= min_occurrences) chosen.push_back(term);
    }
    // Equal counts are ordered by label, so the cut at top_count does not depend on the ids.
    auto before = [&](uint32_t a, uint32_t b) {
        if (occurrences[a] != occurrences[b]) return occurrences[a] > occurrences[b];
        return terms.label(a) < terms.label(b);
    };
    const size_t kept = std::min(top_count, chosen.size());
    std::partial_sort(chosen.begin(), chosen.begin() + static_cast<ptrdiff_t>(kept), chosen.end(), before);
    chosen.resize(kept);
    return chosen;
}

// 2,048 nodes make a table of 32 MB.
constexpr uint64_t kLargestTable = 2048;

std::vector<NetworkLink> count_links(const TermGroups& groups, std::span<const uint32_t> chosen, size_t term_count,
                                     Counting counting) {
    constexpr uint32_t kNotShown = UINT32_MAX;
    std::vector<uint32_t> node_of(term_count, kNotShown);
    for (uint32_t node = 0; node < chosen.size(); ++node) node_of[chosen[node]] = node;

    // Strengths of node pairs: a square table for maps of up to kLargestTable nodes
    // (a lookup per pair instead of a hash), pairs keyed by source * node count + target beyond.
    const uint64_t nodes = chosen.size();
    const bool table = nodes <= kLargestTable;
    std::vector<double> square(table ? nodes * nodes : 0, 0.0);
    std::unordered_map<uint64_t, double> strengths;
    std::vector<uint32_t> shown;
    for (size_t g = 0; g < groups.size(); ++g) {
        const std::span<const uint32_t> group = groups.group(g);
        if (group.size() < 2) continue;
        shown.clear();
        for (uint32_t term : group) {
            if (node_of[term] != kNotShown) shown.push_back(node_of[term]);
        }
        if (shown.size() < 2) continue;
        // Sorted so that a pair always has its smaller node first and adds up under one key. A
        // term listed twice in a group would be linked to itself, so groups should hold each term
        // once.
        std::sort(shown.begin(), shown.end());
        // The whole group counts, shown or not: in a group of four with three shown, each pair
        // gets 1/3.
        const double weight = counting == Counting::full ? 1.0 : 1.0 / static_cast<double>(group.size() - 1);
        for (size_t i = 0; i < shown.size(); ++i) {
            for (size_t j = i + 1; j < shown.size(); ++j) {
                // With 5 nodes, the pair 1 and 3 has key 8, and 8 / 5 and 8 % 5 give back 1 and 3.
                // The product is 64-bit, so it does not overflow.
                const uint64_t pair = shown[i] * nodes + shown[j];
                if (table) square[pair] += weight;
                else strengths[pair] += weight;
            }
        }
    }
    std::vector<NetworkLink> links;
    if (table) {
        for (uint64_t pair = 0; pair < square.size(); ++pair) {
            if (square[pair] > 0) links.push_back({static_cast<uint32_t>(pair / nodes), static_cast<uint32_t>(pair % nodes), square[pair]});
        }
        return links;  // already in (source, target) order
    }
    links.reserve(strengths.size());
    for (const auto& [pair, strength] : strengths) {
        links.push_back({static_cast<uint32_t>(pair / nodes), static_cast<uint32_t>(pair % nodes), strength});
    }
    // A hash map has no fixed order; sorting gives the same order as the table.
    std::sort(links.begin(), links.end(), [](const NetworkLink& a, const NetworkLink& b) {
        return a.source != b.source ? a.source < b.source : a.target < b.target;
    });
    return links;
}

std::vector<double> total_link_strengths(std::span<const NetworkLink> links, size_t node_count) {
    std::vector<double> totals(node_count, 0.0);
    for (const NetworkLink& link : links) {
        totals[link.source] += link.strength;
        totals[link.target] += link.strength;
    }
    return totals;
}

std::vector<double> association_strengths(std::span<const NetworkLink> links, std::span<const double> totals) {
    // Each link was added to both of its ends, so this sum is twice the total strength.
    const double twice_total = std::accumulate(totals.begin(), totals.end(), 0.0);
    std::vector<double> strengths;
    strengths.reserve(links.size());
    for (const NetworkLink& link : links) {
        // Links 0-1 of strength 2 and 1-2 of strength 1 have totals 2, 3 and 1, summing to 6; both
        // come out as 2, from 6 * 2 / (2 * 3) and 6 * 1 / (3 * 1). The totals must come from these
        // same links, or a divisor could be zero.
        strengths.push_back(twice_total * link.strength / (totals[link.source] * totals[link.target]));
    }
    return strengths;
}
