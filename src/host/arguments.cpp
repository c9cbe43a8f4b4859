/*
 * Reads typed values out of the JSON object that holds a command's arguments. The readers that
 * take a key fetch its value through find, check its type and range, and convert it; a mismatch
 * goes to reject, which stores a message in error_. Once error_ is set, find yields nothing, so
 * later readers fall back to empty or zero values. A caller can therefore read several arguments
 * in a row, but the values mean something only if error_ is still unset afterwards.
 */
#include "host/arguments.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// The unsigned case comes first because is_number_integer is also true for unsigned values. In the
// signed case the sign is tested before the cast, since -1 would otherwise become the largest
// 64-bit value and pass for a wide limit. Floating-point numbers are refused, even 5.0.
bool fits_unsigned(const Json& value, uint64_t max) {
    if (value.is_number_unsigned()) return value.get<uint64_t>() <= max;
    if (value.is_number_integer()) {
        int64_t v = value.get<int64_t>();
        return v >= 0 && static_cast<uint64_t>(v) <= max;
    }
    return false;
}

// Call this only after fits_unsigned has accepted the value: a negative number would wrap around
// here.
uint64_t as_unsigned(const Json& value) {
    return value.is_number_unsigned() ? value.get<uint64_t>() : static_cast<uint64_t>(value.get<int64_t>());
}

// Both storage forms are compared at their full 64-bit width before narrowing, so 2147483648 gives
// nothing instead of wrapping to a negative number. Fractions and other types give nothing too.
std::optional<int32_t> as_int32(const Json& value) {
    if (value.is_number_unsigned()) {
        uint64_t v = value.get<uint64_t>();
        if (std::in_range<int32_t>(v)) return static_cast<int32_t>(v);
    } else if (value.is_number_integer()) {
        int64_t v = value.get<int64_t>();
        if (std::in_range<int32_t>(v)) return static_cast<int32_t>(v);
    }
    return std::nullopt;
}

}  // namespace

// Replaces any message already stored and does not stop the caller, so code that goes on checking
// after a rejection must test error_ first or it loses the earlier message.
void Arguments::reject(std::string_view key, std::string_view why) {
    error_ = "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + std::string(why);
}

// A null result means an earlier or new error, or, for an optional key, a value that is absent or
// null. A required key holding null is still returned, and the reader's own type check then
// rejects it. The pointer refers into object_ and is not a copy.
const Json* Arguments::find(std::string_view key, bool optional) {
    if (error_) return nullptr;
    if (!object_.is_object()) {
        reject(key, "the arguments must be a JSON object");
        return nullptr;
    }
    auto it = object_.find(key);
    if (it == object_.end() || (optional && it->is_null())) {
        if (!optional) reject(key, "missing required key " + std::string(key));
        return nullptr;
    }
    return &*it;
}

// An empty text is returned both for a genuine "" and after a rejection; only error_ tells them
// apart.
std::string Arguments::text(std::string_view key) {
    const Json* v = find(key, false);
    if (!v) return {};
    if (!v->is_string()) { reject(key, "expected a string"); return {}; }
    return v->get<std::string>();
}

std::optional<std::string> Arguments::optional_text(std::string_view key) {
    const Json* v = find(key, true);
    if (!v) return std::nullopt;
    if (!v->is_string()) { reject(key, "expected a string or null"); return std::nullopt; }
    return v->get<std::string>();
}

// One item of the wrong type discards the whole list, so no caller gets a part of it. An empty
// array is accepted.
std::vector<std::string> Arguments::text_list(std::string_view key) {
    const Json* v = find(key, false);
    if (!v) return {};
    std::vector<std::string> out;
    if (!v->is_array()) { reject(key, "expected an array of strings"); return {}; }
    out.reserve(v->size());
    for (const auto& item : *v) {
        if (!item.is_string()) { reject(key, "expected an array of strings"); return {}; }
        out.push_back(item.get<std::string>());
    }
    return out;
}

// Packs the numbers into a string used as a byte buffer: [72, 105] gives "Hi". A 0 is kept as a
// byte, so the result has to be read by its size and not as a C string.
std::string Arguments::byte_list(std::string_view key) {
    const Json* v = find(key, false);
    if (!v) return {};
    if (!v->is_array()) { reject(key, "expected an array of integers from 0 to 255"); return {}; }
    std::string out;
    out.reserve(v->size());
    for (const auto& item : *v) {
        if (!fits_unsigned(item, 255)) { reject(key, "expected an array of integers from 0 to 255"); return {}; }
        out += static_cast<char>(as_unsigned(item));
    }
    return out;
}

// Only the range of the return type is enforced here; whether the number is a meaningful level is
// not checked.
uint8_t Arguments::level(std::string_view key) {
    const Json* v = find(key, false);
    if (!v) return 0;
    if (!fits_unsigned(*v, 255)) { reject(key, "expected an integer from 0 to 255"); return 0; }
    return static_cast<uint8_t>(as_unsigned(*v));
}

uint32_t Arguments::u32(std::string_view key) {
    const Json* v = find(key, false);
    if (!v) return 0;
    // Checking before the cast matters: 4294967296 would otherwise be cut down to 0.
    if (!fits_unsigned(*v, std::numeric_limits<uint32_t>::max())) {
        reject(key, "expected an integer from 0 to 4294967295");
        return 0;
    }
    return static_cast<uint32_t>(as_unsigned(*v));
}

uint64_t Arguments::count(std::string_view key) {
    const Json* v = find(key, false);
    if (!v) return 0;
    // The limit is the whole 64-bit range, so this check only turns away negative numbers and
    // values that are not integers.
    if (!fits_unsigned(*v, std::numeric_limits<uint64_t>::max())) {
        reject(key, "expected a non-negative integer");
        return 0;
    }
    return as_unsigned(*v);
}

bool Arguments::boolean(std::string_view key) {
    const Json* v = find(key, false);
    if (!v) return false;
    if (!v->is_boolean()) { reject(key, "expected true or false"); return false; }
    return v->get<bool>();
}

// Keeps three states apart: true, false, and not given. Numbers such as 0 and 1 are not taken as
// booleans.
std::optional<bool> Arguments::optional_boolean(std::string_view key) {
    const Json* v = find(key, true);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) { reject(key, "expected a boolean"); return std::nullopt; }
    return v->get<bool>();
}

std::optional<uint64_t> Arguments::optional_count(std::string_view key) {
    const Json* v = find(key, true);
    if (!v) return std::nullopt;
    if (!fits_unsigned(*v, std::numeric_limits<uint64_t>::max())) {
        reject(key, "expected a non-negative integer or null");
        return std::nullopt;
    }
    return as_unsigned(*v);
}

std::optional<double> Arguments::optional_number(std::string_view key) {
    const Json* v = find(key, true);
    if (!v) return std::nullopt;
    // Integers are accepted as well and converted to double. The finite check keeps NaN and
    // infinities out of later arithmetic.
    if (!v->is_number() || !std::isfinite(v->get<double>())) {
        reject(key, "expected a number or null");
        return std::nullopt;
    }
    return v->get<double>();
}

// An absent key, null and an empty array all give an empty list. One malformed entry rejects the
// whole list, while extra keys in an entry are ignored.
std::vector<FileFilter> Arguments::file_filters(std::string_view key) {
    const Json* v = find(key, true);
    if (!v) return {};
    const char* shape = "expected a list of {name, extensions}";
    if (!v->is_array()) { reject(key, shape); return {}; }
    std::vector<FileFilter> filters;
    for (const Json& item : *v) {
        // The contains tests must come before the indexing, because operator[] on a constant Json
        // object requires the key to exist.
        if (!item.is_object() || !item.contains("name") || !item["name"].is_string() || !item.contains("extensions") ||
            !item["extensions"].is_array()) {
            reject(key, shape);
            return {};
        }
        FileFilter filter{item["name"].get<std::string>(), {}};
        for (const Json& extension : item["extensions"]) {
            if (!extension.is_string()) { reject(key, "extensions must be texts"); return {}; }
            filter.extensions.push_back(extension.get<std::string>());
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

ColumnMapping Arguments::column_mapping(std::string_view key, const Json& object) {
    ColumnMapping mapping;
    // The same index selects the key in kMappingKeys and the slots in names and named, so the
    // three must keep one order. Keys outside that table are ignored.
    for (size_t field = 0; field < kImportFieldCount; ++field) {
        auto it = object.find(kMappingKeys[field]);
        if (it == object.end()) continue;
        if (!it->is_string()) {
            reject(key, "expected text for `" + std::string(kMappingKeys[field]) + "`");
            return mapping;
        }
        mapping.names[field] = it->get<std::string>();
        // The flag tells a field given as "" from a field that was left out, since names alone may
        // look the same for both.
        mapping.named[field] = true;
    }
    return mapping;
}

// A required text field of one criterion object.
std::optional<std::string> Arguments::rule_text(std::string_view key, const Json& criterion, std::string_view name,
                                                std::string_view field) {
    auto it = criterion.find(field);
    if (it == criterion.end()) {
        reject(key, "missing `" + std::string(field) + "` in `" + std::string(name) + "`");
        return std::nullopt;
    }
    // A null value lands here and not in the missing case, because the key is present.
    if (!it->is_string()) {
        reject(key, "expected text for `" + std::string(name) + "." + std::string(field) + "`");
        return std::nullopt;
    }
    return it->get<std::string>();
}

// A list of texts that may be left out but, when given, must be an array of strings.
bool Arguments::rule_texts(std::string_view key, const Json& rule, std::string_view field, std::vector<std::string>& out) {
    auto it = rule.find(field);
    if (it == rule.end()) return true;
    // The array test cannot be dropped: iterating a lone string visits that string itself, and
    // iterating null visits nothing, so both would pass all_of.
    bool all_text = it->is_array() && std::ranges::all_of(*it, [](const Json& item) { return item.is_string(); });
    if (!all_text) {
        reject(key, "expected an array of strings for `" + std::string(field) + "`");
        return false;
    }
    // Copying starts only after the whole list has passed, so a rejected list adds nothing to out.
    for (const auto& item : *it) out.push_back(item.get<std::string>());
    return true;
}

// Every key of a rule may be left out and unknown keys are ignored; the
// criteria and the year bounds may also be null, the other keys may not.
QualityRule Arguments::rule(std::string_view key) {
    QualityRule rule;
    const Json* v = find(key, false);
    if (!v) return rule;
    if (!v->is_object()) { reject(key, "expected a quality rule object"); return rule; }

    // A criterion: absent or null means none; otherwise an object with its required texts.
    auto criterion = [&](std::string_view name) -> const Json* {
        // Null is returned both for no criterion and for a rejected one, which is why the code
        // below consults error_ between criteria.
        auto it = v->find(name);
        if (it == v->end() || it->is_null()) return nullptr;
        if (it->is_object()) return &*it;
        reject(key, "expected an object or null for `" + std::string(name) + "`");
        return nullptr;
    };
    const Json* abdc = criterion("abdc");
    if (abdc) {
        auto edition = rule_text(key, *abdc, "abdc", "edition");
        // The grade is read only once the edition was found, so a missing edition keeps its own
        // message. The criterion is set only when both texts are there.
        auto min_grade = edition ? rule_text(key, *abdc, "abdc", "minGrade") : std::nullopt;
        if (min_grade) rule.abdc = AbdcCriterion{std::move(*edition), std::move(*min_grade)};
    }
    // Skipping the later criteria after an error preserves the first message: if abdc lacks its
    // edition and abs is the number 5, the report is about the edition.
    const Json* abs = error_ ? nullptr : criterion("abs");
    if (abs) {
        if (auto min_grade = rule_text(key, *abs, "abs", "minGrade")) rule.abs = AbsCriterion{std::move(*min_grade)};
    }
    const Json* scopus = error_ ? nullptr : criterion("scopus");
    if (scopus) {
        if (auto min_quartile = rule_text(key, *scopus, "scopus", "minQuartile")) {
            rule.scopus = ScopusCriterion{std::move(*min_quartile)};
        }
    }
    if (error_) return rule;
    if (auto it = v->find("ft50"); it != v->end()) {
        if (!it->is_boolean()) { reject(key, "expected true or false for `ft50`"); return rule; }
        rule.ft50 = it->get<bool>();
    }
    // Each pair ties a key to the field it fills, so both bounds share the same checks and the
    // message can name the key. 2020 is stored; 2020.5 and "2020" are rejected.
    for (auto [name, bound] : {std::pair{"yearFrom", &rule.year_from}, std::pair{"yearTo", &rule.year_to}}) {
        auto it = v->find(name);
        if (it == v->end() || it->is_null()) continue;
        std::optional<int32_t> year = as_int32(*it);
        if (!year) {
            reject(key, "expected a 32-bit integer or null for `" + std::string(name) + "`");
            return rule;
        }
        *bound = year;
    }
    if (!rule_texts(key, *v, "documentTypes", rule.document_types)) return rule;
    // The result can be ignored because nothing is checked after it; a failure is already in
    // error_.
    rule_texts(key, *v, "languages", rule.languages);
    return rule;
}

// A mapping's values are texts; a mapping per file has objects as its values.
SourceMappings Arguments::mapping(std::string_view key) {
    const Json* v = find(key, true);
    if (!v) return {};
    if (!v->is_object()) { reject(key, "expected a column mapping object"); return {}; }
    // An empty object would satisfy all_of, so it is excluded and read as a single mapping that
    // names no field. If even one value is not an object, the whole is read as a single mapping.
    const bool per_file = !v->empty() && std::all_of(v->begin(), v->end(), [](const Json& value) { return value.is_object(); });
    if (!per_file) return SourceMappings(column_mapping(key, *v));
    SourceMappings mappings;
    // The loop continues past a rejected entry and stores what was read of it, so failure shows in
    // error_ and not in the returned mappings.
    for (const auto& [path, object] : v->items()) mappings.by_path.emplace(path, column_mapping(key, object));
    return mappings;
}
