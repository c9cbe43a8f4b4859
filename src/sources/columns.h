#pragma once
// Which column holds which import field: automatically from header aliases, or
// from the user's "Match columns" mapping.
#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"

enum class ImportField : size_t {
    title, authors, year, journal, citations, doi, issn, document_type, language, abstract, keywords
};

inline constexpr size_t kImportFieldCount = 11;
inline constexpr size_t kCoreFieldCount = 7;

// The argument keys of a ColumnMapping, in field order.
inline constexpr std::array<const char*, kImportFieldCount> kMappingKeys = {
    "title", "authors", "year", "journal", "citations", "doi", "issn", "documentType", "language", "abstract", "keywords"};

// The user's header names, one per field; empty means not mapped.
struct ColumnMapping {
    std::array<std::string, kImportFieldCount> names;
    // Which keys the caller named at all. Document type, language, abstract and
    // keywords that are neither named nor given a header come from automatic
    // recognition, so a mapping of the seven core fields keeps them.
    std::array<bool, kImportFieldCount> named{};
    bool all_empty() const;
};

// The columns the user pointed out for a call: one mapping for every file, or
// one per file path, where a file without its own mapping is recognised
// automatically.
struct SourceMappings {
    SourceMappings(ColumnMapping every_file = {}) : every_file(std::move(every_file)) {}
    ColumnMapping every_file;
    std::map<std::string, ColumnMapping> by_path;

    const ColumnMapping& for_path(const std::string& path) const;
};

// Header texts of the seven core fields at their positions, and of the
// abstract and keywords columns a table may hold.
struct DetectedMapping {
    std::array<std::string, kCoreFieldCount> headers;
    std::string abstract;
    std::string keywords;
};
Json to_json(const DetectedMapping& detected);

// Position of the first header cell that matches any alias (trimmed, A-Z lower-cased).
std::optional<size_t> field_index(const std::vector<std::string>& headers, const std::vector<std::string_view>& aliases);

struct FieldMap {
    std::array<std::optional<size_t>, kImportFieldCount> positions;
    // Keywords a database assigned (Scopus "Index Keywords", Web of Science
    // Keywords Plus): always recognised automatically, never pointed out.
    std::optional<size_t> index_keywords;

    std::optional<size_t> operator[](ImportField field) const { return positions[static_cast<size_t>(field)]; }
    size_t mapped_field_count() const;  // core fields with a position

    static FieldMap from_headers(const std::vector<std::string>& headers);
    static FieldMap from_mapping(const std::vector<std::string>& headers, const ColumnMapping& mapping);
    static DetectedMapping detected(const FieldMap& map, const std::vector<std::string>& headers);
    static std::string detect_format(const std::vector<std::string>& headers, bool tab_delimited);

    // Title, and authors or journal.
    bool recognized() const;
};

// The map a table gets: automatic when the mapping is all empty, else the user's.
FieldMap field_map_for(const std::vector<std::string>& headers, const ColumnMapping& mapping);

// The recognition failure for a file.
Failure unrecognized_columns(const std::string& file);

struct FileHeaders {
    std::string file_name;
    std::string source_format;
    std::vector<std::string> headers;
    std::vector<std::string> sample;
    DetectedMapping detected;
    bool recognized = false;
};
Json to_json(const FileHeaders& headers);

Result<std::vector<FileHeaders>> inspect_headers(const std::vector<std::string>& paths);
