#pragma once
// Finding possible duplicates among a project's papers: pairs that the
// automatic rule of the import did not merge but that are likely the same
// work. Pure: papers in, scored pairs with their reasons in words out.
//
// Blocking keeps the work about linear: papers are compared only with their
// neighbours in three sorted orders (normalised title, the title's words read
// backwards, first-author surname + year), so a pair is found when the titles
// share a beginning, share an ending, or the first author and year agree.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the finder reads of one paper.
struct PaperFacts {
    std::string title;
    std::string authors;
    std::optional<int32_t> year;
    std::string doi;  // normalised; empty when none
    std::string volume;
    std::string pages;
};

struct PossibleDuplicate {
    uint32_t first = 0;   // index of the earlier paper in the input
    uint32_t second = 0;  // index of the later paper
    int32_t score = 0;
    std::string reasons;  // e.g. "Same title and year; only one has a DOI"
};

// Pairs with this score or more are "likely" duplicates.
inline constexpr int32_t kLikelyDuplicateScore = 4;

// Every suggested pair, best first (then in input order). Papers are given in
// dataset order, the earlier kept record first.
std::vector<PossibleDuplicate> find_possible_duplicates(const std::vector<PaperFacts>& papers);

// The title the finder compares: trailing annotations such as "[Review]",
// "[42 refs]", "[Spanish]" and correction tails like "(vol 360, pg 542, 2009)"
// set aside, a title wholly in brackets (a translated title) unwrapped, then
// normalised as the standard title-matching level does.
std::string comparable_title(std::string_view title);
