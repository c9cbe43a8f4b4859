/*
 * Streams the chosen papers out of the project database, one at a time. SQL does the choosing,
 * then each paper's original record is parsed as JSON and its text fields are offered to the
 * callback beside the stored columns. One statement, one parser and one paper object serve all
 * rows, so a callback that needs a value later must copy it.
 */
#include "maps/map_papers.h"

#include <simdjson.h>

#include "core/text.h"

namespace {

// The original row lives in paper_texts; this statement is the one place that says where.
constexpr std::string_view kReadPapers = R"sql(SELECT COALESCE(p.authors_raw, ''), p.publication_year, p.citation_count,
                    t.original_record_json
             FROM papers p
             LEFT JOIN paper_texts t ON t.paper_id = p.id
             WHERE (?1 IS NULL OR EXISTS (SELECT 1 FROM paper_screening s
                                          WHERE s.paper_id = p.id AND s.rule_id = ?1 AND s.decision = 'included'))
               AND (?2 = 0 OR EXISTS (SELECT 1 FROM abstract_decisions a
                                      WHERE a.paper_id = p.id AND a.decision = 'include'))
             ORDER BY p.rowid)sql";

constexpr std::string_view kFindRule = "SELECT 1 FROM screening_rules WHERE id = ?1";

}  // namespace

std::string_view MapPaper::field(std::initializer_list<std::string_view> names) const {
    // The order of names decides, not the order of the row, and an empty value does not stop the
    // search: with names "DE" and "Keywords", a row whose "DE" is empty gives its "Keywords".
    for (std::string_view name : names) {
        for (const auto& [key, value] : fields) {
            if (!value.empty() && ascii_iequals(key, name)) return value;
        }
    }
    return {};
}

// Only values that are JSON strings are stored, so a field holding a number or null counts as
// absent.
bool MapPaper::has_field(std::string_view name) const {
    for (const auto& entry : fields) {
        if (ascii_iequals(entry.first, name)) return true;
    }
    return false;
}

Status for_each_map_paper(Database& database, const MapPaperChoice& choice,
                          const std::function<void(const MapPaper&)>& visit) {
    const std::optional<std::string>& screening_rule_id = choice.screening_rule_id;
    // An unknown run would otherwise match no paper and look like an empty project, so it is
    // reported as an error.
    if (screening_rule_id) {
        Statement find = TRY(with_sentence(database.prepare(kFindRule), "The screening runs could not be read."));
        TRY_VOID(with_sentence(find.bind(1, *screening_rule_id), "The screening runs could not be read."));
        if (!TRY(with_sentence(find.step(), "The screening runs could not be read."))) {
            return fail("The project has no screening run " + *screening_rule_id + ".");
        }
    }
    Statement rows = TRY(with_sentence(database.prepare(kReadPapers), "The project records could not be prepared."));
    // Without a run this binds NULL, which switches the screening condition off; a 0 in the second
    // parameter does the same for the title and abstract condition.
    TRY_VOID(with_sentence(rows.bind(1, screening_rule_id), "The project records could not be prepared."));
    TRY_VOID(with_sentence(rows.bind(2, choice.title_abstract_included ? 1 : 0), "The project records could not be prepared."));
    simdjson::dom::parser parser;
    MapPaper paper;
    const char* damaged = "A project record is damaged.";
    bool more = TRY(with_sentence(rows.step(), "The project records could not be read."));
    for (; more; more = TRY(with_sentence(rows.step(), damaged))) {
        paper.authors = TRY(with_sentence(rows.column_text_view(0), damaged));
        paper.year = TRY(with_sentence(rows.column_optional_int<int32_t>(1), damaged));
        paper.citations = TRY(with_sentence(rows.column_optional_int<uint32_t>(2), damaged)).value_or(0);
        const std::string_view original = TRY(with_sentence(rows.column_optional_text_view(3), damaged));
        // Cleared for each row, or a paper without a readable record would show the fields of the
        // one before.
        paper.fields.clear();
        simdjson::dom::object object;
        // simdjson's success code is zero, hence the negation. A record that does not parse to an
        // object leaves the fields empty, and the paper is still visited.
        if (!parser.parse(original.data(), original.size()).get_object().get(object)) {
            for (auto [key, value] : object) {
                std::string_view text;
                if (!value.get_string().get(text)) paper.fields.emplace_back(key, text);
            }
        }
        // The visit comes before the next step and parse, which may reuse the memory behind the
        // paper's views.
        visit(paper);
    }
    return {};
}
