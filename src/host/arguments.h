#pragma once
// Typed getters over one call's JSON argument object. Arguments are read in the
// order the command lists them; the first missing or mistyped one stops the
// decoding, later getters do nothing, and `run` then answers the decoding
// error without running the command.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/screening/rule.h"
#include "core/json.h"
#include "core/result.h"
#include "sources/columns.h"

struct Reply {
    enum class Kind { ok, failure, bad_arguments, unknown_command };
    Kind kind = Kind::ok;
    Json value;           // the result when ok
    std::string message;  // the sentence otherwise
};

template <class T>
Json result_json(const T& value) {
    if constexpr (std::is_same_v<T, Json>) {
        return value;
    } else if constexpr (requires { to_json(value); }) {
        return to_json(value);
    } else if constexpr (requires { value.begin(); value.end(); } && !std::is_convertible_v<T, std::string_view>) {
        Json array = Json::array();
        for (const auto& item : value) array.push_back(result_json(item));
        return array;
    } else {
        return Json(value);
    }
}

// One name filter of a file dialog.
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot; "*" matches every file
};

class Arguments {
public:
    Arguments(const Json& object, std::string_view command) : object_(object), command_(command) {}

    std::string text(std::string_view key);
    std::optional<std::string> optional_text(std::string_view key);
    std::vector<std::string> text_list(std::string_view key);
    std::string byte_list(std::string_view key);
    uint8_t level(std::string_view key);
    uint32_t u32(std::string_view key);
    uint64_t count(std::string_view key);
    bool boolean(std::string_view key);
    std::optional<bool> optional_boolean(std::string_view key);
    // A non-negative integer, or nothing when absent or null.
    std::optional<uint64_t> optional_count(std::string_view key);
    // A finite number, or nothing when absent or null.
    std::optional<double> optional_number(std::string_view key);
    // A list of {name, extensions}; absent or null gives no filters.
    std::vector<FileFilter> file_filters(std::string_view key);
    // One mapping for every file, or an object of mappings keyed by file path.
    SourceMappings mapping(std::string_view key);
    QualityRule rule(std::string_view key);

    // The decoding error, once an argument was missing or mistyped.
    const std::optional<std::string>& error() const { return error_; }

    // Runs the command when every argument decoded, and turns its Result into a Reply.
    template <class F>
    Reply run(F&& command) {
        if (error_) return Reply{Reply::Kind::bad_arguments, nullptr, *error_};
        auto result = command();
        if (!result) return Reply{Reply::Kind::failure, nullptr, result.error().sentence};
        if constexpr (std::is_void_v<typename decltype(result)::value_type>) {
            return Reply{Reply::Kind::ok, nullptr, {}};
        } else {
            return Reply{Reply::Kind::ok, result_json(*result), {}};
        }
    }

private:
    // The value under `key`, or nothing (and the error recorded) when decoding already failed or it is missing.
    const Json* find(std::string_view key, bool optional);
    void reject(std::string_view key, std::string_view why);
    // The parts of a rule object; each records the error and returns nothing on bad input.
    std::optional<std::string> rule_text(std::string_view key, const Json& criterion, std::string_view name,
                                         std::string_view field);
    bool rule_texts(std::string_view key, const Json& rule, std::string_view field, std::vector<std::string>& out);
    ColumnMapping column_mapping(std::string_view key, const Json& object);

    const Json& object_;
    std::string command_;
    std::optional<std::string> error_;
};
