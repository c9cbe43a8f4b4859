/*
 * Works out which column of an import file holds which field, either from known header names or
 * from names the user has chosen, and previews files before they are imported. A FieldMap holds
 * one optional position per field and is built from the header row alone. inspect_headers picks a
 * reader by the kind of file, takes the headers and one sample row, and reports the detected
 * columns. BibTeX and tagged files skip the column matching.
 */
#include "commands/import/columns.h"

#include "commands/import/readers/delimited.h"
#include "commands/import/readers/tagged.h"
#include "commands/import/readers/workbook.h"
#include "core/text.h"

namespace {

using Aliases = std::vector<std::string_view>;

// Header aliases per import field, lower-case; each list is a set.
const std::array<Aliases, kImportFieldCount>& alias_table() {
    // The lists stand in the order of the ImportField values, because a field's number is used as
    // the index here. A new field needs its list at the matching place.
    static const std::array<Aliases, kImportFieldCount> table = {
        Aliases{"title", "document title", "article title", "ti"},
        Aliases{"authors", "author full names", "au"},
        Aliases{"year", "publication year", "py"},
        Aliases{"source title", "journal", "source", "so"},
        Aliases{"cited by", "citation count", "citations", "times cited, all databases", "times cited", "tc", "z9"},
        Aliases{"doi", "di"},
        Aliases{"issn", "source issn", "sn"},
        Aliases{"document type", "publication type", "type", "dt", "pt"},
        Aliases{"language", "language of original document", "la"},
    };
    return table;
}

bool has_header(const std::vector<std::string>& headers, std::string_view alias) {
    return field_index(headers, {alias}).has_value();
}

}  // namespace

bool ColumnMapping::all_empty() const {
    for (const auto& name : names) {
        if (!name.empty()) return false;
    }
    return true;
}

// Without any per-file entries, one mapping serves all files. Once there is at least one, a path
// not listed gets the empty mapping, which means detection from the headers, and not every_file.
// The empty mapping is static because a reference to it is returned.
const ColumnMapping& SourceMappings::for_path(const std::string& path) const {
    static const ColumnMapping automatic;
    if (by_path.empty()) return every_file;
    auto found = by_path.find(path);
    return found == by_path.end() ? automatic : found->second;
}

Json to_json(const DetectedMapping& detected) {
    Json out = Json::object();
    for (size_t i = 0; i < kCoreFieldCount; ++i) out[kMappingKeys[i]] = detected.headers[i];
    return out;
}

// The order of the headers decides, not that of the aliases: with "Source" in column 0 and "Source
// Title" in column 3, the journal is column 0, although "source title" comes first in its list.
// Only the header is lower-cased, so an alias with capitals would not match.
std::optional<size_t> field_index(const std::vector<std::string>& headers, const std::vector<std::string_view>& aliases) {
    for (size_t i = 0; i < headers.size(); ++i) {
        std::string cell = ascii_lower(trim(headers[i]));
        for (std::string_view alias : aliases) {
            if (cell == alias) return i;
        }
    }
    return std::nullopt;
}

// Counts core fields only; a column found for one of the other fields does not add to it.
size_t FieldMap::mapped_field_count() const {
    size_t count = 0;
    for (size_t i = 0; i < kCoreFieldCount; ++i) count += positions[i].has_value();
    return count;
}

FieldMap FieldMap::from_headers(const std::vector<std::string>& headers) {
    FieldMap map;
    for (size_t field = 0; field < kImportFieldCount; ++field) {
        map.positions[field] = field_index(headers, alias_table()[field]);
    }
    return map;
}

// A chosen name is compared without regard to case or surrounding blanks, and the first of several
// equal headers wins. A name that matches no header leaves its field without a column.
FieldMap FieldMap::from_mapping(const std::vector<std::string>& headers, const ColumnMapping& mapping) {
    FieldMap map;
    for (size_t field = 0; field < kImportFieldCount; ++field) {
        std::string_view wanted = trim(mapping.names[field]);
        if (wanted.empty()) continue;
        for (size_t i = 0; i < headers.size(); ++i) {
            if (ascii_iequals(trim(headers[i]), wanted)) {
                map.positions[field] = i;
                break;
            }
        }
    }
    // These two fields fall back on detection when the mapping neither names a column nor marks
    // the field as named. The other fields stay unmapped when left empty.
    for (ImportField field : {ImportField::document_type, ImportField::language}) {
        const auto index = static_cast<size_t>(field);
        if (!mapping.named[index] && mapping.names[index].empty()) {
            map.positions[index] = field_index(headers, alias_table()[index]);
        }
    }
    return map;
}

// `headers` must be the row the map was built from, since the positions index into it. The text is
// returned as it stands in the file, not trimmed or lower-cased.
DetectedMapping FieldMap::detected(const FieldMap& map, const std::vector<std::string>& headers) {
    DetectedMapping out;
    for (size_t i = 0; i < kCoreFieldCount; ++i) {
        if (map.positions[i]) out.headers[i] = headers[*map.positions[i]];
    }
    return out;
}

// The first test that fits wins. Headers with "Article Title", "Cited by" and "Source Title" give
// "Scopus CSV", because that test comes before the one for "article title". The delimiter matters
// only when no test fits.
std::string FieldMap::detect_format(const std::vector<std::string>& headers, bool tab_delimited) {
    if (has_header(headers, "ti") && has_header(headers, "so")) return "Web of Science TXT";
    if (has_header(headers, "cited by") && (has_header(headers, "source title") || has_header(headers, "source"))) {
        return "Scopus CSV";
    }
    if (has_header(headers, "times cited, all databases") || has_header(headers, "times cited") ||
        has_header(headers, "article title")) {
        return "Web of Science CSV";
    }
    return tab_delimited ? "Tab-delimited text" : "CSV";
}

// A title alone is not enough: title and journal pass, title and year do not.
bool FieldMap::recognized() const {
    return (*this)[ImportField::title] && ((*this)[ImportField::authors] || (*this)[ImportField::journal]);
}

FieldMap field_map_for(const std::vector<std::string>& headers, const ColumnMapping& mapping) {
    return mapping.all_empty() ? FieldMap::from_headers(headers) : FieldMap::from_mapping(headers, mapping);
}

Failure unrecognized_columns(const std::string& file) {
    return Failure{file +
                   ": Vantrel could not tell which columns hold the title, authors or journal. Use \u201CMatch "
                   "columns\u201D to point them out \u2014 any spreadsheet can be imported once its columns are named."};
}

Json to_json(const FileHeaders& h) {
    Json out = Json::object();
    out["fileName"] = h.file_name;
    out["sourceFormat"] = h.source_format;
    out["headers"] = h.headers;
    out["sample"] = h.sample;
    out["detected"] = to_json(h.detected);
    out["recognized"] = h.recognized;
    return out;
}

namespace {

Result<FileHeaders> delimited_headers(const std::filesystem::path& path, char delimiter) {
    const std::string file = display_name(path);
    auto reader = DelimitedReader::open(path, delimiter);
    if (!reader) return fail(file + " could not be read.");
    FileHeaders out;
    if (reader->next(out.headers) != DelimitedReader::Next::record) {
        return fail(file + ": the header row is missing or damaged.");
    }
    std::vector<std::string> sample;
    // A file with nothing but a header row is accepted and leaves the sample empty, as does a
    // first row that cannot be read.
    if (reader->next(sample) == DelimitedReader::Next::record) out.sample = std::move(sample);
    out.source_format = FieldMap::detect_format(out.headers, delimiter == '\t');
    return out;
}

Result<FileHeaders> headers_of(const std::string& path_text) {
    const std::filesystem::path path(path_text);
    const SourceKind kind = source_kind(path);
    FileHeaders out;
    if (kind == SourceKind::bibtex) {
        out.file_name = display_name(path);
        out.source_format = "BibTeX";
        out.recognized = true;
        return out;
    }
    // The content is examined only for this kind of file; if it is not tagged, it is read further
    // down as tab-delimited.
    if (kind == SourceKind::tab_or_tagged && TRY(looks_tagged(path))) {
        out.file_name = display_name(path);
        out.source_format = "Web of Science plain text";
        out.recognized = true;
        return out;
    }
    if (kind == SourceKind::workbook) {
        SourceTable table = TRY(read_workbook(path));
        out.headers = std::move(table.headers);
        if (!table.rows.empty()) out.sample = std::move(table.rows.front().cells);
        out.source_format = "Excel workbook";
    } else {
        // This replaces the whole of `out`, which is why the file name is set after it.
        out = TRY(delimited_headers(path, kind == SourceKind::tab_or_tagged ? '\t' : ','));
    }
    out.file_name = display_name(path);
    FieldMap map = FieldMap::from_headers(out.headers);
    out.detected = FieldMap::detected(map, out.headers);
    out.recognized = map.recognized();
    return out;
}

}  // namespace

// The results follow the order of the paths. The first file that fails ends the call with its
// error, and the files inspected before it are not reported.
Result<std::vector<FileHeaders>> inspect_headers(const std::vector<std::string>& paths) {
    std::vector<FileHeaders> out;
    out.reserve(paths.size());
    for (const auto& path : paths) out.push_back(TRY(headers_of(path)));
    return out;
}
