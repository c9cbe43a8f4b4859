#include "journals/key_table.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/digest.h"

namespace {

// The build writes tables that the program reads, so the hash must not depend
// on the standard library the program happens to run with.
uint64_t hash_of(std::string_view key) { return fnv1a(key); }

// The slot of `key` in `slots`, or the empty slot where it would go. Each
// entry touched is checked, so a damaged table read in place finds nothing
// (no slot at all when none is empty) rather than reading outside its arrays.
std::optional<size_t> find_slot(std::span<const uint32_t> slots, std::span<const KeyTable::Entry> entries,
                                std::string_view text, std::string_view key, uint64_t hash) {
    const size_t mask = slots.size() - 1;
    size_t slot = hash & mask;
    for (size_t probes = 0; probes < slots.size(); ++probes, slot = (slot + 1) & mask) {
        uint32_t held = slots[slot];
        if (held == 0) return slot;
        if (held > entries.size()) return std::nullopt;
        const KeyTable::Entry& entry = entries[held - 1];
        if (entry.hash == static_cast<uint32_t>(hash) && entry.offset <= text.size() &&
            text.substr(entry.offset, entry.size) == key) {
            return slot;
        }
    }
    return std::nullopt;
}

void pad_to_4(std::string& out) { out.append((4 - out.size() % 4) % 4, '\0'); }

// `count` items of `T` from the front of `block`, viewed in place.
template <class T>
std::optional<std::span<const T>> take_array(std::string_view& block, size_t count) {
    if (block.size() / sizeof(T) < count) return std::nullopt;
    std::span<const T> items(reinterpret_cast<const T*>(block.data()), count);
    block.remove_prefix(count * sizeof(T));
    return items;
}

}  // namespace

void append_u32s(std::string& out, std::span<const uint32_t> values) {
    out.append(reinterpret_cast<const char*>(values.data()), values.size_bytes());
}

std::optional<std::span<const uint32_t>> take_u32s(std::string_view& block, size_t count) {
    return take_array<uint32_t>(block, count);
}

std::optional<uint32_t> KeyTable::find(std::string_view key) const {
    if (slots_.empty()) return std::nullopt;
    auto slot = find_slot(slots_, entries_, text_, key, hash_of(key));
    if (!slot || slots_[*slot] == 0) return std::nullopt;
    return entries_[slots_[*slot] - 1].value;
}

void KeyTable::write_to(std::string& out) const {
    const uint32_t sizes[] = {static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(entries_.size()),
                              static_cast<uint32_t>(slots_.size())};
    append_u32s(out, sizes);
    out.append(text_);
    pad_to_4(out);
    out.append(reinterpret_cast<const char*>(entries_.data()), entries_.size_bytes());
    append_u32s(out, slots_);
}

std::optional<KeyTable> KeyTable::read_from(std::string_view& block) {
    auto sizes = take_u32s(block, 3);
    if (!sizes) return std::nullopt;
    const uint32_t text_size = (*sizes)[0], entry_count = (*sizes)[1], slot_count = (*sizes)[2];
    if (block.size() < text_size) return std::nullopt;
    KeyTable table;
    table.text_ = block.substr(0, text_size);
    block.remove_prefix(std::min<size_t>(block.size(), text_size + (4 - text_size % 4) % 4));
    auto entries = take_array<Entry>(block, entry_count);
    auto slots = take_u32s(block, slot_count);
    if (!entries || !slots) return std::nullopt;
    // The arrays are the build's own output, tied to the lists by their digests;
    // only their shape is checked here, each lookup checks what it touches.
    const bool slots_fit = slots->empty() ? entries->empty()
                                          : std::has_single_bit(slots->size()) && slots->size() > entries->size();
    if (!slots_fit) return std::nullopt;
    table.entries_ = *entries;
    table.slots_ = *slots;
    return table;
}

void KeyTableBuilder::reserve(size_t keys) {
    arrays_.entries.reserve(keys);
    arrays_.text.reserve(keys * 32);
    size_t wanted = 16;
    while (wanted < keys * 2) wanted *= 2;
    if (wanted > arrays_.slots.size()) {
        arrays_.slots.assign(wanted, 0);
        const size_t mask = wanted - 1;
        for (uint32_t i = 0; i < arrays_.entries.size(); ++i) {
            // Keys are unique: each goes to the first empty slot on its way.
            size_t slot = arrays_.entries[i].hash & mask;
            while (arrays_.slots[slot] != 0) slot = (slot + 1) & mask;
            arrays_.slots[slot] = i + 1;
        }
    }
}

void KeyTableBuilder::grow() { reserve(std::max<size_t>(16, arrays_.entries.size() * 2)); }

// A table being built is at most half full, so the key or an empty slot is always found.
size_t KeyTableBuilder::slot_of(std::string_view key, uint64_t hash) const {
    return *find_slot(arrays_.slots, arrays_.entries, arrays_.text, key, hash);
}

std::pair<uint32_t&, bool> KeyTableBuilder::try_emplace(std::string_view key, uint32_t value) {
    if ((arrays_.entries.size() + 1) * 2 > arrays_.slots.size()) grow();
    const uint64_t hash = hash_of(key);
    size_t slot = slot_of(key, hash);
    if (arrays_.slots[slot] != 0) return {arrays_.entries[arrays_.slots[slot] - 1].value, false};
    arrays_.entries.push_back({static_cast<uint32_t>(arrays_.text.size()), static_cast<uint32_t>(key.size()), value,
                               static_cast<uint32_t>(hash)});
    arrays_.text.append(key);
    arrays_.slots[slot] = static_cast<uint32_t>(arrays_.entries.size());
    return {arrays_.entries.back().value, true};
}

KeyTable KeyTableBuilder::build() && {
    KeyTable table;
    auto arrays = std::make_shared<const KeyTable::Arrays>(std::move(arrays_));
    table.text_ = arrays->text;
    table.entries_ = arrays->entries;
    table.slots_ = arrays->slots;
    table.owned_ = std::move(arrays);
    return table;
}
