/*
 * Splits RIS text into records with a parser fed one line at a time. "TY" opens a record, "ER"
 * closes it as complete, and the lines between add tags or continue the last one. A record that
 * meets a new "TY" or the end of the input first is still handed on, but marked as cut off. The
 * receiver's answer is passed back through line(), so a false one can end the reading.
 */
#include "sources/ris.h"

#include <algorithm>

#include "sources/tagged_record.h"
#include "sources/text_lines.h"

namespace {

class RisParser {
public:
    explicit RisParser(const std::function<bool(TaggedEntry&&)>& on_entry) : on_entry_(on_entry) {}

    // False when the receiver wants no more.
    bool line(std::string_view raw) {
        ++line_number_;
        const std::string_view line = without_trailing_space(raw);
        if (line.empty()) return true;
        const std::optional<TagLine> tagged = ris_tag_line(line);
        if (tagged && tagged->tag == "TY") {
            // The unfinished record goes out before the new one opens, because both use the same
            // record_.
            if (record_.open() && !on_entry_(record_.close(/*cut_off=*/true))) return false;
            record_.open_at(line_number_);
            record_.add(tagged->tag, tagged->value);
            return true;
        }
        if (!record_.open()) return true;  // numbering, links and notes between records
        if (!tagged) {
            // Keywords continued on untagged lines are one keyword a line.
            record_.continue_value(trim_value(line), record_.current_tag() == "KW" ? "; " : " ");
            return true;
        }
        if (tagged->tag == "ER") return on_entry_(record_.close(/*cut_off=*/false));
        record_.add(tagged->tag, tagged->value);
        return true;
    }

    void finish() {
        if (record_.open()) on_entry_(record_.close(/*cut_off=*/true));
    }

private:
    // Held by reference, so the function must outlive the parser; here the parser lives for a
    // single call.
    const std::function<bool(TaggedEntry&&)>& on_entry_;
    TaggedRecord record_;
    uint64_t line_number_ = 0;
};

}  // namespace

std::optional<TagLine> ris_tag_line(std::string_view line) {
    if (line.size() < 4 || !is_ascii_upper(line[0]) || !(is_ascii_upper(line[1]) || is_ascii_digit(line[1])) || line[2] != ' ') {
        return std::nullopt;
    }
    size_t dash = 3;
    // Takes "TY - " as well as "TY  - ": the dash is at index 3 or 4. A line that ends right after
    // the second space fails the bounds check below.
    if (line[dash] == ' ') ++dash;
    if (dash >= line.size() || line[dash] != '-') return std::nullopt;
    const std::string_view rest = line.substr(dash + 1);
    // A dash joined to text makes no tag line: "IN -5 degrees" stays a continuation.
    if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t') return std::nullopt;
    return TagLine{line.substr(0, 2), trim_value(rest)};
}

Status for_each_ris_entry_in_file(const std::filesystem::path& path, const std::function<bool(TaggedEntry&&)>& on_entry,
                                  uint64_t* bytes_read) {
    RisParser parser(on_entry);
    return feed_lines_to_parser(path, LineEnds::any, parser, bytes_read);
}

Failure no_ris_records(const std::filesystem::path& path) {
    return Failure{display_name(path) +
                   ": no complete RIS records were found. Export the references again as RIS and import the new file."};
}
