#pragma once
// Which fields of each source format make a SourceRecord: table columns by the
// recognised or chosen mapping; Web of Science, RIS, MEDLINE and BibTeX by tag
// or field name.
#include <cstdint>
#include <memory>
#include <string>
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
