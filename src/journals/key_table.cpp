#include "journals/key_table.h"

#include <algorithm>
#include <functional>

namespace {

size_t hash_of(std::string_view key) { return std::hash<std::string_view>{}(key); }

}  // namespace

void KeyTable::reserve(size_t keys) {
    entries_.reserve(keys);
    text_.reserve(keys * 32);
    size_t wanted = 16;
    while (wanted < keys * 2) wanted *= 2;
    if (wanted > slots_.size()) {
        slots_.assign(wanted, 0);
        const size_t mask = wanted - 1;
        for (uint32_t i = 0; i < entries_.size(); ++i) {
            // Keys are unique: each goes to the first empty slot on its way.
            size_t slot = entries_[i].hash & mask;
            while (slots_[slot] != 0) slot = (slot + 1) & mask;
            slots_[slot] = i + 1;
        }
    }
}

void KeyTable::grow() { reserve(std::max<size_t>(16, entries_.size() * 2)); }

size_t KeyTable::slot_of(std::string_view key, size_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        uint32_t held = slots_[slot];
        if (held == 0) return slot;
        const Entry& entry = entries_[held - 1];
        if (entry.hash == static_cast<uint32_t>(hash) && key_of(entry) == key) return slot;
    }
}

std::pair<uint32_t&, bool> KeyTable::try_emplace(std::string_view key, uint32_t value) {
    if ((entries_.size() + 1) * 2 > slots_.size()) grow();
    const size_t hash = hash_of(key);
    size_t slot = slot_of(key, hash);
    if (slots_[slot] != 0) return {entries_[slots_[slot] - 1].value, false};
    entries_.push_back({static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(key.size()), value,
                        static_cast<uint32_t>(hash)});
    text_.append(key);
    slots_[slot] = static_cast<uint32_t>(entries_.size());
    return {entries_.back().value, true};
}

std::optional<uint32_t> KeyTable::find(std::string_view key) const {
    if (slots_.empty()) return std::nullopt;
    uint32_t held = slots_[slot_of(key, hash_of(key))];
    if (held == 0) return std::nullopt;
    return entries_[held - 1].value;
}
