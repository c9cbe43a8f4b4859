#pragma once
// A paper as citation formats (RIS, BibTeX) describe it: the core fields, and
// what the record's original source row adds under whichever name its source
// used (Scopus "Abstract", Web of Science "AB", BibTeX "abstract", ...).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/project/dataset_rows.h"

// The kind of work, as RIS type codes; BibTeX entry types follow from it.
enum class WorkKind { journal_article, conference_paper, book, chapter, thesis, report, generic };

struct CitationFields {
    WorkKind kind = WorkKind::generic;
    std::vector<std::string_view> authors;
    std::vector<std::string_view> keywords;
    std::string_view abstract, volume, issue, start_page, end_page, article_number, publisher, url;
};

/// The fields of `row`, read with source fields.
CitationFields citation_fields(const DatasetRow& row);

/// The DOI itself ("10.1145/123") of a DOI written as a link or with a prefix
/// ("http://doi.acm.org/10.1145/123", "doi:10.1145/123"); other text as it is.
std::string_view bare_doi(std::string_view doi);

/// The keywords of a "a; b; c" text, trimmed, without empty ones.
std::vector<std::string_view> split_keywords(std::string_view keywords);

/// The lines of a reference manager's note: the journal's rankings, the
/// screening decision and the title and abstract decision with its reason and
/// note, each when the export carries it and it has a value.
std::vector<std::string> citation_notes(const DatasetRows& rows, const DatasetRow& row);

/// The keyword that marks the screening decision ("Vantrel: included"), or nothing.
std::optional<std::string> decision_keyword(const DatasetRows& rows, const DatasetRow& row);

/// Appends `text` as the inside of a braced BibTeX value: TeX's special
/// characters escaped, line breaks as spaces, "--", "``" and "''" kept from
/// becoming dashes and quotation marks, other characters (UTF-8) as they are.
void append_bibtex_text(std::string& out, std::string_view text);
