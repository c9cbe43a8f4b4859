#include "sources/tagged.h"

#include <algorithm>

#include "core/text.h"
#include "sources/text_lines.h"

namespace {

bool is_tag_line(std::string_view line) {
    return line.size() > 2 && is_ascii_upper(line[0]) && (is_ascii_upper(line[1]) || is_ascii_digit(line[1])) && line[2] == ' ';
}

// Builds records from lines; hands each titled one on as soon as its "ER" line is seen.
class TaggedParser {
public:
    explicit TaggedParser(const std::function<bool(TaggedEntry&&)>& on_entry) : on_entry_(on_entry) {}

    // False when reading should stop: after "EF", or when the receiver wants no more.
    bool line(std::string_view raw) {
        // Only trailing white space goes; leading white space marks a continuation.
        std::string_view trimmed = trim(raw);
        std::string_view line = raw.substr(0, static_cast<size_t>(trimmed.data() - raw.data()) + trimmed.size());
        if (line.empty()) return true;
        if (line == "ER") return end_record();
        if (line == "EF") return false;
        if (is_tag_line(line)) {
            std::string_view tag = line.substr(0, 2);
            if (tag == "FN" || tag == "VR") return true;
            std::string_view value = trim(line.substr(3));
            if (std::string* stored = find(tag)) {
                stored->append("; ");
                stored->append(value);
            } else {
                tags_.emplace_back(std::string(tag), std::string(value));
            }
            current_tag_ = tag;
            return true;
        }
        if (!current_tag_.empty()) {
            std::string* stored = find(current_tag_);
            bool author = current_tag_ == "AU" || current_tag_ == "AF";
            stored->append(author ? "; " : " ");
            stored->append(trim(line));
        }
        return true;
    }

private:
    std::string* find(std::string_view tag) {
        for (auto& [t, v] : tags_) {
            if (t == tag) return &v;
        }
        return nullptr;
    }

    bool end_record() {
        ++record_ends_;
        const std::string* title = find("TI");
        bool titled = title && !title->empty();
        TaggedEntry entry{record_ends_, std::move(tags_)};
        tags_.clear();
        current_tag_.clear();
        if (!titled) return true;
        std::stable_sort(entry.tags.begin(), entry.tags.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return on_entry_(std::move(entry));
    }

    const std::function<bool(TaggedEntry&&)>& on_entry_;
    OrderedFields tags_;       // in insertion order until the record is emitted
    std::string current_tag_;  // empty until the first tag line of a record
    uint64_t record_ends_ = 0;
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
    if (!for_each_text_line(path, LineEnds::lf, [&](std::string_view line) {
            if (bytes_read) *bytes_read += line.size() + 1;
            return parser.line(line);
        })) {
        return fail(display_name(path) + " could not be read.");
    }
    return {};
}

Failure no_tagged_records(const std::filesystem::path& path) {
    return Failure{display_name(path) +
                   ": no Web of Science records were found. Export as 'Plain text' or 'Tab delimited' including full "
                   "record data."};
}
