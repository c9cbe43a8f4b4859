#pragma once
// Paper listing: one page of the project's stored records, filtered by a
// free-text query and sorted one of four ways, with the count of all matches.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"

struct PaperRow {
    std::string title;
    std::string authors;
    std::optional<int32_t> year;
    std::string journal;
    std::optional<uint32_t> citations;
    std::string doi;
    std::string issn;
    std::string source_file;  // the name of the file the record was imported from
};
Json to_json(const PaperRow& row);

struct PaperPage {
    uint64_t total = 0;  // records matching the query, whatever the page
    std::vector<PaperRow> rows;
};
Json to_json(const PaperPage& page);

/// At most this many rows per page, whatever limit is asked for.
inline constexpr uint32_t kPaperPageLimit = 500;

/// `query` is trimmed and matched as a substring (SQLite LIKE, so its % and _
/// act as wildcards) of title, authors, journal and DOI. `sort` is "title",
/// "citations" or "year" exactly; anything else lists in storage order. Reads
/// only; the project is not migrated.
Result<PaperPage> list_papers(const std::string& project_path, std::string_view query,
                              const std::optional<std::string>& sort, uint32_t limit, uint32_t offset);
