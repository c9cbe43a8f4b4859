#include "sources/bibtex.h"

#include <algorithm>
#include <cstring>

#include "core/text.h"
#include "sources/tex_text.h"

namespace {

bool is_ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_space_at(std::string_view text, size_t pos, size_t& width) {
    unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
        width = 1;
        return c == ' ' || (c >= 0x09 && c <= 0x0D);
    }
    size_t next = pos;
    char32_t cp = next_code_point(text, next);
    width = next - pos;
    return is_unicode_whitespace(cp);
}

// Position just after the brace that closes a block opened before `pos`, counting from depth 1.
size_t skip_braced(std::string_view text, size_t pos) {
    int64_t depth = 1;
    while (pos < text.size()) {
        char c = text[pos++];
        if (c == '{') ++depth;
        else if (c == '}' && --depth == 0) return pos;
    }
    return pos;
}

size_t skip_space_and_commas(std::string_view text, size_t pos) {
    while (pos < text.size()) {
        size_t width = 1;
        if (text[pos] == ',' || is_space_at(text, pos, width)) pos += width;
        else break;
    }
    return pos;
}

size_t skip_space(std::string_view text, size_t pos) {
    size_t width = 1;
    while (pos < text.size() && is_space_at(text, pos, width)) pos += width;
    return pos;
}

void store_field(OrderedFields& fields, std::string name, std::string value) {
    auto it = std::lower_bound(fields.begin(), fields.end(), name,
                               [](const auto& entry, const std::string& k) { return entry.first < k; });
    if (it != fields.end() && it->first == name) it->second = std::move(value);
    else fields.emplace(it, std::move(name), std::move(value));
}

// Reads the fields of one entry from `pos`; returns the position after the entry.
size_t read_fields(std::string_view text, size_t pos, OrderedFields& fields) {
    for (;;) {
        pos = skip_space_and_commas(text, pos);
        if (pos >= text.size()) return pos;
        if (text[pos] == '}') return pos + 1;
        size_t name_end = text.find_first_of("=}", pos);
        if (name_end == std::string_view::npos) return text.size();
        if (text[name_end] == '}') return name_end + 1;
        std::string name = ascii_lower(trim(text.substr(pos, name_end - pos)));
        pos = skip_space(text, name_end + 1);
        std::string_view raw;
        if (pos < text.size() && text[pos] == '"') {
            size_t close = text.find('"', pos + 1);
            if (close == std::string_view::npos) close = text.size();
            raw = text.substr(pos + 1, close - pos - 1);
            pos = std::min(close + 1, text.size());
        } else if (pos < text.size() && text[pos] == '{') {
            size_t after = skip_braced(text, pos + 1);
            size_t inner_end = (after > pos + 1 && text[after - 1] == '}') ? after - 1 : after;
            raw = text.substr(pos + 1, inner_end - pos - 1);
            pos = after;
        } else {
            size_t end = text.find_first_of(",}", pos);
            if (end == std::string_view::npos) end = text.size();
            raw = text.substr(pos, end - pos);
            pos = end;
        }
        if (!name.empty()) store_field(fields, std::move(name), bibtex_value_text(raw));
    }
}

}  // namespace

void for_each_bibtex_entry(std::string_view text, const std::function<bool(BibEntry&&)>& on_entry) {
    uint64_t emitted = 0;
    size_t pos = 0;
    for (;;) {
        const void* at = std::memchr(text.data() + pos, '@', text.size() - pos);
        if (!at) break;
        pos = static_cast<const char*>(at) - text.data() + 1;
        size_t type_end = pos;
        while (type_end < text.size() && is_ascii_alnum(text[type_end])) ++type_end;
        // An at sign opens an entry only when its type is followed by "{" or "(";
        // any other (an e-mail address between entries) is text.
        const size_t open = skip_space(text, type_end);
        if (open >= text.size() || (text[open] != '{' && text[open] != '(')) continue;
        std::string type = ascii_lower(text.substr(pos, type_end - pos));
        pos = open + 1;
        if (type == "string" || type == "preamble" || type == "comment") {
            pos = skip_braced(text, pos);
            continue;
        }
        OrderedFields fields;
        store_field(fields, "entry type", type);
        size_t key_end = text.find_first_of(",}", pos);
        if (key_end == std::string_view::npos) key_end = text.size();
        std::string_view key = trim(text.substr(pos, key_end - pos));
        if (!key.empty()) store_field(fields, "citation key", std::string(key));
        pos = read_fields(text, key_end, fields);
        if (!on_entry(BibEntry{++emitted, std::move(fields)})) return;
        if (pos >= text.size()) return;
    }
}

