#pragma once
// A thesaurus file as mapping tools read it: a header row "label<TAB>replace by",
// then one term a row. A term with a replacement is counted as that
// replacement; a term with an empty replacement is left out of the map.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/result.h"

class Thesaurus {
public:
    // The replacement of a term, by the term's key.
    struct Entry {
        std::string key;    // empty when the term is dropped
        std::string label;  // the replacement as written
    };

    /// Reads the file at `path`; `key_of` turns a written term into the key it
    /// is compared by (the same key the map's terms are compared by).
    static Result<Thesaurus> read(const std::string& path, const std::function<std::string(std::string_view)>& key_of);

    /// The replacement of the term with key `key`, or nothing when the file does not name it.
    const Entry* find(const std::string& key) const;

    bool empty() const { return entries_.empty(); }

private:
    std::unordered_map<std::string, Entry> entries_;
};
