#include "host/arguments.h"

#include <limits>

namespace {

bool fits_unsigned(const Json& value, uint64_t max) {
    if (value.is_number_unsigned()) return value.get<uint64_t>() <= max;
    if (value.is_number_integer()) {
        int64_t v = value.get<int64_t>();
        return v >= 0 && static_cast<uint64_t>(v) <= max;
    }
    return false;
}

uint64_t as_unsigned(const Json& value) {
    return value.is_number_unsigned() ? value.get<uint64_t>() : static_cast<uint64_t>(value.get<int64_t>());
}

}  // namespace

void Arguments::reject(std::string_view key, std::string_view why) {
    error_ = "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + std::string(why);
}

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

uint8_t Arguments::level(std::string_view key) {
    const Json* v = find(key, false);
    if (!v) return 0;
    if (!fits_unsigned(*v, 255)) { reject(key, "expected an integer from 0 to 255"); return 0; }
    return static_cast<uint8_t>(as_unsigned(*v));
}

uint32_t Arguments::u32(std::string_view key) {
    const Json* v = find(key, false);
    if (!v) return 0;
    if (!fits_unsigned(*v, std::numeric_limits<uint32_t>::max())) {
        reject(key, "expected an integer from 0 to 4294967295");
        return 0;
    }
    return static_cast<uint32_t>(as_unsigned(*v));
}

uint64_t Arguments::count(std::string_view key) {
    const Json* v = find(key, false);
    if (!v) return 0;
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

std::optional<bool> Arguments::optional_boolean(std::string_view key) {
    const Json* v = find(key, true);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) { reject(key, "expected a boolean"); return std::nullopt; }
    return v->get<bool>();
}

std::vector<FileFilter> Arguments::file_filters(std::string_view key) {
    const Json* v = find(key, true);
    if (!v) return {};
    const char* shape = "expected a list of {name, extensions}";
    if (!v->is_array()) { reject(key, shape); return {}; }
    std::vector<FileFilter> filters;
    for (const Json& item : *v) {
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

ColumnMapping Arguments::mapping(std::string_view key) {
    ColumnMapping mapping;
    const Json* v = find(key, true);
    if (!v) return mapping;
    if (!v->is_object()) { reject(key, "expected a column mapping object"); return mapping; }
    for (size_t field = 0; field < kImportFieldCount; ++field) {
        auto it = v->find(kMappingKeys[field]);
        if (it == v->end()) continue;
        if (!it->is_string()) {
            reject(key, "expected text for `" + std::string(kMappingKeys[field]) + "`");
            return mapping;
        }
        mapping.names[field] = it->get<std::string>();
    }
    return mapping;
}
