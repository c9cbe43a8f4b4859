/*
 * Writes a record that left the dataset as one JSON text and reads such a text back into a
 * LedgerRecord. Writer and reader share the key names, so a change to one needs the same change in
 * the other. Most keys are required, and a missing or mistyped one makes the whole text
 * unreadable; "paperId", "screening" and "keptBefore" may be absent, as the writer leaves them out
 * when they are empty.
 */
#include "duplicates/ledger_record.h"

// g++ 12 reports nested optionals and expected values built from them as
// "maybe uninitialized" here although every path sets them.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "core/json.h"

Result<std::string> ledger_record_json(const LedgerRecord& record) {
    auto original = parse_json(record.original_record_json);
    // The reader refuses a text whose original row is not an object, so such a record is turned
    // away before it is written.
    if (!original || !original->is_object()) return fail("The original row is not a JSON object.");
    // The year and citation count start as null so that their keys are present even without a
    // value; number_at treats an absent key as damage.
    Json json = {{"title", record.title},
                 {"authorsRaw", record.authors_raw},
                 {"publicationYear", nullptr},
                 {"sourceTitle", record.source_title},
                 {"doi", record.doi},
                 {"issn", record.issn},
                 {"citationCount", nullptr},
                 {"originalRecord", std::move(*original)},
                 {"documentType", record.document_type},
                 {"language", record.language}};
    if (record.publication_year) json["publicationYear"] = *record.publication_year;
    if (record.citation_count) json["citationCount"] = *record.citation_count;
    if (!record.paper_id.empty()) json["paperId"] = record.paper_id;
    if (!record.screening.empty()) {
        Json decisions = Json::array();
        for (const PaperDecision& d : record.screening) {
            decisions.push_back({{"ruleId", d.rule_id},
                                 {"decision", d.decision},
                                 {"reason", d.reason},
                                 {"qualifyingList", optional_json(d.qualifying_list)},
                                 {"qualifyingGrade", optional_json(d.qualifying_grade)},
                                 {"matchMethod", d.match_method},
                                 {"decidedAt", d.decided_at}});
        }
        json["screening"] = std::move(decisions);
    }
    if (!record.kept_before.empty()) json["keptBefore"] = record.kept_before;
    return dump_json(json);
}

namespace {

// An absent key and a value of another type give the same empty answer, so callers cannot tell
// them apart.
std::optional<std::string> text_at(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// The outer optional says whether the field could be read, the inner one whether it has a value:
// null gives a set outer and an empty inner, while an absent key or a text gives an empty outer.
template <class T>
std::optional<std::optional<T>> number_at(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end()) return std::nullopt;
    if (it->is_null()) return std::optional<T>();
    if (!it->is_number_integer()) return std::nullopt;
    auto value = it->get<int64_t>();
    // Keeps the cast below from changing the number: for uint32_t, -1 and 5000000000 are both
    // refused.
    if (!std::in_range<T>(value)) return std::nullopt;
    return std::optional<T>(static_cast<T>(value));
}

// Has the same two layers as number_at, so a stored null stays distinct from a field that cannot
// be read.
std::optional<std::optional<std::string>> optional_text_at(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end()) return std::nullopt;
    if (it->is_null()) return std::optional<std::string>();
    if (!it->is_string()) return std::nullopt;
    return std::optional<std::string>(it->get<std::string>());
}

// Absent decisions read as none; a damaged list reads as nothing at all.
std::optional<std::vector<PaperDecision>> decisions_at(const Json& json) {
    std::vector<PaperDecision> decisions;
    auto it = json.find("screening");
    if (it == json.end()) return decisions;
    if (!it->is_array()) return std::nullopt;
    for (const Json& item : *it) {
        if (!item.is_object()) return std::nullopt;
        auto rule_id = text_at(item, "ruleId");
        auto decision = text_at(item, "decision");
        auto reason = text_at(item, "reason");
        auto list = optional_text_at(item, "qualifyingList");
        auto grade = optional_text_at(item, "qualifyingGrade");
        auto method = text_at(item, "matchMethod");
        auto decided_at = text_at(item, "decidedAt");
        // For the list and grade only the outer optional is tested, so a null in either passes.
        // One bad decision rejects all of them, which makes read_ledger_record refuse the record.
        if (!rule_id || !decision || !reason || !list || !grade || !method || !decided_at) return std::nullopt;
        decisions.push_back({*rule_id, *decision, *reason, *list, *grade, *method, *decided_at});
    }
    return decisions;
}

}  // namespace

std::optional<LedgerRecord> read_ledger_record(std::string_view text) {
    auto json = parse_json(text);
    if (!json || !json->is_object()) return std::nullopt;
    auto original = json->find("originalRecord");
    if (original == json->end() || !original->is_object()) return std::nullopt;
    auto title = text_at(*json, "title");
    auto authors = text_at(*json, "authorsRaw");
    auto source_title = text_at(*json, "sourceTitle");
    auto doi = text_at(*json, "doi");
    auto issn = text_at(*json, "issn");
    auto document_type = text_at(*json, "documentType");
    auto language = text_at(*json, "language");
    auto year = number_at<int32_t>(*json, "publicationYear");
    auto citations = number_at<uint32_t>(*json, "citationCount");
    auto screening = decisions_at(*json);
    if (!title || !authors || !source_title || !doi || !issn || !document_type || !language || !year || !citations ||
        !screening) {
        return std::nullopt;
    }
    // The values are matched to the members of LedgerRecord by position, so their order must
    // follow its declaration. The original row is written out anew from the parsed JSON, so its
    // spacing may differ from the stored text.
    LedgerRecord record{*title,    *authors,      *year,     *source_title,
                        *doi,      *issn,         *citations, dump_json(*original),
                        *document_type, *language, text_at(*json, "paperId").value_or(""), std::move(*screening), Json::object()};
    // A "keptBefore" that is not an object is passed over and the empty object set above stays, so
    // the record is still read.
    if (auto kept_before = json->find("keptBefore"); kept_before != json->end() && kept_before->is_object()) {
        record.kept_before = *kept_before;
    }
    return record;
}
