#pragma once
// Co-occurrence networks: terms (keywords, authors, countries, cited
// references, documents) that occur together in groups (a paper's terms, or
// the papers that cite one reference), counted in full or fractionally.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum class Counting { full, fractional };

// Each distinct term once, by the key it is compared by, with the label it is shown by.
class TermTable {
public:
    /// The id of the term with `key`; a new term takes `label` (its first spelling seen).
    uint32_t add(std::string_view key, std::string_view label);
    size_t size() const { return labels_.size(); }
    const std::string& label(uint32_t term) const { return labels_[term]; }

private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    std::unordered_map<std::string, uint32_t, KeyHash, std::equal_to<>> ids_;
    std::vector<std::string> labels_;
};

// The groups of term ids, one after another.
class TermGroups {
public:
    /// Adds one group of distinct terms.
    void add(std::span<const uint32_t> terms);
    size_t size() const { return ends_.size(); }
    std::span<const uint32_t> group(size_t index) const;

private:
    std::vector<uint32_t> terms_;
    std::vector<size_t> ends_;
};

struct NetworkLink {
    uint32_t source = 0;  // node index, smaller than target
    uint32_t target = 0;
    double strength = 0;  // co-occurrences, fractional under fractional counting
};

/// The terms a map shows, most occurrences first (ties in label order): those
/// with at least `min_occurrences`, at most `top_count` of them.
std::vector<uint32_t> chosen_terms(const std::vector<uint64_t>& occurrences, const TermTable& terms,
                                   uint64_t min_occurrences, size_t top_count);

/// The links between the chosen terms (`chosen` holds term ids in node order).
/// Every group of n terms adds 1 (full counting) or 1/(n - 1) (fractional
/// counting) to the link of each pair of its chosen terms: n counts all the
/// group's terms, so that under fractional counting every group weighs at most 1
/// whichever of its terms are shown. Links come in (source, target) order.
std::vector<NetworkLink> count_links(const TermGroups& groups, std::span<const uint32_t> chosen, size_t term_count,
                                     Counting counting);

/// Each node's total link strength: the sum of its links' strengths.
std::vector<double> total_link_strengths(std::span<const NetworkLink> links, size_t node_count);

/// Each link's association strength, the link's strength over what the
/// product of its two nodes' total link strengths would give by chance:
/// 2m·c(i,j) / (s(i)·s(j)), m being the sum of all link strengths.
std::vector<double> association_strengths(std::span<const NetworkLink> links, std::span<const double> totals);
