#pragma once
// How deeply arrays and objects may nest in JSON the program reads. Copying,
// writing out and comparing a value recurse once per level, so a value nested
// far deeper would exhaust the stack; nothing the program reads or writes
// comes near this. parse_json refuses deeper text.
#include <cstddef>
#include <string_view>

inline constexpr size_t kJsonDepthLimit = 256;

// The answer to a call whose JSON nests deeper than that.
inline constexpr std::string_view kTooDeepSentence = "The request nests its values too deeply to be read.";

// Whether `text` opens more than kJsonDepthLimit arrays and objects inside one
// another (brackets inside strings do not count).
bool nested_too_deeply(std::string_view text);
