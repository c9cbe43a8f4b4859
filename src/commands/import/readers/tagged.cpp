/*
 * Recognises tagged plain text and turns it into entries, one for each closed record with a title.
 * Both the check and the parser walk the text through for_each_line, whose callback answers false
 * to stop early. The parser collects tags in an OpenRecord, where current_tag says which value a
 * continuation line extends, and sorts them when "ER" closes the record. A record still open when
 * the text or the walk ends is not emitted.
 */
#include "commands/import/readers/tagged.h"

#include <algorithm>
#include <cstring>

#include "core/read_file.h"
#include "core/text.h"

namespace {

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_tag_line(std::string_view line) {
    return line.size() > 2 && is_upper(line[0]) && (is_upper(line[1]) || is_digit(line[1])) && line[2] == ' ';
}

// Calls `on_line` for each line split at LF, without a CR directly before the LF.
template <class F>
void for_each_line(std::string_view text, F&& on_line) {
    size_t pos = 0;
    // With <= a text that ends in LF yields one last empty line, and an empty text yields a single
    // empty line.
    while (pos <= text.size()) {
        const void* nl = std::memchr(text.data() + pos, '\n', text.size() - pos);
        size_t end = nl ? static_cast<const char*>(nl) - text.data() : text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!on_line(line)) return;
        if (!nl) return;
        pos = end + 1;
    }
}

// The tags of one record, kept in insertion order until the record is emitted.
struct OpenRecord {
    OrderedFields tags;
    std::string current_tag;  // empty until the first tag line

    // The pointer refers into tags, so it must not be used after a tag is added or the tags are
    // moved out.
    std::string* find(std::string_view tag) {
        for (auto& [t, v] : tags) {
            if (t == tag) return &v;
        }
        return nullptr;
    }
    void clear() {
        tags.clear();
        current_tag.clear();
    }
};

}  // namespace

Result<bool> looks_tagged(const std::filesystem::path& path) {
    auto bytes = read_file(path);
    if (!bytes) return fail(display_name(path) + " could not be read.");
    // Only the first 40 lines are examined; a bad byte there becomes U+FFFD, which changes no answer.
    int examined = 0, tag_lines = 0;
    bool has_tab = false;
    for_each_line(*bytes, [&](std::string_view line) {
        if (examined == 40) return false;
        ++examined;
        // One TAB within the examined lines settles the answer, however many tag lines came before
        // it.
        if (line.find('\t') != std::string_view::npos) {
            has_tab = true;
            return false;
        }
        // Needs a space in the third position, so a bare "ER" is not counted.
        if (line.size() >= 3 && is_upper(line[0]) && (is_upper(line[1]) || is_digit(line[1])) && line[2] == ' ') {
            ++tag_lines;
        }
        return true;
    });
    if (has_tab) return false;
    return tag_lines > 2;
}

std::vector<TaggedEntry> parse_tagged_text(std::string_view text) {
    std::vector<TaggedEntry> entries;
    OpenRecord record;
    // Counts every "ER", titled or not, so an entry's number is its place in the file: if the
    // second of three records has no title, the entries are numbered 1 and 3.
    uint64_t record_ends = 0;
    for_each_line(text, [&](std::string_view raw) {
        std::string_view line = trim(raw);
        // Only trailing white space goes; leading white space marks a continuation.
        line = raw.substr(0, static_cast<size_t>(line.data() - raw.data()) + line.size());
        if (line.empty()) return true;
        // Compared before the tag test, which needs three characters; otherwise a bare "ER" would
        // be taken for a continuation. An indented "ER" does not close a record.
        if (line == "ER") {
            ++record_ends;
            const std::string* title = record.find("TI");
            if (title && !title->empty()) {
                TaggedEntry entry{record_ends, std::move(record.tags)};
                // find_field searches by bisection and needs this order. Repeated tags were merged
                // on the way in, so no key occurs twice.
                std::stable_sort(entry.tags.begin(), entry.tags.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                entries.push_back(std::move(entry));
            }
            // Also empties the tags after the move above, and drops those of an untitled record.
            record.clear();
            return true;
        }
        if (line == "EF") return false;
        if (is_tag_line(line)) {
            std::string_view tag = line.substr(0, 2);
            // These lines are not stored and leave current_tag as it was.
            if (tag == "FN" || tag == "VR") return true;
            std::string_view value = trim(line.substr(3));
            // A repeated tag extends its first value: "AU A" and then "AU B" give "A; B".
            if (std::string* stored = record.find(tag)) {
                stored->append("; ");
                stored->append(value);
            } else {
                record.tags.emplace_back(std::string(tag), std::string(value));
            }
            record.current_tag = tag;
            return true;
        }
        // Text before the first tag line of a record has nothing to extend and is dropped.
        if (!record.current_tag.empty()) {
            // Always found: current_tag is set only after its tag has been stored, and both are
            // cleared together.
            std::string* stored = record.find(record.current_tag);
            // Continuations of these two tags are joined as list items, those of other tags as
            // running text: "TI Deep" followed by "   sea" gives "Deep sea".
            bool author = record.current_tag == "AU" || record.current_tag == "AF";
            stored->append(author ? "; " : " ");
            stored->append(trim(line));
        }
        return true;
    });
    return entries;
}

Result<std::vector<TaggedEntry>> parse_wos_tagged(const std::filesystem::path& path) {
    const std::string file = display_name(path);
    auto bytes = read_file(path);
    if (!bytes) return fail(file + " could not be read.");
    std::string text = std::move(*bytes);
    // parse_tagged_text expects valid UTF-8, so this must come first.
    make_utf8_lossy(text);
    auto entries = parse_tagged_text(text);
    if (entries.empty()) {
        return fail(file +
                    ": no Web of Science records were found. Export as 'Plain text' or 'Tab delimited' including full record data.");
    }
    return entries;
}
