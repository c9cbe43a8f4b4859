/*
 * Keeps a record's original row and writes it out as sorted key and value pairs or as JSON. The
 * key order of a table is worked out once, when its header is made, and shared by its records, so
 * a row needs no sorting of its own unless it has more cells than the header. Tagged and BibTeX
 * entries have no header and use their stored fields as they stand.
 */
#include "sources/source_record.h"

#include <algorithm>
#include <map>

namespace {

// Copies unescaped stretches in one go: `run` marks where the pending stretch begins, and it is
// flushed at each character needing an escape and once at the end.
void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, so that bytes of 0x80 and above pass the test as ordinary text instead of
        // comparing as negative control characters.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0x0F];
        }
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

}  // namespace

std::shared_ptr<const TableHeader> TableHeader::make(std::vector<std::string> cells) {
    auto header = std::make_shared<TableHeader>();
    std::map<std::string_view, std::vector<size_t>> positions;
    // Walking backwards puts the rightmost position first in each list: headers b, a, b give {1}
    // for a and {2, 0} for b. The map's keys are views into `cells`, which is therefore moved only
    // after the last lookup.
    for (size_t p = cells.size(); p-- > 0;) positions[cells[p]].push_back(p);
    for (auto& [key, list] : positions) header->keys_in_order.push_back(std::move(list));
    header->cells = std::move(cells);
    return header;
}

OrderedFields OriginalFields::to_fields() const {
    if (!header) return fields;
    OrderedFields out;
    for (const auto& positions : header->keys_in_order) {
        for (size_t p : positions) {
            // A short row falls back to the next position to the left: with headers b, a, b and
            // two cells, b takes cell 0. A key with no position inside the row is left out.
            if (p < cells.size()) {
                out.emplace_back(header->cells[p], cells[p]);
                break;
            }
        }
    }
    // Cells beyond the header are kept too, under their 1-based column number,
    // unless a header of that name already holds the key.
    const size_t width = header->cells.size();
    if (cells.size() > width) {
        for (size_t p = width; p < cells.size(); ++p) {
            std::string key = "column " + std::to_string(p + 1);
            if (std::none_of(out.begin(), out.end(), [&](const auto& entry) { return entry.first == key; })) {
                out.emplace_back(std::move(key), cells[p]);
            }
        }
        // The added keys must be sorted in among the headers; byte order also puts "column 10"
        // before "column 9".
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    return out;
}

std::string OriginalFields::to_json_text() const {
    std::string out = "{";
    auto add = [&](std::string_view key, std::string_view value) {
        if (out.size() > 1) out += ',';
        append_json_string(out, key);
        out += ':';
        append_json_string(out, value);
    };
    // Must yield the same pairs as `to_fields`; rows with extra cells and records without a header
    // go through it instead.
    if (header && cells.size() <= header->cells.size()) {
        // The common case, without building a map: the header's key order is known.
        for (const auto& positions : header->keys_in_order) {
            for (size_t p : positions) {
                if (p < cells.size()) {
                    add(header->cells[p], cells[p]);
                    break;
                }
            }
        }
    } else {
        for (const auto& [key, value] : to_fields()) add(key, value);
    }
    out += '}';
    return out;
}
