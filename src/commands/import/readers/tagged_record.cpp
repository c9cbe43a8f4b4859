/*
 * Collects the tags of one record at a time: open_as starts it, add and continue_value fill it,
 * and close hands it out sorted by tag. current_ is the index of the tag that continuation text
 * extends; when it equals the number of tags there is none. An index stays valid when tags_ grows,
 * where a pointer might not.
 */
#include "commands/import/readers/tagged_record.h"

#include <algorithm>

void TaggedRecord::open_as(uint64_t ordinal) {
    open_ = true;
    ordinal_ = ordinal;
    // Tags of a record that was never closed are discarded here.
    tags_.clear();
    current_ = 0;
}

void TaggedRecord::add(std::string_view tag, std::string_view value) {
    for (size_t i = 0; i < tags_.size(); ++i) {
        if (tags_[i].first != tag) continue;
        // Set even when the value is empty, so that following continuation text goes to this tag.
        current_ = i;
        std::string& stored = tags_[i].second;
        if (value.empty()) return;
        // No separator is written after an empty value, so an empty first value and then "B" give
        // "B", not "; B".
        if (!stored.empty()) stored.append("; ");
        stored.append(value);
        return;
    }
    current_ = tags_.size();
    tags_.emplace_back(std::string(tag), std::string(value));
}

void TaggedRecord::continue_value(std::string_view text, std::string_view separator) {
    if (current_ >= tags_.size() || text.empty()) return;
    std::string& stored = tags_[current_].second;
    if (!stored.empty()) stored.append(separator);
    stored.append(text);
}

// The view refers into tags_, so use it before the next add, open_as or close.
std::string_view TaggedRecord::current_tag() const {
    return current_ < tags_.size() ? std::string_view(tags_[current_].first) : std::string_view();
}

bool TaggedRecord::has(std::string_view tag) const {
    return std::any_of(tags_.begin(), tags_.end(), [&](const auto& entry) { return entry.first == tag; });
}

TaggedEntry TaggedRecord::close(bool cut_off) {
    open_ = false;
    TaggedEntry entry{ordinal_, std::move(tags_), cut_off};
    // A moved-from vector has unspecified contents, so it is cleared explicitly.
    tags_.clear();
    current_ = 0;
    std::stable_sort(entry.tags.begin(), entry.tags.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return entry;
}

// Leading white space stays, as does a trailing LF.
std::string_view without_trailing_space(std::string_view line) {
    while (!line.empty()) {
        const char c = line.back();
        if (c != ' ' && c != '\t' && c != '\r' && c != '\v' && c != '\f') break;
        line.remove_suffix(1);
    }
    return line;
}
