#pragma once
// A table from text keys to numbers for the journal indexes. Its keys,
// entries and slots are three flat arrays, built in this process by a
// KeyTableBuilder or read in place from the block the build compiles (the
// same arrays written out), so that the bundled lists' tables cost nothing to
// load. Read-only once made; copies share the arrays.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class KeyTable {
public:
    struct Entry {
        uint32_t offset;  // of the key in the key text
        uint32_t size;
        uint32_t value;
        uint32_t hash;  // the key's hash, low half: most keys in a slot's way differ in it
    };

    std::optional<uint32_t> find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key).has_value(); }
    size_t size() const { return entries_.size(); }

    // Appends the table's arrays to `out`, each starting at a multiple of 4
    // bytes from the start of `out`.
    void write_to(std::string& out) const;
    // Reads a table written by write_to from the front of `block` (which starts
    // 4-byte aligned and must outlive the table) and moves `block` past it.
    // Nothing when the arrays do not fit or do not hold together.
    static std::optional<KeyTable> read_from(std::string_view& block);

private:
    friend class KeyTableBuilder;
    struct Arrays {
        std::string text;
        std::vector<Entry> entries;
        std::vector<uint32_t> slots;  // a power of two, at most half full
    };
    // Slots hold an entry's position plus one; 0 is empty.
    std::shared_ptr<const Arrays> owned_;  // none when the arrays are read in place
    std::string_view text_;
    std::span<const Entry> entries_;
    std::span<const uint32_t> slots_;
};

// The numbers of the compiled index block: u32s in the machine's order (the
// block is written and read on the machine that builds the program), arrays
// read in place. take_u32s gives nothing when `block` is shorter than `count`
// numbers, and moves `block` past what it gives.
void append_u32s(std::string& out, std::span<const uint32_t> values);
std::optional<std::span<const uint32_t>> take_u32s(std::string_view& block, size_t count);

// Builds a KeyTable: every key lives in one block of text and every entry in
// one array, so that tens of thousands of keys allocate a handful of times.
class KeyTableBuilder {
public:
    void reserve(size_t keys);

    // Adds `key` with `value` unless the key is there already. Gives the value
    // stored under the key (to read or overwrite) and whether it was added.
    std::pair<uint32_t&, bool> try_emplace(std::string_view key, uint32_t value);

    KeyTable build() &&;

private:
    size_t slot_of(std::string_view key, uint64_t hash) const;
    void grow();

    KeyTable::Arrays arrays_;
};
