#pragma once
// Results keep their key order, so the core writes ordered_json everywhere.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

using Json = nlohmann::ordered_json;

// Parses JSON text without throwing; nothing on malformed input.
std::optional<Json> parse_json(std::string_view text);

// Compact JSON text; invalid UTF-8 in strings is replaced rather than thrown on.
std::string dump_json(const Json& value);

// The value, or null where there is none.
template <class T>
Json optional_json(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}
