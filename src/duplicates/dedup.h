#pragma once
// Duplicate detection across one import: same non-empty DOI, else same
// normalised title and year; the first occurrence is kept. A title that
// normalises to nothing, or the placeholder for a missing one, never matches.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

inline constexpr const char* kSameDoi = "Same DOI";
inline constexpr const char* kSameTitleAndYear = "Same title and year";
// What one database writes for an item without a title.
inline constexpr std::string_view kNoTitlePlaceholder = "[No title available]";

// The record that an earlier one duplicates: why, and the id the kept record was given.
struct DuplicateOf {
    std::string_view reason;
    std::string_view kept_id;
};

class Deduper {
public:
    // Nothing when the record is kept (its key is now known), else the reason it
    // duplicates an earlier record. Title keys use the title-matching level in
    // force at the moment of the call. Callers pass titled records only.
    std::optional<std::string_view> check(std::string_view title, std::string_view doi, std::optional<int32_t> year);

    // The same test, remembering `id` as the kept record's id when the record is kept.
    std::optional<DuplicateOf> match(std::string_view title, std::string_view doi, std::optional<int32_t> year,
                                     std::string_view id);

private:
    std::unordered_map<std::string, std::string> kept_ids_;  // key -> id of the record kept under it
};
