#pragma once
// Which record of a confirmed duplicate pair stays in the dataset, and what it
// takes from the one that leaves: the reviewer chooses, and by default the
// record with a DOI stays, then the one with more of title, authors, year,
// journal, ISSN, abstract, keywords and citations filled. Fields the kept
// record lacks are filled from the removed one; their earlier values are kept
// so that a restore puts the kept record back exactly as it was.
#include <cstdint>
#include <optional>
#include <string>

#include "core/json.h"
#include "core/result.h"
#include "core/sqlite.h"

// The stored fields of one paper, NULLs kept apart from empty texts.
struct StoredFields {
    std::string id;
    std::string title;
    std::optional<std::string> authors, source_title, doi, issn, document_type, language;
    std::optional<int64_t> year, citations;
    bool abstract = false;  // the source gave an abstract
    bool keywords = false;  // the source gave keywords
};

// Fails with no sentence when there is no such paper.
Result<StoredFields> read_stored_fields(Database& database, const std::string& paper_id);

// How many of title, authors, year, journal, ISSN, abstract, keywords and citations are filled.
int filled_field_count(const StoredFields& paper);

// Whether the second of a pair is the better record to keep: it alone has a
// DOI, or neither or both have one and it has more fields filled. The first
// stays on a tie.
bool second_is_better(const StoredFields& first, const StoredFields& second);

// Fills the stored fields `kept` lacks (NULL or empty) with those of `removed`;
// answers the earlier values of the filled fields as an object of field names
// ("authorsRaw", "publicationYear", "sourceTitle", "doi", "issn",
// "citationCount", "documentType", "language") to null or text; empty when
// nothing was filled. Runs inside the caller's transaction.
Result<Json> fill_kept_fields(Database& database, const StoredFields& kept, const StoredFields& removed);

// Puts back the earlier values `before` (as fill_kept_fields answered them) of
// the kept paper; a paper that is gone is left alone.
Status put_back_kept_fields(Database& database, const std::string& kept_id, const Json& before);
