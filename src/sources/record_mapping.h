#pragma once
// The four formats' field tables: which of a table's columns, a tagged entry's
// tags or a BibTeX entry's fields fill each field of a SourceRecord.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sources/columns.h"
#include "sources/source_record.h"
#include "sources/source_table.h"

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
