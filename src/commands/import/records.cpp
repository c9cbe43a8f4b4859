/*
 * Turns delimited, workbook, tagged and BibTeX files into uniform SourceRecords. SourceFile::open
 * picks the format, checks that there is something to import and leaves the remaining work in a
 * Pending. for_each_record then builds one record at a time, through extract_row for tables or
 * record_from_tagged and record_from_bibtex for entries, and passes it to the caller's sink. Each
 * record also keeps its source fields, which OriginalFields can return as key and value pairs or
 * as JSON. A file is streamed once, after which its Pending is gone.
 */
#include "commands/import/records.h"

#include <algorithm>
#include <map>
#include <set>
#include <variant>

#include "commands/import/readers/bibtex.h"
#include "commands/import/readers/delimited.h"
#include "commands/import/readers/tagged.h"
#include "commands/import/readers/workbook.h"
#include "core/file_bytes.h"
#include "core/text.h"

namespace {

// Has static lifetime so that the lookups below can return a reference even when a field is
// absent.
const std::string kEmpty;

const std::string& field_or_empty(const OrderedFields& fields, std::string_view key) {
    const std::string* value = find_field(fields, key);
    return value ? *value : kEmpty;
}

// The first of the keys whose value is present and not empty.
const std::string& first_present(const OrderedFields& fields, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) {
        const std::string& value = field_or_empty(fields, key);
        if (!value.empty()) return value;
    }
    return kEmpty;
}

std::string trimmed(const std::string& text) { return std::string(trim(text)); }

// Copies unescaped stretches in one go: run marks where the pending stretch begins, and each
// escaped character flushes it. For a"b the quote at index 1 flushes "a" and moves run to 2, and
// the final append adds "b".
void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as below 0x20 and pass through
        // unchanged.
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

// The field texts of an import field at its mapped position, trimmed; empty when unmapped or beyond the row.
std::string cell_for(const std::vector<std::string>& cells, const FieldMap& map, ImportField field) {
    auto position = map[field];
    if (!position || *position >= cells.size()) return {};
    return trimmed(cells[*position]);
}

// Which of the seven core fields a BibTeX file holds, over the field names of all its entries.
size_t bibtex_mapped_fields(const std::set<std::string>& names) {
    auto has = [&](const char* name) { return names.contains(name); };
    // Each test adds 0 or 1. The alternatives in brackets count once even if both names occur, so
    // the result is at most seven.
    return size_t{has("title")} + has("author") + has("year") + has("doi") + has("issn") +
           (has("journal") || has("booktitle")) + (has("times-cited") || has("note"));
}

}  // namespace

// Groups the column positions by header text, with the keys in byte order. For the headers Title,
// Year, Title the lists are {2, 0} and {1}.
std::shared_ptr<const TableHeader> TableHeader::make(std::vector<std::string> cells) {
    auto header = std::make_shared<TableHeader>();
    std::map<std::string_view, std::vector<size_t>> positions;
    // Walking backwards puts the last column of a repeated header first in its list, which makes
    // it win wherever a row is long enough to have it.
    for (size_t p = cells.size(); p-- > 0;) positions[cells[p]].push_back(p);
    for (auto& [key, list] : positions) header->keys_in_order.push_back(std::move(list));
    // Moved only after the grouping is finished, because the map's keys are views into these
    // strings.
    header->cells = std::move(cells);
    return header;
}

// Entries without a header already hold their fields and are returned as they are. For table rows
// each key takes the first listed position that the row reaches: with Title at {2, 0}, a row of
// two cells uses cell 0. A key whose positions all lie beyond the row is left out.
OrderedFields OriginalFields::to_fields() const {
    if (!header) return fields;
    OrderedFields out;
    for (const auto& positions : header->keys_in_order) {
        for (size_t p : positions) {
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
            // With three headers, the fourth cell has p = 3 and gets the key "column 4".
            std::string key = "column " + std::to_string(p + 1);
            if (std::none_of(out.begin(), out.end(), [&](const auto& entry) { return entry.first == key; })) {
                out.emplace_back(std::move(key), cells[p]);
            }
        }
        // The extra keys were appended at the end, so sorting restores the key order that header
        // keys already have. Keys are unique here, so ties cannot arise.
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    return out;
}

// Must produce the same pairs in the same order as to_fields(). The loop below repeats its choice
// of position, so a change to one has to be made in both.
std::string OriginalFields::to_json_text() const {
    std::string out = "{";
    auto add = [&](std::string_view key, std::string_view value) {
        // Anything beyond the opening brace means that a pair has been written and a comma is due.
        if (out.size() > 1) out += ',';
        append_json_string(out, key);
        out += ':';
        append_json_string(out, value);
    };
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

// Accepts an optional sign followed by digits only; empty text, a lone sign, spaces or a suffix as
// in "2020a" give nothing.
std::optional<int32_t> read_year(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Allows one more than the largest int32_t, because -2147483648 is valid; the positive
        // case is refused after the sign is applied. Checking at each digit also keeps value from
        // overflowing on long input.
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<int32_t>(value);
}

// Like read_year but unsigned: a leading "+" is allowed and "-" is not. Values above 4294967295
// give nothing instead of wrapping.
std::optional<uint32_t> read_count(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && text[i] == '+') ++i;
    if (i == text.size()) return std::nullopt;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > 4294967295ULL) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

std::optional<uint32_t> cited_by_from_note(std::string_view note) {
    std::string lower = unicode_lower(note);
    size_t at = lower.find("cited by");
    if (at == std::string::npos) return std::nullopt;
    // Skips the eight characters of "cited by" and whatever stands before the first digit, so
    // "Cited By: 12; Export" yields 12. Text with no digit after the phrase yields nothing.
    size_t digit = lower.find_first_of("0123456789", at + 8);
    if (digit == std::string::npos) return std::nullopt;
    size_t end = digit;
    while (end < lower.size() && lower[end] >= '0' && lower[end] <= '9') ++end;
    return read_count(std::string_view(lower).substr(digit, end - digit));
}

// DOIs are case-insensitive, so lower casing gives equal ones the same text. "DOI: 10.1000/ABC"
// becomes "doi: 10.1000/abc", then loses its prefix and the space after it. At most one prefix is
// removed.
std::string normalize_doi(std::string_view text) {
    std::string doi = ascii_lower(trim(text));
    for (std::string_view prefix : {"https://doi.org/", "http://doi.org/", "https://dx.doi.org/", "http://dx.doi.org/", "doi:"}) {
        if (doi.starts_with(prefix)) return std::string(trim(std::string_view(doi).substr(prefix.size())));
    }
    return doi;
}

// Builds a record from one table row. The header must not be null, and it is shared by all rows,
// so each record stores only its own cells.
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
    record.publication_year = read_year(record.year_text);
    record.citation_count = read_count(cell_for(cells, map, ImportField::citations));
    record.source_row = row_number;
    const size_t width = header->cells.size();
    // Records whether the row was shorter or longer than the header. Neither is an error: missing
    // cells read as empty, and extra ones stay in the original fields.
    record.column_fit = cells.size() < width ? ColumnFit::fewer : cells.size() > width ? ColumnFit::more : ColumnFit::equal;
    record.original_fields.header = header;
    // Has to come last, as every cell_for call above reads from cells.
    record.original_fields.cells = std::move(cells);
    return record;
}

SourceRecord record_from_tagged(TaggedEntry&& entry) {
    const auto& tags = entry.tags;
    SourceRecord record;
    record.title = field_or_empty(tags, "TI");
    record.authors_raw = first_present(tags, {"AF", "AU"});
    record.year_text = field_or_empty(tags, "PY");
    record.publication_year = read_year(record.year_text);
    record.source_title = first_present(tags, {"SO", "J9"});
    record.issn = first_present(tags, {"SN", "EI"});
    record.citation_count = read_count(field_or_empty(tags, "TC"));
    // Z9 is used when TC is absent and also when its text is not a readable count.
    if (!record.citation_count) record.citation_count = read_count(field_or_empty(tags, "Z9"));
    record.doi = field_or_empty(tags, "DI");
    record.document_type = first_present(tags, {"DT", "PT"});
    record.language = field_or_empty(tags, "LA");
    record.source_row = entry.ordinal;
    // Moved last, because tags refers to this same container.
    record.original_fields.fields = std::move(entry.tags);
    return record;
}

SourceRecord record_from_bibtex(BibEntry&& entry) {
    const auto& fields = entry.fields;
    SourceRecord record;
    record.title = field_or_empty(fields, "title");
    record.authors_raw = field_or_empty(fields, "author");
    record.year_text = field_or_empty(fields, "year");
    record.publication_year = read_year(record.year_text);
    record.source_title = first_present(fields, {"journal", "booktitle", "series"});
    record.doi = field_or_empty(fields, "doi");
    record.issn = field_or_empty(fields, "issn");
    record.document_type = first_present(fields, {"type", "entry type"});
    record.language = field_or_empty(fields, "language");
    if (const std::string* cited = find_field(fields, "times-cited")) record.citation_count = read_count(*cited);
    // The note is searched only if "times-cited" gave no usable number.
    if (!record.citation_count) {
        if (const std::string* note = find_field(fields, "note")) record.citation_count = cited_by_from_note(*note);
    }
    record.source_row = entry.ordinal;
    record.original_fields.fields = std::move(entry.fields);
    return record;
}

// What is left to stream after opening.
struct SourceFile::Pending {
    enum class Kind { delimited, workbook, tagged, bibtex } kind;
    std::unique_ptr<DelimitedReader> reader;  // delimited: the rows after the header
    std::shared_ptr<const TableHeader> header;
    FieldMap map;
    std::vector<SourceRow> rows;      // workbook
    std::filesystem::path path;       // tagged: read again, in chunks, as it is streamed
    std::optional<FileText> bibtex;   // BibTeX: read whole, its entries parsed as they are streamed

    // How far streaming has got: the bytes read by the tagged reader, or the
    // rows or entries handed on out of how many there are (entries estimated
    // by their "@" signs).
    uint64_t bytes_read = 0;
    uint64_t items_done = 0;
    uint64_t items_expected = 0;
};

// Progress in bytes of the file. Once streaming is over it reports the full size.
uint64_t SourceFile::bytes_streamed() const {
    if (!pending_) return file_size_;
    const Pending& pending = *pending_;
    switch (pending.kind) {
        case Pending::Kind::delimited: return pending.reader->bytes_consumed();
        case Pending::Kind::tagged: return pending.bytes_read;
        case Pending::Kind::workbook:
        case Pending::Kind::bibtex:
            // Avoids dividing by zero for a workbook without rows.
            if (pending.items_expected == 0) return 0;
            // Scales the item count to bytes: 50 of 200 rows in a 1000-byte file give 250. The cap
            // keeps the result within the file size if the estimate was too low.
            return file_size_ * std::min(pending.items_done, pending.items_expected) / pending.items_expected;
    }
    return 0;
}

// Defaulted here, after Pending is defined, because destroying the pointer to it needs the
// complete type.
SourceFile::SourceFile(SourceFile&&) noexcept = default;
SourceFile& SourceFile::operator=(SourceFile&&) noexcept = default;
SourceFile::~SourceFile() = default;

// Does the checks that can be made before streaming, so an unsuitable file fails before any record
// reaches a sink.
Result<SourceFile> SourceFile::open(const std::filesystem::path& path, const ColumnMapping& mapping) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return fail("A selected file could not be opened. Choose the files again.");
    }
    SourceFile file;
    file.file_name_ = display_name(path);
    file.file_size_ = std::filesystem::file_size(path, ec);
    // An unknown size is not a reason to refuse the file; it only feeds the progress figures.
    if (ec) file.file_size_ = 0;
    file.pending_ = std::make_unique<Pending>();
    Pending& pending = *file.pending_;

    const SourceKind kind = source_kind(path);
    if (kind == SourceKind::bibtex) {
        pending.kind = Pending::Kind::bibtex;
        pending.bibtex = FileText::read(path);
        if (!pending.bibtex) return fail(file.file_name_ + " could not be read.");
        bool any = false;
        // The callback sets any and returns false, which ends the walk at the first entry. One
        // entry is enough to show that the file is usable.
        for_each_bibtex_entry(pending.bibtex->text(), [&](BibEntry&&) { return !(any = true); });
        if (!any) return fail(file.file_name_ + " contains no readable BibTeX entries.");
        // An estimate, since "@" can also occur inside field values, for example in an e-mail
        // address.
        pending.items_expected = std::count(pending.bibtex->text().begin(), pending.bibtex->text().end(), '@');
        file.source_format_ = "BibTeX";
        return file;
    }
    // A text file that does not look tagged falls through to the table branch below and is read
    // with tabs.
    if (kind == SourceKind::tab_or_tagged && TRY(looks_tagged(path))) {
        pending.kind = Pending::Kind::tagged;
        pending.path = path;
        bool any = false;
        TRY_VOID(for_each_tagged_entry_in_file(path, [&](TaggedEntry&&) { return !(any = true); }));
        if (!any) return std::unexpected(no_tagged_records(path));
        file.source_format_ = "Web of Science plain text";
        file.mapped_fields_ = kCoreFieldCount;
        return file;
    }

    std::vector<std::string> headers;
    if (kind == SourceKind::workbook) {
        pending.kind = Pending::Kind::workbook;
        SourceTable table = TRY(read_workbook(path));
        headers = std::move(table.headers);
        pending.rows = std::move(table.rows);
        pending.items_expected = pending.rows.size();
        file.source_format_ = "Excel workbook";
    } else {
        pending.kind = Pending::Kind::delimited;
        const char delimiter = kind == SourceKind::tab_or_tagged ? '\t' : ',';
        pending.reader = DelimitedReader::open(path, delimiter);
        if (!pending.reader) return fail(file.file_name_ + " could not be read. Re-export it and try again.");
        // This takes the header off the reader, which for_each_record then finds standing at the
        // first data row.
        if (pending.reader->next(headers) != DelimitedReader::Next::record) {
            return fail(file.file_name_ + ": the header row is missing or damaged.");
        }
        file.source_format_ = FieldMap::detect_format(headers, delimiter == '\t');
    }
    pending.map = field_map_for(headers, mapping);
    if (!pending.map.recognized()) return std::unexpected(unrecognized_columns(file.file_name_));
    file.mapped_fields_ = pending.map.mapped_field_count();
    // The headers are moved away here, so the mapping and the format detection have to come before
    // it.
    pending.header = TableHeader::make(std::move(headers));
    return file;
}

// Needs a file that open() returned and that has not been streamed yet, as pending_ is used
// without a check. A failure from the sink ends the loop and is returned to the caller.
Status SourceFile::for_each_record(const RecordSink& sink) {
    Pending& pending = *pending_;
    Status status;
    switch (pending.kind) {
        case Pending::Kind::delimited: {
            std::vector<std::string> cells;
            // Numbering starts at 2 because the header is row 1.
            for (uint64_t number = 2;; ++number) {
                auto next = pending.reader->next(cells);
                if (next == DelimitedReader::Next::end) break;
                if (next != DelimitedReader::Next::record) {
                    return fail(file_name_ + ": row " + std::to_string(number) +
                                " is damaged. Re-export the file and try again.");
                }
                TRY_VOID(sink(extract_row(std::move(cells), number, pending.map, pending.header)));
                // The vector was moved from, so its contents are unspecified until it is cleared.
                cells.clear();
            }
            break;
        }
        case Pending::Kind::workbook:
            for (auto& row : pending.rows) {
                ++pending.items_done;
                TRY_VOID(sink(extract_row(std::move(row.cells), row.number, pending.map, pending.header)));
            }
            break;
        case Pending::Kind::tagged:
            TRY_VOID(for_each_tagged_entry_in_file(
                pending.path,
                [&](TaggedEntry&& entry) {
                    // The reader's callback can only say whether to go on, so the sink's error is
                    // kept in status and returned at the end. TRY_VOID around the call covers the
                    // reader's own errors.
                    status = sink(record_from_tagged(std::move(entry)));
                    return status.has_value();
                },
                &pending.bytes_read));
            break;
        case Pending::Kind::bibtex: {
            std::set<std::string> names;
            for_each_bibtex_entry(pending.bibtex->text(), [&](BibEntry&& entry) {
                ++pending.items_done;
                // The names are collected before the entry is moved into its record.
                for (const auto& field : entry.fields) names.insert(field.first);
                status = sink(record_from_bibtex(std::move(entry)));
                return status.has_value();
            });
            // For BibTeX the number of mapped fields is known only now, so mapped_fields() has to
            // be read after streaming.
            mapped_fields_ = bibtex_mapped_fields(names);
            break;
        }
    }
    pending_.reset();  // a source is streamed once
    return status;
}

uint64_t sources_size(const std::vector<std::string>& paths) {
    uint64_t total = 0;
    for (const auto& path : paths) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        // On failure file_size returns the largest possible value, which would wrap the total.
        // Such a file counts as zero, as it does in SourceFile::open.
        if (!ec) total += size;
    }
    return total;
}

// Collects every record in memory instead of streaming them onwards. If any row fails, the error
// is returned and the records gathered so far are dropped.
Result<ParsedFile> parse_source_file_mapped(const std::filesystem::path& path, const ColumnMapping& mapping) {
    SourceFile file = TRY(SourceFile::open(path, mapping));
    ParsedFile parsed;
    TRY_VOID(file.for_each_record([&](SourceRecord&& record) -> Status {
        parsed.records.push_back(std::move(record));
        return {};
    }));
    parsed.file_name = file.file_name();
    parsed.source_format = file.source_format();
    // Read after for_each_record, since BibTeX sets this value only at the end of streaming.
    parsed.mapped_fields = file.mapped_fields();
    return parsed;
}
