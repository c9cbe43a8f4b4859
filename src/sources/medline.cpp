/*
 * Splits PubMed text into records with a line-fed parser that has no closing tag to rely on: a
 * record ends only when the next "PMID" line arrives or the input does. Each line is tested as a
 * tag line first and otherwise joined to the value before it. Whether the last record is complete
 * is judged partly from the one before, so that state is carried between records.
 */
#include "sources/medline.h"

#include "sources/tagged_record.h"
#include "sources/text_lines.h"

namespace {

class MedlineParser {
public:
    explicit MedlineParser(const std::function<bool(TaggedEntry&&)>& on_entry) : on_entry_(on_entry) {}

    // False when the receiver wants no more.
    bool line(std::string_view raw) {
        ++line_number_;
        const std::string_view line = without_trailing_space(raw);
        if (line.empty()) return true;
        const std::optional<TagLine> tagged = medline_tag_line(line);
        if (tagged && tagged->tag == "PMID") {
            if (record_.open()) {
                // Noted before close(), which hands the record's contents on. Each new "PMID"
                // overwrites it, so at the end it tells of the last record but one.
                earlier_had_source_ = record_.has("SO");
                if (!on_entry_(record_.close(/*cut_off=*/false))) return false;
            }
            ++records_begun_;
            record_.open_at(line_number_);
            record_.add(tagged->tag, tagged->value);
            return true;
        }
        if (!record_.open()) return true;
        if (tagged) record_.add(tagged->tag, tagged->value);
        else record_.continue_value(trim_value(line), " ");
        return true;
    }

    void finish() {
        if (!record_.open()) return;
        // A lone record without "SO" is cut off; after a record that also lacked it, a missing
        // "SO" proves nothing.
        const bool cut_off = !record_.has("SO") && (records_begun_ == 1 || earlier_had_source_);
        on_entry_(record_.close(cut_off));
    }

private:
    const std::function<bool(TaggedEntry&&)>& on_entry_;
    TaggedRecord record_;
    uint64_t records_begun_ = 0;
    uint64_t line_number_ = 0;
    bool earlier_had_source_ = false;
};

}  // namespace

std::optional<TagLine> medline_tag_line(std::string_view line) {
    if (line.size() < 5 || line[4] != '-' || !is_ascii_upper(line[0])) return std::nullopt;
    size_t tag_end = 1;
    while (tag_end < 4 && (is_ascii_upper(line[tag_end]) || is_ascii_digit(line[tag_end]))) ++tag_end;
    // The padding must be spaces: "AU  - " has a two-letter tag and two spaces, while "A B - "
    // fails at the B.
    for (size_t i = tag_end; i < 4; ++i) {
        if (line[i] != ' ') return std::nullopt;
    }
    if (tag_end < 2) return std::nullopt;
    const std::string_view rest = line.substr(5);
    // Without this, a text line such as "DNA1-binding" would be taken for a tag line.
    if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t') return std::nullopt;
    return TagLine{line.substr(0, tag_end), trim_value(rest)};
}

Status for_each_medline_entry_in_file(const std::filesystem::path& path,
                                      const std::function<bool(TaggedEntry&&)>& on_entry, uint64_t* bytes_read) {
    MedlineParser parser(on_entry);
    return feed_lines_to_parser(path, LineEnds::any, parser, bytes_read);
}

Failure no_medline_records(const std::filesystem::path& path) {
    return Failure{display_name(path) +
                   ": no complete PubMed records were found. Save the citations from PubMed again in PubMed format "
                   "and import the new file."};
}
