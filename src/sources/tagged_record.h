#pragma once
// One record being read from RIS or MEDLINE text: its tags in the order first
// seen, a repeated tag's values joined by "; ", and the tag that an untagged
// line continues.
#include <cstdint>
#include <string>
#include <string_view>

#include "sources/source_table.h"

class TaggedRecord {
public:
    bool open() const { return open_; }
    // A record starting at line `line` of the file.
    void open_at(uint64_t line);
    // A tag line. An empty value adds nothing to a tag already held.
    void add(std::string_view tag, std::string_view value);
    // An untagged line: its text joins the current tag's value after `separator`.
    void continue_value(std::string_view text, std::string_view separator);
    std::string_view current_tag() const;
    bool has(std::string_view tag) const;
    // The record with its tags in byte order; the record is closed.
    TaggedEntry close(bool cut_off);

private:
    bool open_ = false;
    uint64_t line_ = 0;
    OrderedFields tags_;  // in the order first seen until the record is closed
    size_t current_ = 0;  // index into tags_; tags_.size() when there is none
};

// The value without leading and trailing white space (Unicode's, as trim()
// removes it), quick where the value begins and ends in ASCII.
std::string_view trim_value(std::string_view value);

// The line without trailing ASCII white space (a tag value's own trailing
// Unicode spaces go when the value is trimmed).
std::string_view without_trailing_space(std::string_view line);
