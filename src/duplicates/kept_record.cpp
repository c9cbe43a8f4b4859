/*
 * Reads papers into StoredFields, tells which of a pair is the better one to keep, copies into the
 * kept paper what it lacks and can later undo that copy. The undo rests on the object that
 * fill_kept_fields returns, which has to reach put_back_kept_fields unchanged. One table of field
 * names and UPDATE statements drives both directions, so they cover the same columns.
 */
#include "duplicates/kept_record.h"

#include <array>

namespace {

// The texts row stores an abstract or keywords the source did not give as NULL.
constexpr std::string_view kSelectFields = R"sql(SELECT p.title, p.authors_raw, p.publication_year, p.source_title,
                    p.doi, p.issn, p.citation_count, p.document_type, p.language,
                    t.abstract IS NOT NULL, t.author_keywords IS NOT NULL OR t.index_keywords IS NOT NULL
             FROM papers p LEFT JOIN paper_texts t ON t.paper_id = p.id WHERE p.id = ?1)sql";

// One fillable field: its name in the ledger, and the statement that sets it (?1 the paper, ?2 the value).
struct Fillable {
    std::string_view name;
    std::string_view update;
};
// The title is not in this table, so it is never filled from the other paper. The names are also
// the keys of the undo object: after a rename, values saved under the old name would no longer be
// found.
constexpr std::array<Fillable, 8> kFillable = {{
    {"authorsRaw", "UPDATE papers SET authors_raw = ?2 WHERE id = ?1"},
    {"publicationYear", "UPDATE papers SET publication_year = ?2 WHERE id = ?1"},
    {"sourceTitle", "UPDATE papers SET source_title = ?2 WHERE id = ?1"},
    {"doi", "UPDATE papers SET doi = ?2 WHERE id = ?1"},
    {"issn", "UPDATE papers SET issn = ?2 WHERE id = ?1"},
    {"citationCount", "UPDATE papers SET citation_count = ?2 WHERE id = ?1"},
    {"documentType", "UPDATE papers SET document_type = ?2 WHERE id = ?1"},
    {"language", "UPDATE papers SET language = ?2 WHERE id = ?1"},
}};

bool filled(const std::optional<std::string>& text) { return text && text->find_first_not_of(' ') != std::string::npos; }

// The value of field `name` of a paper as the ledger keeps it: null, text or a number.
Json value_of(const StoredFields& paper, std::string_view name) {
    if (name == "authorsRaw") return optional_json(paper.authors);
    if (name == "publicationYear") return optional_json(paper.year);
    if (name == "sourceTitle") return optional_json(paper.source_title);
    if (name == "doi") return optional_json(paper.doi);
    if (name == "issn") return optional_json(paper.issn);
    if (name == "citationCount") return optional_json(paper.citations);
    if (name == "documentType") return optional_json(paper.document_type);
    // Every name not tested above ends here, so a field added to kFillable without its own branch
    // would silently be given the language.
    return optional_json(paper.language);
}

bool has_value(const Json& value) {
    if (value.is_null()) return false;
    if (value.is_string()) return value.get<std::string>().find_first_not_of(' ') != std::string::npos;
    // Any number counts as a value, so a citation count of 0 is kept and not replaced.
    return true;
}

Status set_field(Database& database, std::string_view update, const std::string& paper_id, const Json& value) {
    Statement statement = TRY(database.prepare(update));
    if (value.is_null()) return statement.execute(paper_id, nullptr);
    if (value.is_string()) return statement.execute(paper_id, value.get<std::string>());
    if (value.is_number_integer()) return statement.execute(paper_id, value.get<int64_t>());
    // Reached by booleans, fractions, arrays and objects, none of which a fillable column is
    // given.
    return fail("not a stored value");
}

}  // namespace

Result<StoredFields> read_stored_fields(Database& database, const std::string& paper_id) {
    Statement select = TRY(database.prepare(kSelectFields));
    TRY_VOID(select.bind(1, paper_id));
    if (!TRY(select.step())) return fail("no paper");
    StoredFields paper;
    paper.id = paper_id;
    paper.title = TRY(select.column_text(0));
    paper.authors = TRY(select.column_optional_text(1));
    paper.year = TRY(select.column_optional_int<int64_t>(2));
    paper.source_title = TRY(select.column_optional_text(3));
    paper.doi = TRY(select.column_optional_text(4));
    paper.issn = TRY(select.column_optional_text(5));
    paper.citations = TRY(select.column_optional_int<int64_t>(6));
    paper.document_type = TRY(select.column_optional_text(7));
    paper.language = TRY(select.column_optional_text(8));
    // This column and the next hold the 0 or 1 of an IS NOT NULL test; a paper without a texts row
    // gives 0 for both through the LEFT JOIN.
    paper.abstract = TRY(select.column_int<int64_t>(9)) != 0;
    paper.keywords = TRY(select.column_int<int64_t>(10)) != 0;
    return paper;
}

// Ranges from 0 to 8. The DOI is not counted, because second_is_better compares it before it looks
// at this number.
int filled_field_count(const StoredFields& paper) {
    return int(!paper.title.empty()) + int(filled(paper.authors)) + int(paper.year.has_value()) +
           int(filled(paper.source_title)) + int(filled(paper.issn)) + int(paper.abstract) + int(paper.keywords) +
           int(paper.citations.has_value());
}

bool second_is_better(const StoredFields& first, const StoredFields& second) {
    // A DOI on one side only settles it: a second paper with a DOI and three filled fields beats a
    // first with eight and no DOI.
    if (filled(first.doi) != filled(second.doi)) return filled(second.doi);
    return filled_field_count(second) > filled_field_count(first);
}

Result<Json> fill_kept_fields(Database& database, const StoredFields& kept, const StoredFields& removed) {
    Json before = Json::object();
    for (const Fillable& field : kFillable) {
        Json mine = value_of(kept, field.name);
        Json theirs = value_of(removed, field.name);
        // With no year in the kept paper and 2019 in the removed one, 2019 is written and
        // "publicationYear" is remembered as null. A field filled in both papers keeps the kept
        // paper's value.
        if (has_value(mine) || !has_value(theirs)) continue;
        TRY_VOID(set_field(database, field.update, kept.id, theirs));
        before[std::string(field.name)] = std::move(mine);
    }
    return before;
}

Status put_back_kept_fields(Database& database, const std::string& kept_id, const Json& before) {
    if (!before.is_object()) return {};
    for (const Fillable& field : kFillable) {
        auto it = before.find(std::string(field.name));
        // A key that is absent means the field was not filled, so it is left alone; a key holding
        // null sets the column back to NULL. The write replaces whatever the column holds by now.
        if (it != before.end()) TRY_VOID(set_field(database, field.update, kept_id, *it));
    }
    return {};
}
