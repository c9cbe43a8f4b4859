/*
 * Guards the JSON parser with a linear scan of nesting depth that runs before any value is built.
 */
#include "core/json.h"

#include "core/json_depth.h"

bool nested_too_deeply(std::string_view text) {
    size_t depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            // Skips the escaped character, so the quote in \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kJsonDepthLimit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A stray closing bracket at depth zero is ignored, which keeps the unsigned count
            // from wrapping; the parser rejects such text later.
            --depth;
        }
    }
    return false;
}

std::optional<Json> parse_json(std::string_view text) {
    if (nested_too_deeply(text)) return std::nullopt;
    Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::string dump_json(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}
