/*
 * Decides which of two stored papers holds more, and fills gaps in the kept one from the removed
 * one. read_stored_fields loads a row into StoredFields, second_is_better compares two of them,
 * and fill_kept_fields copies values over and returns the overwritten ones as a JSON object.
 * put_back_kept_fields takes that object to undo the copy. Both directions walk kFillable, so its
 * names tie together the updates, value_of and the saved object.
 */
#include "commands/import/kept_record.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <span>

namespace {

// The column order is fixed by the indexes 0 to 9 in read_stored_fields; a change here needs the
// same change there.
constexpr std::string_view kSelectFields = R"sql(SELECT title, authors_raw, publication_year, source_title, doi, issn,
                    citation_count, document_type, language, original_record_json
             FROM papers WHERE id = ?1)sql";

// One fillable field: its name in the ledger, and the statement that sets it (?1 the paper, ?2 the value).
struct Fillable {
    // Must have a branch in value_of, which treats a name it doesn't know as the language field.
    std::string_view name;
    std::string_view update;
};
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

// Header texts under which sources give an abstract or keywords.
constexpr std::array<std::string_view, 3> kAbstractKeys = {"abstract", "ab", "n2"};
// Entries must be lower case, since is_one_of lowers only the key it is given.
constexpr std::array<std::string_view, 8> kKeywordKeys = {"author keywords", "index keywords", "keywords", "de", "kw",
                                                          "ot", "mh", "keywords plus"};

// Compares whole texts, ignoring ASCII case on the key's side: "DE" matches "de", but "DES" does
// not.
bool is_one_of(std::string_view key, std::span<const std::string_view> wanted) {
    for (std::string_view name : wanted) {
        if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            })) {
            return true;
        }
    }
    return false;
}

// Only ever sets the two flags to true. Text that isn't a JSON object leaves them as they were,
// and the paper stays usable.
void read_texts_present(std::string_view original, StoredFields& paper) {
    simdjson::dom::parser parser;
    simdjson::dom::object object;
    if (parser.parse(original.data(), original.size()).get_object().get(object)) return;
    for (auto [key, value] : object) {
        std::string_view text;
        // Skips values that are not strings and strings of nothing but white space, so an empty
        // abstract column doesn't count as an abstract.
        if (value.get_string().get(text) || text.find_first_not_of(" \t\r\n") == std::string_view::npos) continue;
        if (is_one_of(key, kAbstractKeys)) paper.abstract = true;
        if (is_one_of(key, kKeywordKeys)) paper.keywords = true;
    }
}

bool filled(const std::optional<std::string>& text) { return text && text->find_first_not_of(' ') != std::string::npos; }

// The value of field `name` of a paper as the ledger keeps it: null, text or a number.
Json value_of(const StoredFields& paper, std::string_view name) {
    auto text = [](const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); };
    auto number = [](const std::optional<int64_t>& value) { return value ? Json(*value) : Json(nullptr); };
    if (name == "authorsRaw") return text(paper.authors);
    if (name == "publicationYear") return number(paper.year);
    if (name == "sourceTitle") return text(paper.source_title);
    if (name == "doi") return text(paper.doi);
    if (name == "issn") return text(paper.issn);
    if (name == "citationCount") return number(paper.citations);
    if (name == "documentType") return text(paper.document_type);
    return text(paper.language);
}

// Follows the same blank rule as filled. Numbers always count, so a citation count of 0 is a value
// and is not replaced.
bool has_value(const Json& value) {
    if (value.is_null()) return false;
    if (value.is_string()) return value.get<std::string>().find_first_not_of(' ') != std::string::npos;
    return true;
}

// Null is written as SQL NULL, which put_back_kept_fields needs to empty a field again. Anything
// but null, text or an integer is refused.
Status set_field(Database& database, std::string_view update, const std::string& paper_id, const Json& value) {
    Statement statement = TRY(database.prepare(update));
    if (value.is_null()) return statement.execute(paper_id, nullptr);
    if (value.is_string()) return statement.execute(paper_id, value.get<std::string>());
    if (value.is_number_integer()) return statement.execute(paper_id, value.get<int64_t>());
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
    // The text view belongs to the statement, so it is parsed at once while the row is still
    // current.
    read_texts_present(TRY(select.column_text_view(9)), paper);
    return paper;
}

// Ranges from 0 to 8. The DOI is left out because second_is_better weighs it first; document type
// and language don't count either.
int filled_field_count(const StoredFields& paper) {
    return int(!paper.title.empty()) + int(filled(paper.authors)) + int(paper.year.has_value()) +
           int(filled(paper.source_title)) + int(filled(paper.issn)) + int(paper.abstract) + int(paper.keywords) +
           int(paper.citations.has_value());
}

// A DOI outweighs everything else: a second paper with a DOI and 2 filled fields beats a first
// without one and 7. On a tie the first stays.
bool second_is_better(const StoredFields& first, const StoredFields& second) {
    if (filled(first.doi) != filled(second.doi)) return filled(second.doi);
    return filled_field_count(second) > filled_field_count(first);
}

// Copies a field only where kept has none and removed has one. If just the year was missing, the
// year is updated and the result is {"publicationYear": null}.
Result<Json> fill_kept_fields(Database& database, const StoredFields& kept, const StoredFields& removed) {
    Json before = Json::object();
    for (const Fillable& field : kFillable) {
        Json mine = value_of(kept, field.name);
        Json theirs = value_of(removed, field.name);
        if (has_value(mine) || !has_value(theirs)) continue;
        TRY_VOID(set_field(database, field.update, kept.id, theirs));
        // Noted after the update succeeded. The old value may be null or blank text, and is saved
        // as it was so that undoing restores exactly that.
        before[std::string(field.name)] = std::move(mine);
    }
    return before;
}

// Touches only the fields named in before, without looking at their present values. Anything but
// an object means there is nothing to undo.
Status put_back_kept_fields(Database& database, const std::string& kept_id, const Json& before) {
    if (!before.is_object()) return {};
    for (const Fillable& field : kFillable) {
        auto it = before.find(std::string(field.name));
        if (it != before.end()) TRY_VOID(set_field(database, field.update, kept_id, *it));
    }
    return {};
}
