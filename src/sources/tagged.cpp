#include "sources/tagged.h"

#include <algorithm>
#include <array>

#include "core/text.h"
#include "sources/tagged_record.h"
#include "sources/text_lines.h"

namespace {

bool is_tag_line(std::string_view line) {
    return line.size() > 2 && is_ascii_upper(line[0]) && (is_ascii_upper(line[1]) || is_ascii_digit(line[1])) && line[2] == ' ';
}

// Builds records from lines; hands each one on as soon as its "ER" line is seen,
// and one the file ends inside as cut off. Untitled records are handed on too,
// to be counted.
class TaggedParser {
public:
    explicit TaggedParser(const std::function<bool(TaggedEntry&&)>& on_entry) : on_entry_(on_entry) {}

    // False when reading should stop: after "EF", or when the receiver wants no more.
    bool line(std::string_view raw) {
        ++line_number_;
        // Only trailing white space goes; leading white space marks a continuation.
        // A line of white space alone stays whole (a continuation adding nothing
        // but its separator); Unicode white space is looked for only where the
        // line ends in a byte beyond ASCII.
        std::string_view line = without_trailing_space(raw);
        if (line.empty()) {
            line = raw;
        } else if (static_cast<unsigned char>(line.back()) >= 0x80) {
            std::string_view trimmed = trim(raw);
            line = raw.substr(0, static_cast<size_t>(trimmed.data() - raw.data()) + trimmed.size());
        }
        if (line.empty()) return true;
        if (line == "ER") return end_record(/*cut_off=*/false);
        if (line == "EF") {
            finish();
            return false;
        }
        if (is_tag_line(line)) {
            std::string_view tag = line.substr(0, 2);
            if (tag == "FN" || tag == "VR") return true;
            std::string_view value = trim_value(line.substr(3));
            if (tags_.empty()) first_line_ = line_number_;
            uint32_t& position = position_of_tag_[slot_of(tag)];
            if (position != 0) {
                tags_[position - 1].second.append("; ").append(value);
            } else {
                tags_.emplace_back(std::string(tag), std::string(value));
                position = static_cast<uint32_t>(tags_.size());
            }
            current_ = position;
            return true;
        }
        if (current_ != 0) {
            auto& [tag, stored] = tags_[current_ - 1];
            // Names, cited references and addresses are one to a line; other values wrap.
            bool one_per_line = tag == "AU" || tag == "AF" || tag == "CR" || tag == "C1";
            stored.append(one_per_line ? "; " : " ");
            stored.append(trim_value(line));
        }
        return true;
    }

    // At "EF" or the end of the file: a record still open never reached its "ER".
    void finish() {
        if (!tags_.empty()) end_record(/*cut_off=*/true);
    }

private:
    // A tag is a capital letter and a capital letter or digit: one of 26 × 36 slots.
    static size_t slot_of(std::string_view tag) {
        const size_t second = is_ascii_digit(tag[1]) ? 26 + (tag[1] - '0') : tag[1] - 'A';
        return static_cast<size_t>(tag[0] - 'A') * 36 + second;
    }

    bool end_record(bool cut_off) {
        if (tags_.empty()) return true;  // an "ER" with no record before it
        for (const auto& [tag, value] : tags_) position_of_tag_[slot_of(tag)] = 0;
        TaggedEntry entry{first_line_, std::move(tags_), cut_off};
        tags_.clear();
        current_ = 0;
        // Each tag is held once, so no order between equal keys is lost, and
        // an unstable sort needs no buffer of its own. Tags are two characters.
        std::sort(entry.tags.begin(), entry.tags.end(), [](const auto& a, const auto& b) {
            return a.first[0] != b.first[0] ? a.first[0] < b.first[0] : a.first[1] < b.first[1];
        });
        return on_entry_(std::move(entry));
    }

    const std::function<bool(TaggedEntry&&)>& on_entry_;
    OrderedFields tags_;  // in insertion order until the record is emitted
    // Where each tag of the record being read is in tags_, plus one (0: not
    // seen), so that a repeated tag or a continuation line finds its value at once.
    std::array<uint32_t, 26 * 36> position_of_tag_{};
    uint32_t current_ = 0;  // the position plus one of the tag a continuation line adds to
    uint64_t line_number_ = 0;
    uint64_t first_line_ = 0;  // of the record being read
};

}  // namespace

Result<bool> looks_tagged(const std::filesystem::path& path) {
    // Only the first 40 lines are examined; a bad byte there becomes U+FFFD, which changes no answer.
    int examined = 0, tag_lines = 0;
    bool has_tab = false;
    bool readable = for_each_text_line(path, LineEnds::lf, [&](std::string_view line) {
        if (examined == 40) return false;
        ++examined;
        if (line.find('\t') != std::string_view::npos) {
            has_tab = true;
            return false;
        }
        if (line.size() >= 3 && is_ascii_upper(line[0]) && (is_ascii_upper(line[1]) || is_ascii_digit(line[1])) && line[2] == ' ') {
            ++tag_lines;
        }
        return true;
    });
    if (!readable) return fail(display_name(path) + " could not be read.");
    if (has_tab) return false;
    return tag_lines > 2;
}

Status for_each_tagged_entry_in_file(const std::filesystem::path& path, const std::function<bool(TaggedEntry&&)>& on_entry,
                                     uint64_t* bytes_read) {
    TaggedParser parser(on_entry);
    return feed_lines_to_parser(path, LineEnds::lf, parser, bytes_read);
}

Failure no_tagged_records(const std::filesystem::path& path) {
    return Failure{display_name(path) +
                   ": no Web of Science records were found. Export as 'Plain text' or 'Tab delimited' including full "
                   "record data."};
}
