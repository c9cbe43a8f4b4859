#pragma once
// Source files become SourceRecords: one shape for every format, texts as read
// (trimmed), year and citation count read strictly.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/import/columns.h"
#include "commands/import/readers/source_table.h"
#include "core/result.h"

enum class ColumnFit { fewer, equal, more };

// A table's header row, shared by all its records, with its keys in byte order:
// for each distinct header text, its positions from right to left.
struct TableHeader {
    std::vector<std::string> cells;
    std::vector<std::vector<size_t>> keys_in_order;

    static std::shared_ptr<const TableHeader> make(std::vector<std::string> cells);
};

// The record as it stood in the source. Table rows keep their cells beside the
// shared header row rather than copying header texts into every record.
struct OriginalFields {
    std::shared_ptr<const TableHeader> header;                 // tables only
    std::vector<std::string> cells;                            // tables only
    OrderedFields fields;                                      // tagged and BibTeX entries

    // Header text -> cell for every position under both the header and the row
    // (of two equal header texts the one further right wins), and "column N" ->
    // cell for cells beyond the header. Ordered by key.
    OrderedFields to_fields() const;
    // One compact JSON object, keys in byte order, non-ASCII written as is.
    std::string to_json_text() const;
};

struct SourceRecord {
    std::string title;
    std::string authors_raw;
    std::string year_text;
    std::string source_title;
    std::string doi;
    std::string issn;
    std::string document_type;
    std::string language;
    // The texts kept beside the paper rather than in its row.
    std::string abstract;
    std::string author_keywords;
    std::string index_keywords;
    std::optional<int32_t> publication_year;
    std::optional<uint32_t> citation_count;
    OriginalFields original_fields;
    uint64_t source_row = 0;
    ColumnFit column_fit = ColumnFit::equal;
    // RIS and MEDLINE: the record never ended (a cut-off file); it is counted
    // for review and never saved.
    bool cut_off = false;
};


// A source file opened and recognised, whose records can then be streamed once.
// Opening checks the path, chooses the reader, and for tables reads the header
// row and applies the recognition rule before any data row is used.
class SourceFile {
public:
    using RecordSink = std::function<Status(SourceRecord&&)>;

    static Result<SourceFile> open(const std::filesystem::path& path, const ColumnMapping& mapping);

    const std::string& file_name() const { return file_name_; }
    const std::string& source_format() const { return source_format_; }
    // For BibTeX files known only once the records were streamed.
    size_t mapped_fields() const { return mapped_fields_; }

    // Hands every record to `sink` in file order; stops at the first failure
    // (a damaged row, or the sink's own).
    Status for_each_record(const RecordSink& sink);

    // The size of the file, and about how many of its bytes the records
    // streamed so far came from (for progress reports).
    uint64_t file_size() const { return file_size_; }
    uint64_t bytes_streamed() const;

    SourceFile(SourceFile&&) noexcept;
    SourceFile& operator=(SourceFile&&) noexcept;
    ~SourceFile();

private:
    SourceFile() = default;
    struct Pending;  // the opened source and, for tables, its recognised columns

    std::string file_name_;
    std::string source_format_;
    size_t mapped_fields_ = 0;
    uint64_t file_size_ = 0;
    std::unique_ptr<Pending> pending_;
};

// The bytes of all the files, as the total of their progress; unreadable ones count 0.
uint64_t sources_size(const std::vector<std::string>& paths);

// One table row: the nine trimmed field texts, year and count read, original cells kept.
SourceRecord extract_row(std::vector<std::string>&& cells, uint64_t row_number, const FieldMap& map,
                         const std::shared_ptr<const TableHeader>& header);

SourceRecord record_from_tagged(TaggedEntry&& entry);

// RIS and PubMed MEDLINE entries, mapped by the tag conventions real exports use.
enum class CitationFormat { ris, medline };
SourceRecord record_from_citation(CitationFormat format, TaggedEntry&& entry);
// For each core field, the first of its tags that the entry holds (empty when none).
DetectedMapping citation_tags(CitationFormat format, const OrderedFields& tags);
SourceRecord record_from_bibtex(BibEntry&& entry);

// A saved original row's abstract and keywords, read as the import of a file of
// `source_format` ("RIS", "BibTeX", "Scopus CSV", ...) reads them; tables
// recognise their columns automatically.
struct RecordTexts {
    std::string abstract;
    std::string author_keywords;
    std::string index_keywords;
};
RecordTexts texts_of_original(std::string_view source_format, OrderedFields fields);

// The count after the first "cited by" of a note ("Cited by: 12; ..." gives 12).
std::optional<uint32_t> cited_by_from_note(std::string_view note);

// Optional sign and ASCII digits only, within the 32-bit signed range.
std::optional<int32_t> read_year(std::string_view text);
// Optional "+" and ASCII digits only, at most 4294967295.
std::optional<uint32_t> read_count(std::string_view text);

// Trimmed, ASCII lower-cased, with one resolver or "doi:" prefix removed.
std::string normalize_doi(std::string_view text);
