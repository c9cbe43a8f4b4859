#pragma once
/// CSV as the program writes it: comma-separated, a field enclosed in double
/// quotes only when it holds a comma, a double quote, a carriage return or a
/// line feed, a double quote inside a quoted field written twice, every record
/// (the header too) ended by one line feed, UTF-8 without a byte-order mark.
/// The text is appended to a caller's buffer, which the caller hands to an
/// AtomicFile when it grows large.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

/// Appends one field, quoted when it must be; no separator.
void append_csv_field(std::string& out, std::string_view field);

/// Appends the fields separated by commas and ends the record with a line feed.
void append_csv_record(std::string& out, std::span<const std::string_view> fields);
void append_csv_record(std::string& out, std::initializer_list<std::string_view> fields);
