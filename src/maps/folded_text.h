#pragma once
// Text as maps compare it: one spelling per term whatever its case, accents
// or spacing.
#include <string>
#include <string_view>

/// Lower-cased, accents taken off (é → e, ø → o, ß → ss), white space runs
/// made one space, trimmed. ASCII text takes a fast path.
std::string folded_text(std::string_view text);

/// The surname of a name as written: "Smith" of "Smith, John A.", "Smith J.A." and "John Smith".
std::string_view author_surname(std::string_view name);
