#include "sources/tagged_record.h"

#include <algorithm>

#include "core/text.h"

namespace {

// Tags are two to four letters: compared in line rather than through a library call per byte run.
bool same_tag(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

bool tag_before(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
    return a.size() < b.size();
}

}  // namespace

void TaggedRecord::open_at(uint64_t line) {
    open_ = true;
    line_ = line;
    tags_.clear();
    tags_.reserve(64);  // the entry takes the tags with it, so every record starts a new list
    current_ = 0;
}

void TaggedRecord::add(std::string_view tag, std::string_view value) {
    // A repeated tag most often repeats the line before (AU, AU, AU), so that one is tried first.
    size_t found = current_ < tags_.size() && same_tag(tags_[current_].first, tag) ? current_ : tags_.size();
    for (size_t i = 0; found == tags_.size() && i < tags_.size(); ++i) {
        if (same_tag(tags_[i].first, tag)) found = i;
    }
    current_ = found;
    if (found == tags_.size()) {
        tags_.emplace_back(std::string(tag), std::string(value));
        return;
    }
    std::string& stored = tags_[found].second;
    if (value.empty()) return;
    if (!stored.empty()) stored.append("; ");
    stored.append(value);
}

void TaggedRecord::continue_value(std::string_view text, std::string_view separator) {
    if (current_ >= tags_.size() || text.empty()) return;
    std::string& stored = tags_[current_].second;
    if (!stored.empty()) stored.append(separator);
    stored.append(text);
}

std::string_view TaggedRecord::current_tag() const {
    return current_ < tags_.size() ? std::string_view(tags_[current_].first) : std::string_view();
}

bool TaggedRecord::has(std::string_view tag) const {
    return std::any_of(tags_.begin(), tags_.end(), [&](const auto& entry) { return same_tag(entry.first, tag); });
}

TaggedEntry TaggedRecord::close(bool cut_off) {
    open_ = false;
    TaggedEntry entry{line_, std::move(tags_), cut_off};
    tags_.clear();
    current_ = 0;
    // Each tag is held once, so no order between equal keys is lost.
    std::sort(entry.tags.begin(), entry.tags.end(), [](const auto& a, const auto& b) { return tag_before(a.first, b.first); });
    return entry;
}

std::string_view trim_value(std::string_view value) {
    const auto ascii_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (!value.empty() && ascii_space(value.front())) value.remove_prefix(1);
    while (!value.empty() && ascii_space(value.back())) value.remove_suffix(1);
    const auto non_ascii = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
    if (!value.empty() && (non_ascii(value.front()) || non_ascii(value.back()))) return trim(value);
    return value;
}

std::string_view without_trailing_space(std::string_view line) {
    while (!line.empty()) {
        const char c = line.back();
        if (c != ' ' && c != '\t' && c != '\r' && c != '\v' && c != '\f') break;
        line.remove_suffix(1);
    }
    return line;
}
