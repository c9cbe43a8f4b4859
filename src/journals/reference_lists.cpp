#include "journals/reference_lists.h"

#include <simdjson.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

// Begin and end of each embedded text (reference_data.S). Every text is
// followed by 64 zero bytes, so the parser reads it in place without a copy.
extern "C" {
extern const char vantrel_abdc_json_begin[], vantrel_abdc_json_end[];
extern const char vantrel_abs_json_begin[], vantrel_abs_json_end[];
extern const char vantrel_scopus_sources_json_begin[], vantrel_scopus_sources_json_end[];
extern const char vantrel_scopus_issn_json_begin[], vantrel_scopus_issn_json_end[];
extern const char vantrel_ft50_json_begin[], vantrel_ft50_json_end[];
}
static_assert(simdjson::SIMDJSON_PADDING <= 64, "reference_data.S pads each text with 64 bytes");

namespace {

using simdjson::ondemand::json_type;
using simdjson::ondemand::object;
using simdjson::ondemand::raw_json_string;
using simdjson::ondemand::value;
// A value as the parser hands it out: it may carry an error instead.
using Value = simdjson::simdjson_result<value>;

// Names a list and one of its entries in failure sentences.
struct Place {
    std::string_view list;
    size_t entry;  // from 0

    Failure failure(std::string_view problem) const {
        return Failure{"Entry " + std::to_string(entry + 1) + " of the " + std::string(list) + " " +
                       std::string(problem) + "."};
    }
    Failure missing(std::string_view key) const { return failure("has no \"" + std::string(key) + "\""); }
    Failure mistyped(std::string_view key, std::string_view expected) const {
        return failure("has \"" + std::string(key) + "\" that is not " + std::string(expected));
    }
};

Result<std::string> read_text(Value v, const Place& at, std::string_view key) {
    std::string_view text;
    if (v.get_string().get(text)) return std::unexpected(at.mistyped(key, "text"));
    return std::string(text);
}

Result<std::optional<std::string>> read_optional_text(Value v, const Place& at, std::string_view key) {
    json_type type;
    if (v.type().get(type)) return std::unexpected(at.mistyped(key, "text or null"));
    if (type == json_type::null) return std::nullopt;
    std::string_view text;
    if (v.get_string().get(text)) return std::unexpected(at.mistyped(key, "text or null"));
    return std::string(text);
}

Result<std::optional<double>> read_optional_number(Value v, const Place& at, std::string_view key) {
    json_type type;
    if (v.type().get(type)) return std::unexpected(at.mistyped(key, "a number or null"));
    if (type == json_type::null) return std::nullopt;
    double number;
    if (v.get_double().get(number)) return std::unexpected(at.mistyped(key, "a number or null"));
    return number;
}

Result<bool> read_flag(Value v, const Place& at, std::string_view key) {
    bool flag;
    if (v.get_bool().get(flag)) return std::unexpected(at.mistyped(key, "true or false"));
    return flag;
}

Result<object> read_object(Value v, const Place& at) {
    object fields;
    if (v.get_object().get(fields)) return std::unexpected(at.failure("is not an object"));
    return fields;
}

// Keys are compared as they stand in the text, which spares unescaping every
// key of every row (a key written with escapes is not recognised; the lists
// have none).
Result<raw_json_string> read_key(auto& field, const Place& at) {
    raw_json_string key;
    if (field.key().get(key)) return std::unexpected(at.failure("is not valid JSON"));
    return key;
}

template <class Row>
using EntryReader = Result<Row> (*)(Value, const Place&);

// Reads every element of the top-level array into a row, in file order. The
// rows are counted first so that the list is allocated once.
template <class Row>
Result<std::vector<Row>> read_rows(simdjson::padded_string_view json, std::string_view list,
                                   EntryReader<Row> read_entry) {
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document document;
    simdjson::ondemand::array entries;
    size_t count = 0;
    if (parser.iterate(json).get(document) || document.get_array().get(entries) ||
        entries.count_elements().get(count)) {
        return fail("The " + std::string(list) + " is not a JSON array.");
    }
    std::vector<Row> rows;
    rows.reserve(count);
    for (auto element : entries) {
        Place at{list, rows.size()};
        if (element.error()) return std::unexpected(at.failure("is not valid JSON"));
        rows.push_back(TRY(read_entry(element, at)));
    }
    return rows;
}

Result<AbdcEntry> read_abdc_entry(Value v, const Place& at) {
    AbdcEntry row;
    bool has_title = false, has_ratings = false;
    for (auto field : TRY(read_object(v, at))) {
        raw_json_string key = TRY(read_key(field, at));
        if (key == "t") {
            row.title = TRY(read_text(field.value(), at, "t"));
            has_title = true;
        } else if (key == "issn") {
            row.issn = TRY(read_text(field.value(), at, "issn"));
        } else if (key == "issn2") {
            row.issn2 = TRY(read_text(field.value(), at, "issn2"));
        } else if (key == "r") {
            for (auto rating : TRY(read_object(field.value(), at))) {
                std::string_view edition;
                if (rating.unescaped_key().get(edition)) return std::unexpected(at.failure("is not valid JSON"));
                std::string edition_text(edition);  // the key's text lasts only until the next read
                row.ratings[std::move(edition_text)] = TRY(read_text(rating.value(), at, "r"));
            }
            has_ratings = true;
        }
    }
    if (!has_title) return std::unexpected(at.missing("t"));
    if (!has_ratings) return std::unexpected(at.missing("r"));
    return row;
}

Result<AbsEntry> read_abs_entry(Value v, const Place& at) {
    AbsEntry row;
    bool has_title = false, has_grade = false;
    for (auto field : TRY(read_object(v, at))) {
        raw_json_string key = TRY(read_key(field, at));
        if (key == "t") {
            row.title = TRY(read_text(field.value(), at, "t"));
            has_title = true;
        } else if (key == "r") {
            row.grade = TRY(read_text(field.value(), at, "r"));
            has_grade = true;
        } else if (key == "issn") {
            row.issn = TRY(read_text(field.value(), at, "issn"));
        } else if (key == "eissn") {
            row.eissn = TRY(read_text(field.value(), at, "eissn"));
        }
    }
    if (!has_title) return std::unexpected(at.missing("t"));
    if (!has_grade) return std::unexpected(at.missing("r"));
    return row;
}

Result<ScopusSource> read_scopus_source(Value v, const Place& at) {
    ScopusSource row;
    bool has_title = false, has_normalized = false, has_flag = false;
    for (auto field : TRY(read_object(v, at))) {
        raw_json_string key = TRY(read_key(field, at));
        if (key == "title") {
            row.title = TRY(read_text(field.value(), at, "title"));
            has_title = true;
        } else if (key == "normalizedTitle") {
            row.normalized_title = TRY(read_text(field.value(), at, "normalizedTitle"));
            has_normalized = true;
        } else if (key == "ambiguousTitle") {
            row.ambiguous = TRY(read_flag(field.value(), at, "ambiguousTitle"));
            has_flag = true;
        } else if (key == "citeScore") {
            row.cite_score = TRY(read_optional_number(field.value(), at, "citeScore"));
        } else if (key == "citeScoreQuartile") {
            row.quartile = TRY(read_optional_text(field.value(), at, "citeScoreQuartile"));
        } else if (key == "highestPercentile") {
            row.highest_percentile = TRY(read_optional_text(field.value(), at, "highestPercentile"));
        } else if (key == "snip") {
            row.snip = TRY(read_optional_number(field.value(), at, "snip"));
        } else if (key == "sjr") {
            row.sjr = TRY(read_optional_number(field.value(), at, "sjr"));
        } else if (key == "publisher") {
            row.publisher = TRY(read_optional_text(field.value(), at, "publisher"));
        }
    }
    if (!has_title) return std::unexpected(at.missing("title"));
    if (!has_normalized) return std::unexpected(at.missing("normalizedTitle"));
    if (!has_flag) return std::unexpected(at.missing("ambiguousTitle"));
    return row;
}

Result<std::string> read_ft50_title(Value v, const Place& at) { return read_text(v, at, "title"); }

Result<std::vector<AbdcEntry>> parse_abdc(simdjson::padded_string_view json) {
    return read_rows<AbdcEntry>(json, "ABDC list", read_abdc_entry);
}

Result<std::vector<AbsEntry>> parse_abs(simdjson::padded_string_view json) {
    return read_rows<AbsEntry>(json, "ABS list", read_abs_entry);
}

Result<std::vector<ScopusSource>> parse_scopus(simdjson::padded_string_view json) {
    return read_rows<ScopusSource>(json, "Scopus sources list", read_scopus_source);
}

Result<std::vector<std::string>> parse_ft50(simdjson::padded_string_view json) {
    return read_rows<std::string>(json, "FT50 list", read_ft50_title);
}

Result<ScopusIssnTable> parse_scopus_issn(simdjson::padded_string_view json) {
    static constexpr std::string_view list = "Scopus title-to-ISSN table";
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document document;
    object members;
    size_t count = 0;
    if (parser.iterate(json).get(document) || document.get_object().get(members) ||
        members.count_fields().get(count)) {
        return fail("The " + std::string(list) + " is not a JSON object.");
    }
    ScopusIssnTable table;
    table.reserve(count);
    for (auto member : members) {
        Place at{list, table.size()};
        std::string_view title_view;
        if (member.unescaped_key().get(title_view)) return std::unexpected(at.failure("is not valid JSON"));
        std::string title(title_view);  // the key's text lasts only until the next read
        std::string issn = TRY(read_text(member.value(), at, title));
        table.push_back({std::move(title), std::move(issn)});
    }
    return table;
}

// A copy with the padding the parser needs, for texts handed in by callers.
template <class Parse>
auto parse_copy(std::string_view json, Parse parse) {
    simdjson::padded_string padded(json);
    return parse(simdjson::padded_string_view(padded));
}

simdjson::padded_string_view embedded_text(std::string_view file_name) {
    for (const EmbeddedList& list : embedded_lists()) {
        if (list.file_name == file_name) {
            return simdjson::padded_string_view(list.text.data(), list.text.size(),
                                                list.text.size() + simdjson::SIMDJSON_PADDING);
        }
    }
    std::fprintf(stderr, "Vantrel internal error: %.*s is not embedded.\n", static_cast<int>(file_name.size()),
                 file_name.data());
    std::abort();
}

// The bundled texts are part of the build: one that does not parse is a
// defect of the build, and nothing sensible can follow.
template <class T>
T loaded_or_stop(Result<T> parsed, std::string_view file_name) {
    if (!parsed) {
        std::fprintf(stderr, "Vantrel internal error: the bundled %.*s does not load. %s\n",
                     static_cast<int>(file_name.size()), file_name.data(), parsed.error().sentence.c_str());
        std::abort();
    }
    return std::move(*parsed);
}

}  // namespace

std::span<const EmbeddedList> embedded_lists() {
    static const std::array<EmbeddedList, 5> lists = {{
        {"abdc.json", {vantrel_abdc_json_begin, vantrel_abdc_json_end}},
        {"abs.json", {vantrel_abs_json_begin, vantrel_abs_json_end}},
        {"scopus_sources.json", {vantrel_scopus_sources_json_begin, vantrel_scopus_sources_json_end}},
        {"scopus_issn.json", {vantrel_scopus_issn_json_begin, vantrel_scopus_issn_json_end}},
        {"ft50.json", {vantrel_ft50_json_begin, vantrel_ft50_json_end}},
    }};
    return lists;
}

Result<std::vector<AbdcEntry>> parse_abdc_list(std::string_view json) { return parse_copy(json, parse_abdc); }
Result<std::vector<AbsEntry>> parse_abs_list(std::string_view json) { return parse_copy(json, parse_abs); }
Result<std::vector<ScopusSource>> parse_scopus_sources(std::string_view json) {
    return parse_copy(json, parse_scopus);
}
Result<ScopusIssnTable> parse_scopus_issn_table(std::string_view json) {
    return parse_copy(json, parse_scopus_issn);
}
Result<std::vector<std::string>> parse_ft50_titles(std::string_view json) { return parse_copy(json, parse_ft50); }

// Each list is loaded once and never freed: freeing its hundreds of thousands
// of small strings at exit would cost a short `call` more than its own work.
const std::vector<AbdcEntry>& ABDC() {
    static const auto& list = *new auto(loaded_or_stop(parse_abdc(embedded_text("abdc.json")), "abdc.json"));
    return list;
}

const std::vector<AbsEntry>& ABS() {
    static const auto& list = *new auto(loaded_or_stop(parse_abs(embedded_text("abs.json")), "abs.json"));
    return list;
}

const std::vector<ScopusSource>& SCOPUS_SOURCES() {
    static const auto& list =
        *new auto(loaded_or_stop(parse_scopus(embedded_text("scopus_sources.json")), "scopus_sources.json"));
    return list;
}

const ScopusIssnTable& SCOPUS_ISSN() {
    static const auto& table =
        *new auto(loaded_or_stop(parse_scopus_issn(embedded_text("scopus_issn.json")), "scopus_issn.json"));
    return table;
}

const std::vector<std::string>& FT50_TITLES() {
    static const auto& list = *new auto(loaded_or_stop(parse_ft50(embedded_text("ft50.json")), "ft50.json"));
    return list;
}

ReferenceLists bundled_reference_lists() {
    // The first call loads the largest list on a second thread while this one
    // loads the other four.
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        std::thread sources([] { SCOPUS_SOURCES(); });
        ABDC();
        ABS();
        SCOPUS_ISSN();
        FT50_TITLES();
        sources.join();
    });
    return {ABDC(), ABS(), SCOPUS_SOURCES(), SCOPUS_ISSN(), FT50_TITLES()};
}
