/*
 * Reads a tab-separated replacement list into a table looked up by term key. Both columns go
 * through the caller's key_of, so find works only with keys made by that same function. A file
 * that cannot be read, is not UTF-8 or has a row without a tab fails as a whole, and no partial
 * table is returned.
 */
#include "maps/thesaurus.h"

#include "core/read_file.h"
#include "core/text.h"

namespace {

// Letter case and surrounding blanks do not matter, so "Label" and "Replace By" are a header too.
bool is_header(std::string_view label, std::string_view replacement) {
    return ascii_iequals(trim(label), "label") && ascii_iequals(trim(replacement), "replace by");
}

}  // namespace

Result<Thesaurus> Thesaurus::read(const std::string& path,
                                  const std::function<std::string(std::string_view)>& key_of) {
    std::optional<std::string> read = read_file(path);
    if (!read) return fail("The thesaurus file " + path + " could not be read.");
    std::string bytes = std::move(*read);
    // Must go before the lines are split, or the mark would stick to the first label and hide the
    // header.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
    if (!is_valid_utf8(bytes)) return fail("The thesaurus file " + path + " is not UTF-8 text.");

    Thesaurus thesaurus;
    // A view into `bytes`, which must stay unchanged until the loop ends.
    std::string_view text = bytes;
    size_t line_number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before blank lines are skipped, so that the number in an error matches the file.
        line_number += 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (trim(line).empty()) continue;
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            return fail("Line " + std::to_string(line_number) + " of the thesaurus file has no tab between the label "
                        "and its replacement.");
        }
        const std::string_view label = line.substr(0, tab);
        std::string_view replacement = line.substr(tab + 1);
        if (const size_t extra = replacement.find('\t'); extra != std::string_view::npos) {
            // Columns after the second are ignored.
            replacement = replacement.substr(0, extra);
        }
        if (line_number == 1 && is_header(label, replacement)) continue;
        const std::string key = key_of(label);
        if (key.empty()) continue;
        const std::string_view written = trim(replacement);
        // A later row for the same key overwrites the earlier one. An empty replacement is stored
        // with an empty key, which tells a dropped term from one the file does not name.
        thesaurus.entries_[key] = Entry{written.empty() ? std::string() : key_of(written), std::string(written)};
    }
    return thesaurus;
}

// The pointer leads into the table, so it must not outlive the thesaurus.
const Thesaurus::Entry* Thesaurus::find(const std::string& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}
