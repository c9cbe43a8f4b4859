#pragma once
// A record read from any source, in one shape for every format: texts as read
// (trimmed), year and citation count read strictly, and the original row.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sources/source_table.h"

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
    // Where the record starts in its file: the line (delimited, tagged and
    // BibTeX files) or the sheet row (workbooks), counted from 1.
    uint64_t source_row = 0;
    ColumnFit column_fit = ColumnFit::equal;
    // Tagged text: the record never ended (a cut-off file); it is counted for
    // review and never saved.
    bool cut_off = false;
};
