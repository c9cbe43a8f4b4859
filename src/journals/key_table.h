#pragma once
// A table from text keys to numbers for the journal indexes: every key lives
// in one block of text and every entry in one array, so that building a table
// of tens of thousands of keys allocates a handful of times, not once a key.
// Built once, then read-only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KeyTable {
public:
    void reserve(size_t keys);

    // Adds `key` with `value` unless the key is there already. Gives the value
    // stored under the key (to read or overwrite) and whether it was added.
    std::pair<uint32_t&, bool> try_emplace(std::string_view key, uint32_t value);

    std::optional<uint32_t> find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key).has_value(); }
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        uint32_t offset;  // of the key in text_
        uint32_t size;
        uint32_t value;
        uint32_t hash;  // the key's hash, low half: most keys in a slot's way differ in it
    };
    // The slot holding `key`, or the empty slot where it would go. Slots hold
    // an entry's position plus one; 0 is empty.
    size_t slot_of(std::string_view key, size_t hash) const;
    std::string_view key_of(const Entry& entry) const { return {text_.data() + entry.offset, entry.size}; }
    void grow();

    std::string text_;
    std::vector<Entry> entries_;
    std::vector<uint32_t> slots_;  // a power of two, at most half full
};
