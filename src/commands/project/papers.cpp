/*
 * Builds one page of records and the total that goes with it from a project database opened for
 * reading. The count and the page query take their condition from the same function, so both
 * follow the same matching rule. The caller's search text reaches SQL only as a bound value, and
 * the sort name only picks one of the fixed ORDER BY texts. Rows then become PaperRow values,
 * which the to_json functions turn into objects.
 */
#include "commands/project/papers.h"

#include <algorithm>

#include "commands/project/database.h"
#include "core/text.h"

namespace {

// The numbered ?1 stands in four places but is bound once. A NULL column makes its LIKE yield
// NULL, so such a record still matches through another column.
constexpr std::string_view kFilter = R"sql((title LIKE '%' || ?1 || '%'
        OR authors_raw LIKE '%' || ?1 || '%'
        OR source_title LIKE '%' || ?1 || '%'
        OR doi LIKE '%' || ?1 || '%'))sql";
// An empty query matches every record: with no condition SQLite counts the
// table from its b-tree instead of testing every row.
constexpr std::string_view kNoFilter = "1";

std::string_view filter_for(std::string_view query) { return query.empty() ? kNoFilter : kFilter; }

// read_row reads these columns by position, so both must change together. Year and citation count
// stay NULL when absent, while missing texts become ''.
constexpr std::string_view kPageColumns = R"sql(SELECT title, COALESCE(authors_raw, ''), publication_year,
                    COALESCE(source_title, ''), citation_count,
                    COALESCE(doi, ''), COALESCE(issn, ''),
                    COALESCE((SELECT source_file_name FROM imports WHERE imports.id = papers.import_id), '')
             FROM papers WHERE )sql";

// Every order ends with the row id, so that records equal on the sort keys
// keep one order from page to page and none repeats or goes missing.
std::string_view order_for(const std::optional<std::string>& sort) {
    if (sort == "title") return "title COLLATE NOCASE ASC, rowid ASC";
    // SQLite sorts NULL below every number, so with DESC the records without a count come last.
    if (sort == "citations") return "citation_count DESC, title COLLATE NOCASE ASC, rowid ASC";
    if (sort == "year") return "publication_year DESC, title COLLATE NOCASE ASC, rowid ASC";
    return "rowid ASC";
}

Result<uint64_t> count_matches(Database& database, std::string_view query) {
    std::string sql = "SELECT COUNT(*) FROM papers WHERE ";
    sql += filter_for(query);
    Statement count = TRY(database.prepare(sql));
    // Without a filter this statement has no parameter at all, and binding index 1 would fail.
    if (!query.empty()) TRY_VOID(count.bind(1, query));
    if (!TRY(count.step())) return fail("no count");
    return count.column_int<uint64_t>(0);
}

Result<PaperRow> read_row(const Statement& row) {
    return PaperRow{TRY(row.column_text(0)), TRY(row.column_text(1)), TRY(row.column_optional_int<int32_t>(2)),
                    TRY(row.column_text(3)),  TRY(row.column_optional_int<uint32_t>(4)),
                    TRY(row.column_text(5)), TRY(row.column_text(6)), TRY(row.column_text(7))};
}

}  // namespace

Json to_json(const PaperRow& row) {
    Json out = Json::object();
    out["title"] = row.title;
    out["authors"] = row.authors;
    out["year"] = optional_json(row.year);
    out["journal"] = row.journal;
    out["citations"] = optional_json(row.citations);
    out["doi"] = row.doi;
    out["issn"] = row.issn;
    out["sourceFile"] = row.source_file;
    return out;
}

Json to_json(const PaperPage& page) {
    Json rows = Json::array();
    for (const auto& row : page.rows) rows.push_back(to_json(row));
    Json out = Json::object();
    out["total"] = page.total;
    out["rows"] = std::move(rows);
    return out;
}

Result<PaperPage> list_papers(const std::string& project_path, std::string_view query,
                              const std::optional<std::string>& sort, uint32_t limit, uint32_t offset) {
    Database database = TRY(open_project_database(project_path, ProjectAccess::read)).database;
    // A query of blanks alone becomes empty here and so lists every record.
    const std::string_view trimmed = trim(query);

    PaperPage page;
    page.total = TRY(with_sentence(count_matches(database, trimmed), "The project records could not be counted."));

    std::string sql(kPageColumns);
    sql += filter_for(trimmed);
    sql += "\n             ORDER BY ";
    sql += order_for(sort);
    sql += " LIMIT ?2 OFFSET ?3";
    Statement rows = TRY(with_sentence(database.prepare(sql), "The project records could not be prepared."));
    const char* cannot_read = "The project records could not be read.";
    // This bind also works for an empty query: ?2 and ?3 are still in the text, so SQLite accepts
    // index 1 even though ?1 is absent.
    TRY_VOID(with_sentence(rows.bind(1, trimmed), cannot_read));
    // A limit of 2000 reads at most 500 rows; a limit of 0 gives no rows but still the total.
    TRY_VOID(with_sentence(rows.bind(2, std::min(limit, kPaperPageLimit)), cannot_read));
    TRY_VOID(with_sentence(rows.bind(3, offset), cannot_read));
    while (TRY(with_sentence(rows.step(), cannot_read))) {
        // One unreadable row fails the whole listing instead of being left out, so the rows never
        // silently fall short of the total.
        page.rows.push_back(TRY(with_sentence(read_row(rows), "A project record is damaged.")));
    }
    return page;
}
