/*
 * Turns one parsed row or entry of any supported format into a SourceRecord. Tables go through
 * extract_row by column position; Web of Science, BibTeX, RIS and MEDLINE entries are looked up by
 * tag or field name, with alternatives tried in order of preference. Each path copies the texts it
 * wants, decodes character references in them, and only then moves the original cells or fields
 * into the record, so no lookup may be added after that move. texts_of_original runs a stored row
 * through the same paths to get its abstract and keywords.
 */
#include "sources/record_mapping.h"

#include <algorithm>
#include <array>

#include "core/issn.h"
#include "core/text.h"
#include "sources/character_references.h"
#include "sources/doi.h"
#include "sources/field_numbers.h"

namespace {

// Lets the lookups below return a reference even when a key is missing, without pointing at a
// temporary.
const std::string kEmpty;

// The reference points into `fields` or at kEmpty, so it must be copied before the fields are
// moved away. A missing key and an empty value look the same to the caller.
const std::string& field_or_empty(const OrderedFields& fields, std::string_view key) {
    const std::string* value = find_field(fields, key);
    return value ? *value : kEmpty;
}

// The first of the keys whose value is present and not empty.
template <class Keys>
const std::string& first_present_of(const OrderedFields& fields, const Keys& keys) {
    for (std::string_view key : keys) {
        const std::string& value = field_or_empty(fields, key);
        // An empty value counts as absent, so an empty "AF" still lets "AU" supply the authors.
        if (!value.empty()) return value;
    }
    return kEmpty;
}

const std::string& first_present(const OrderedFields& fields, std::initializer_list<std::string_view> keys) {
    return first_present_of(fields, keys);
}

std::string trimmed(const std::string& text) { return std::string(trim(text)); }

// The field texts of an import field at its mapped position, trimmed; empty when unmapped or beyond the row.
std::string cell_for(const std::vector<std::string>& cells, const FieldMap& map, ImportField field) {
    auto position = map[field];
    if (!position || *position >= cells.size()) return {};
    return trimmed(cells[*position]);
}

// Some exports write HTML character references in record text ("Memory &amp;
// Cognition"); the record's fields hold the characters, the original row the file's text.
void decode_mapped_texts(SourceRecord& record) {
    // A text field added to the mappings must be added here too, or its references stay encoded.
    // The citation count is not listed because it is stored as a number.
    for (std::string* text : {&record.title, &record.authors_raw, &record.year_text, &record.source_title, &record.doi,
                              &record.issn, &record.document_type, &record.language, &record.abstract,
                              &record.author_keywords, &record.index_keywords}) {
        decode_character_references(*text);
    }
}

}  // namespace

// `header` must not be null: its width is compared with the row's. The field texts are copies, so
// trimming and decoding them leaves the text in `cells` as the file had it until the cells are
// moved into the record.
SourceRecord extract_row(std::vector<std::string>&& cells, uint64_t row_number, const FieldMap& map,
                         const std::shared_ptr<const TableHeader>& header) {
    SourceRecord record;
    record.title = cell_for(cells, map, ImportField::title);
    record.authors_raw = cell_for(cells, map, ImportField::authors);
    record.year_text = cell_for(cells, map, ImportField::year);
    record.source_title = cell_for(cells, map, ImportField::journal);
    record.doi = cell_for(cells, map, ImportField::doi);
    record.issn = cell_for(cells, map, ImportField::issn);
    record.document_type = cell_for(cells, map, ImportField::document_type);
    record.language = cell_for(cells, map, ImportField::language);
    record.abstract = cell_for(cells, map, ImportField::abstract);
    record.author_keywords = cell_for(cells, map, ImportField::keywords);
    if (map.index_keywords && *map.index_keywords < cells.size()) record.index_keywords = trimmed(cells[*map.index_keywords]);
    decode_mapped_texts(record);
    record.publication_year = read_year(record.year_text);
    record.citation_count = read_count(cell_for(cells, map, ImportField::citations));
    record.source_row = row_number;
    const size_t width = header->cells.size();
    // Empty cells beyond the header (a tab closing every row) are no extra columns.
    while (cells.size() > width && trim(cells.back()).empty()) cells.pop_back();
    // Compared after the blank cells are dropped: with five header columns, six cells whose last
    // is blank count as equal, six with text in the last as more, and four as fewer.
    record.column_fit = cells.size() < width ? ColumnFit::fewer : cells.size() > width ? ColumnFit::more : ColumnFit::equal;
    record.original_fields.header = header;
    record.original_fields.cells = std::move(cells);
    return record;
}

// Maps Web of Science tags. `tags` is a reference to the entry's own fields, which is why the move
// into original_fields comes after every lookup.
SourceRecord record_from_tagged(TaggedEntry&& entry) {
    const auto& tags = entry.tags;
    SourceRecord record;
    record.title = field_or_empty(tags, "TI");
    record.authors_raw = first_present(tags, {"AF", "AU"});
    record.year_text = field_or_empty(tags, "PY");
    record.source_title = first_present(tags, {"SO", "J9"});
    record.issn = first_present(tags, {"SN", "EI"});
    record.citation_count = read_count(field_or_empty(tags, "TC"));
    // Tests for a missing number, not for zero: a "TC" of "0" is kept, and "Z9" is read only when
    // "TC" is absent or no plain count.
    if (!record.citation_count) record.citation_count = read_count(field_or_empty(tags, "Z9"));
    record.doi = field_or_empty(tags, "DI");
    record.document_type = first_present(tags, {"DT", "PT"});
    record.language = field_or_empty(tags, "LA");
    record.abstract = field_or_empty(tags, "AB");
    record.author_keywords = field_or_empty(tags, "DE");
    record.index_keywords = field_or_empty(tags, "ID");
    decode_mapped_texts(record);
    record.publication_year = read_year(record.year_text);
    record.source_row = entry.line;
    record.cut_off = entry.cut_off;
    record.original_fields.fields = std::move(entry.tags);
    return record;
}

SourceRecord record_from_bibtex(BibEntry&& entry) {
    const auto& fields = entry.fields;
    SourceRecord record;
    record.title = field_or_empty(fields, "title");
    record.authors_raw = field_or_empty(fields, "author");
    record.year_text = field_or_empty(fields, "year");
    record.source_title = first_present(fields, {"journal", "booktitle", "series"});
    record.doi = field_or_empty(fields, "doi");
    record.issn = field_or_empty(fields, "issn");
    record.document_type = first_present(fields, {"type", "entry type"});
    record.language = field_or_empty(fields, "language");
    record.abstract = field_or_empty(fields, "abstract");
    // Scopus writes the authors' keywords as author_keywords and its own as keywords.
    if (const std::string* own = find_field(fields, "author_keywords")) {
        // The presence of the field decides, not its content: an empty "author_keywords" still
        // makes "keywords" the index keywords.
        record.author_keywords = *own;
        record.index_keywords = field_or_empty(fields, "keywords");
    } else {
        record.author_keywords = field_or_empty(fields, "keywords");
    }
    decode_mapped_texts(record);
    record.publication_year = read_year(record.year_text);
    if (const std::string* cited = find_field(fields, "times-cited")) record.citation_count = read_count(*cited);
    // The note is only a fallback: a "times-cited" of "7" wins over a note saying "Cited by: 12",
    // while a missing or unreadable one lets the note give 12.
    if (!record.citation_count) {
        if (const std::string* note = find_field(fields, "note")) record.citation_count = cited_by_from_note(*note);
    }
    record.source_row = entry.line;
    record.original_fields.fields = std::move(entry.fields);
    return record;
}

namespace {

// The tags each core field is read from, most wanted first, in ImportField order
// (title, authors, year, journal, citations, doi, issn).
using TagLists = std::array<std::vector<std::string_view>, kCoreFieldCount>;

// The order of the lists must match ImportField, because the field's number is the index. The
// tables are built once, on first use, and the references handed out stay valid.
const TagLists& tag_lists(CitationFormat format) {
    static const TagLists ris = {{{"TI", "T1"},
                                  {"AU", "A1"},
                                  {"PY", "Y1", "DA"},
                                  {"JF", "T2", "JO", "JA", "J1", "J2"},
                                  {"N1"},
                                  {"DO", "L3", "UR"},
                                  {"SN"}}};
    // The empty fifth list means that no MEDLINE tag is read for citations; these records keep the
    // count unset.
    static const TagLists medline = {{{"TI", "BTI"}, {"FAU", "AU", "CN"}, {"DP"}, {"JT", "TA"}, {}, {"LID", "AID"}, {"IS"}}};
    return format == CitationFormat::ris ? ris : medline;
}

// Valid for the core fields only; a field such as the abstract would index past the end of the
// array.
const std::vector<std::string_view>& tags_for(CitationFormat format, ImportField field) {
    return tag_lists(format)[static_cast<size_t>(field)];
}

// The values of a repeated tag, which the reader joined with "; ".
std::vector<std::string_view> values_of(std::string_view joined) {
    // The values are views into `joined` and must not outlive it. A value that itself contains ";
    // " is split as well, and blank parts are dropped: "a; ; b" gives a and b.
    std::vector<std::string_view> values;
    for (size_t start = 0; start <= joined.size();) {
        size_t end = joined.find("; ", start);
        if (end == std::string_view::npos) end = joined.size();
        std::string_view value = trim(joined.substr(start, end - start));
        if (!value.empty()) values.push_back(value);
        start = end + 2;
    }
    return values;
}

// The year of a date whose first four characters are digits ("2021/06//", "2017 Nov 15").
std::optional<int32_t> leading_year(std::string_view date) {
    if (date.size() < 4 || !std::all_of(date.begin(), date.begin() + 4, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // A fifth digit means that the first four are not a year standing by itself: "20210615" is
    // refused rather than read as 2021.
    if (date.size() > 4 && date[4] >= '0' && date[4] <= '9') return std::nullopt;
    return read_year(date.substr(0, 4));
}

// Of the date tags, the first holding a year; else the first that holds anything (an unrecognised year).
void read_citation_year(const OrderedFields& tags, const std::vector<std::string_view>& date_tags, SourceRecord& record) {
    for (std::string_view tag : date_tags) {
        const std::string& date = field_or_empty(tags, tag);
        // With "PY" holding "in press" and "DA" holding "2020/05/01", the year is 2020 and the
        // year text is the whole "DA" value.
        if (auto year = leading_year(date)) {
            record.year_text = date;
            record.publication_year = year;
            return;
        }
    }
    record.year_text = first_present_of(tags, date_tags);
}

std::string first_issn_of(const std::string& value) {
    // The key is taken to be without a hyphen, so one goes in after the fourth character:
    // "12345678" becomes "1234-5678".
    auto key = first_issn_shaped(value);
    return key ? key->substr(0, 4) + "-" + key->substr(4) : std::string();
}

// RIS reference types in the words the other sources use for document types.
std::string_view ris_document_type(std::string_view type) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {"JOUR", "Article"},           {"EJOUR", "Article"},           {"JFULL", "Journal"},
        {"ABST", "Abstract"},          {"BOOK", "Book"},               {"EBOOK", "Book"},
        {"EDBOOK", "Book"},            {"CHAP", "Book Chapter"},       {"ECHAP", "Book Chapter"},
        {"CONF", "Conference Paper"},  {"CPAPER", "Conference Paper"}, {"THES", "Thesis"},
        {"RPRT", "Report"},            {"NEWS", "Newspaper Article"},  {"MGZN", "Magazine Article"},
        {"ELEC", "Web Page"},          {"DATA", "Data Set"},           {"PAT", "Patent"},
        {"UNPB", "Unpublished Work"},  {"GEN", "Generic"},             {"SER", "Serial"},
    };
    for (const auto& [code, words] : kTypes) {
        if (code == type) return words;
    }
    // An unlisted code is kept as written. The view then points into the argument, so a caller
    // must copy it while that text lives.
    return type;
}

// Document types that databases write into RIS "M3" beside the reference type
// (Scopus marks reviews and letters so, and Vantrel's own export writes every
// type there); these are more precise than "JOUR". Other sources put numbers,
// DOIs or notes in M3, so only a short text of words counts.
bool is_document_type_word(std::string_view text) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (text.empty() || text.size() > 60 || !letter(text.front())) return false;
    for (char c : text) {
        // Semicolons are allowed so that several types in one value pass, as in "Article; Review".
        // A digit, slash or dot refuses the text, so "Note 12" falls back to the reference type.
        if (!letter(c) && c != ' ' && c != '-' && c != ';') return false;
    }
    return true;
}

// PubMed publication types in the words the other sources use; the first
// type of this list that a record carries names it ("Journal Article; Review" is a review).
std::string medline_document_type(const std::string& types) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {"Systematic Review", "Review"}, {"Review", "Review"},   {"Letter", "Letter"},
        {"Editorial", "Editorial"},      {"Published Erratum", "Erratum"}, {"Congress", "Conference Paper"},
        {"Journal Article", "Article"},
    };
    const std::vector<std::string_view> values = values_of(types);
    // The table is the outer loop, so its order decides and not the record's: "Journal Article;
    // Letter" becomes "Letter". A more specific type must therefore stand above "Journal Article".
    for (const auto& [type, words] : kTypes) {
        if (std::find(values.begin(), values.end(), type) != values.end()) return std::string(words);
    }
    return values.empty() ? std::string() : std::string(values.front());
}

// PubMed (and some RIS) write languages as three-letter codes; the other sources as names.
std::string language_name(const std::string& language) {
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"eng", "English"},  {"fre", "French"},    {"fra", "French"},     {"ger", "German"},  {"deu", "German"},
        {"spa", "Spanish"},  {"ita", "Italian"},   {"por", "Portuguese"}, {"chi", "Chinese"}, {"zho", "Chinese"},
        {"jpn", "Japanese"}, {"rus", "Russian"},   {"dut", "Dutch"},      {"nld", "Dutch"},   {"pol", "Polish"},
        {"kor", "Korean"},   {"swe", "Swedish"},   {"nor", "Norwegian"},  {"dan", "Danish"},  {"fin", "Finnish"},
        {"tur", "Turkish"},  {"cze", "Czech"},     {"ces", "Czech"},      {"hun", "Hungarian"}, {"gre", "Greek"},
        {"ell", "Greek"},    {"heb", "Hebrew"},    {"ara", "Arabic"},     {"per", "Persian"}, {"fas", "Persian"},
    };
    const std::vector<std::string_view> values = values_of(language);
    if (values.empty()) return {};
    for (const auto& [code, name] : kNames) {
        // Only the first language counts: "eng; fre" gives "English". A name such as "English"
        // matches no code and passes through unchanged.
        if (ascii_iequals(values.front(), code)) return std::string(name);
    }
    return std::string(values.front());
}

void map_ris(const OrderedFields& tags, SourceRecord& record) {
    for (std::string_view tag : tags_for(CitationFormat::ris, ImportField::doi)) {
        for (std::string_view value : values_of(field_or_empty(tags, tag))) {
            // A URL field may hold a link and a local file path apart by a space.
            for (size_t start = 0; start < value.size() && record.doi.empty();) {
                // Each piece between spaces is tested on its own: in "file.pdf 10.1000/x" the
                // piece from 0 to 8 is no DOI and the one from 9 is. When no space is left, find
                // gives npos and min cuts it to the size.
                size_t end = std::min(value.find(' ', start), value.size());
                record.doi = std::string(doi_in(value.substr(start, end - start)));
                start = end + 1;
            }
            if (!record.doi.empty()) break;
        }
        if (!record.doi.empty()) break;
    }
    record.issn = first_issn_of(field_or_empty(tags, "SN"));
    const std::string& note = field_or_empty(tags, "M3");
    // An "M3" made of words wins, so "TY" of "JOUR" with "M3" of "Review" gives "Review";
    // otherwise the reference type is translated.
    record.document_type = is_document_type_word(note) ? note : std::string(ris_document_type(field_or_empty(tags, "TY")));
    record.language = language_name(field_or_empty(tags, "LA"));
    if (const std::string* notes = find_field(tags, "N1")) record.citation_count = cited_by_from_note(*notes);
}

void map_medline(const OrderedFields& tags, SourceRecord& record) {
    for (std::string_view tag : tags_for(CitationFormat::medline, ImportField::doi)) {
        for (std::string_view value : values_of(field_or_empty(tags, tag))) {
            // Identifiers carry their kind as a suffix: "10.1000/x [doi]" loses its last five
            // characters and then the space, while a value with another suffix, such as "[pii]",
            // is passed over.
            if (value.ends_with("[doi]")) {
                record.doi = std::string(trim(value.substr(0, value.size() - 5)));
                break;
            }
        }
        // The break above leaves only the inner loop; this one keeps "AID" from replacing a DOI
        // found in "LID".
        if (!record.doi.empty()) break;
    }
    record.issn = first_issn_of(field_or_empty(tags, "IS"));
    record.document_type = medline_document_type(field_or_empty(tags, "PT"));
    record.language = language_name(field_or_empty(tags, "LA"));
}

}  // namespace

SourceRecord record_from_citation(CitationFormat format, TaggedEntry&& entry) {
    const auto& tags = entry.tags;
    const auto first_of = [&](ImportField field) -> const std::string& {
        return first_present_of(tags, tags_for(format, field));
    };
    SourceRecord record;
    record.title = first_of(ImportField::title);
    record.authors_raw = first_of(ImportField::authors);
    record.source_title = first_of(ImportField::journal);
    read_citation_year(tags, tags_for(format, ImportField::year), record);
    if (format == CitationFormat::ris) {
        map_ris(tags, record);
        record.abstract = first_present(tags, {"AB", "N2"});
        record.author_keywords = field_or_empty(tags, "KW");
    } else {
        map_medline(tags, record);
        record.abstract = field_or_empty(tags, "AB");
        record.author_keywords = field_or_empty(tags, "OT");
        record.index_keywords = field_or_empty(tags, "MH");
    }
    decode_mapped_texts(record);
    record.source_row = entry.line;
    record.cut_off = entry.cut_off;
    record.original_fields.fields = std::move(entry.tags);
    return record;
}

DetectedMapping citation_tags(CitationFormat format, const OrderedFields& tags) {
    DetectedMapping detected;
    // Walks the same tag lists as the import, but looks only at whether a tag holds text: a "PY"
    // of "in press" is named here even when the year was read from "DA".
    for (size_t field = 0; field < kCoreFieldCount; ++field) {
        for (std::string_view tag : tag_lists(format)[field]) {
            const std::string* value = find_field(tags, tag);
            if (value && !value->empty()) {
                detected.headers[field] = std::string(tag);
                break;
            }
        }
    }
    return detected;
}

RecordTexts texts_of_original(std::string_view source_format, OrderedFields fields) {
    SourceRecord record;
    // These names must stay the same as the ones open_source stores, or a saved row would fall
    // through to the table branch and be read by column headers.
    if (source_format == "RIS") {
        record = record_from_citation(CitationFormat::ris, TaggedEntry{0, std::move(fields), false});
    } else if (source_format == "PubMed MEDLINE text") {
        record = record_from_citation(CitationFormat::medline, TaggedEntry{0, std::move(fields), false});
    } else if (source_format == "Web of Science plain text") {
        record = record_from_tagged(TaggedEntry{0, std::move(fields), false});
    } else if (source_format == "BibTeX") {
        record = record_from_bibtex(BibEntry{0, std::move(fields)});
    } else {
        std::vector<std::string> headers;
        std::vector<std::string> cells;
        for (auto& [header, cell] : fields) {
            headers.push_back(std::move(header));
            cells.push_back(std::move(cell));
        }
        // The map must be made before the headers are moved into the TableHeader.
        const FieldMap map = FieldMap::from_headers(headers);
        record = extract_row(std::move(cells), 0, map, TableHeader::make(std::move(headers)));
    }
    return {std::move(record.abstract), std::move(record.author_keywords), std::move(record.index_keywords)};
}
