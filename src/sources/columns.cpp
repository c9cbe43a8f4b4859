/*
 * Decides which column of a table feeds each import field, and describes a file's columns before
 * import. Header cells are compared with alias lists, or with the names in a user's mapping, and
 * the outcome is a FieldMap of optional positions. The same map then yields the detected header
 * texts and the verdict on whether the table is usable. For inspection, each file is opened as a
 * source: tagged files offer the tags of a record as headers, BibTeX files offer none, and tables
 * go through the automatic map.
 */
#include "sources/columns.h"

#include "core/text.h"
#include "sources/record_mapping.h"
#include "sources/source.h"

namespace {

using Aliases = std::vector<std::string_view>;

// Header aliases per import field, lower-case; each list is a set.
const std::array<Aliases, kImportFieldCount>& alias_table() {
    // The lists are found by position, so their order must follow ImportField. They must be
    // lower-case because field_index lower-cases the header cell but not the alias.
    static const std::array<Aliases, kImportFieldCount> table = {
        Aliases{"title", "document title", "article title", "ti"},
        Aliases{"authors", "author full names", "au"},
        Aliases{"year", "publication year", "py"},
        Aliases{"source title", "journal", "source", "so"},
        Aliases{"cited by", "citation count", "citations", "times cited, all databases", "times cited", "tc", "z9"},
        Aliases{"doi", "di"},
        Aliases{"issn", "source issn", "sn"},
        Aliases{"document type", "publication type", "type", "dt"},
        Aliases{"language", "language of original document", "la"},
        Aliases{"abstract", "ab"},
        Aliases{"author keywords", "keywords", "de"},
    };
    return table;
}

// Web of Science tables carry both PT, a one-letter publication type such as
// "J", and DT, the document type ("Article"); PT names the type only in a
// table without any other type column.
std::optional<size_t> recognized_index(const std::vector<std::string>& headers, size_t field) {
    auto index = field_index(headers, alias_table()[field]);
    if (!index && field == static_cast<size_t>(ImportField::document_type)) index = field_index(headers, {"pt"});
    return index;
}

bool has_header(const std::vector<std::string>& headers, std::string_view alias) {
    return field_index(headers, {alias}).has_value();
}

// Only a Web of Science table (TI and SO columns) uses "ID" for Keywords Plus;
// elsewhere an "ID" column numbers the rows.
std::optional<size_t> index_keywords_index(const std::vector<std::string>& headers) {
    if (has_header(headers, "ti") && has_header(headers, "so")) return field_index(headers, {"index keywords", "keywords plus", "id"});
    return field_index(headers, {"index keywords", "keywords plus"});
}

}  // namespace

bool ColumnMapping::all_empty() const {
    for (const auto& name : names) {
        if (!name.empty()) return false;
    }
    return true;
}

// Once by_path holds any entry, every_file is no longer consulted: a path missing from it gets the
// empty mapping, which means automatic recognition. That mapping is static so that the returned
// reference outlives the call.
const ColumnMapping& SourceMappings::for_path(const std::string& path) const {
    static const ColumnMapping automatic;
    if (by_path.empty()) return every_file;
    auto found = by_path.find(path);
    return found == by_path.end() ? automatic : found->second;
}

Json to_json(const DetectedMapping& detected) {
    Json out = Json::object();
    for (size_t i = 0; i < kCoreFieldCount; ++i) out[kMappingKeys[i]] = detected.headers[i];
    out["abstract"] = detected.abstract;
    out["keywords"] = detected.keywords;
    return out;
}

// The leftmost matching header wins, whatever the order of the aliases: with "Times Cited" in
// column 3 and "Cited by" in column 8, citations gets 3. A repeated header likewise gives its
// first position.
std::optional<size_t> field_index(const std::vector<std::string>& headers, const std::vector<std::string_view>& aliases) {
    for (size_t i = 0; i < headers.size(); ++i) {
        std::string cell = ascii_lower(trim(headers[i]));
        for (std::string_view alias : aliases) {
            if (cell == alias) return i;
        }
    }
    return std::nullopt;
}

size_t FieldMap::mapped_field_count() const {
    size_t count = 0;
    for (size_t i = 0; i < kCoreFieldCount; ++i) count += positions[i].has_value();
    return count;
}

FieldMap FieldMap::from_headers(const std::vector<std::string>& headers) {
    FieldMap map;
    for (size_t field = 0; field < kImportFieldCount; ++field) {
        map.positions[field] = recognized_index(headers, field);
    }
    map.index_keywords = index_keywords_index(headers);
    return map;
}

// Places the user's names first, then fills gaps for the four fields beyond the core ones. A core
// field without a name stays unmapped even if a header matches its aliases, and so does a name
// that no header bears. Nothing stops two fields from sharing one column.
FieldMap FieldMap::from_mapping(const std::vector<std::string>& headers, const ColumnMapping& mapping) {
    FieldMap map;
    for (size_t field = 0; field < kImportFieldCount; ++field) {
        // A name taken from a header that still held a byte-order mark names the same column.
        std::string_view wanted = trim(mapping.names[field]);
        // The mark is three bytes long; trimming again removes blanks that stood behind it.
        if (wanted.starts_with("\xEF\xBB\xBF")) wanted = trim(wanted.substr(3));
        if (wanted.empty()) continue;
        for (size_t i = 0; i < headers.size(); ++i) {
            if (ascii_iequals(trim(headers[i]), wanted)) {
                map.positions[field] = i;
                break;
            }
        }
    }
    for (ImportField field :
         {ImportField::document_type, ImportField::language, ImportField::abstract, ImportField::keywords}) {
        const auto index = static_cast<size_t>(field);
        // A key that was named but left empty is a choice to have no such column, so it is not
        // filled in. A name that matched no header is not replaced by a guess either.
        if (!mapping.named[index] && mapping.names[index].empty()) {
            map.positions[index] = recognized_index(headers, index);
        }
    }
    map.index_keywords = index_keywords_index(headers);
    return map;
}

// Gives back the header texts as the file writes them, not the lower-cased form used for matching;
// a field without a column leaves an empty string. The positions must come from these same
// headers, since they index them unchecked.
DetectedMapping FieldMap::detected(const FieldMap& map, const std::vector<std::string>& headers) {
    DetectedMapping out;
    for (size_t i = 0; i < kCoreFieldCount; ++i) {
        if (map.positions[i]) out.headers[i] = headers[*map.positions[i]];
    }
    if (auto at = map[ImportField::abstract]) out.abstract = headers[*at];
    if (auto at = map[ImportField::keywords]) out.keywords = headers[*at];
    return out;
}

// The tests run from the most specific to the least, and the first that fits decides. A table with
// "Cited by", "Source title" and "Article title" is therefore reported as Scopus, although the
// last header alone would give Web of Science. The delimiter matters only when no test fits.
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

bool FieldMap::recognized() const {
    // Tests whether a position is present, not its value, so a title in column 0 counts.
    return (*this)[ImportField::title] && ((*this)[ImportField::authors] || (*this)[ImportField::journal]);
}

FieldMap field_map_for(const std::vector<std::string>& headers, const ColumnMapping& mapping) {
    // Only the names are weighed here: a mapping that names keys but gives no header at all is
    // handled automatically, and its `named` flags have no effect.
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

Result<FileHeaders> headers_of(const std::string& path_text) {
    Source source = TRY(open_source(path_text));
    FileHeaders out;
    out.file_name = source.file_name();
    out.source_format = source.source_format();
    if (source.shape() == Source::Shape::ris || source.shape() == Source::Shape::medline) {
        // The tags are the columns: those of the first complete record, with its values as the sample.
        TRY_VOID(source.for_each_tagged_entry([&](TaggedEntry&& entry) {
            // Passes over a record that is cut off and goes on to the next; if no complete one
            // follows, headers and sample stay empty.
            if (entry.cut_off) return true;
            const auto format = source.shape() == Source::Shape::ris ? CitationFormat::ris : CitationFormat::medline;
            // Must run before the loop below, which moves the values out of the entry.
            out.detected = citation_tags(format, entry.tags);
            for (auto& [tag, value] : entry.tags) {
                // Headers and sample grow together, so equal positions belong to each other; a tag
                // that occurs twice is listed twice.
                out.headers.push_back(tag);
                out.sample.push_back(std::move(value));
            }
            return false;
        }));
    }
    if (source.shape() != Source::Shape::table) {
        out.recognized = true;  // tagged and BibTeX files name their fields themselves
        return out;
    }
    out.headers = source.headers();
    SourceRow first;
    // A damaged first row only leaves the sample out; the import reports it.
    if (auto read = source.next_row(first); read && *read) out.sample = std::move(first.cells);
    FieldMap map = FieldMap::from_headers(out.headers);
    out.detected = FieldMap::detected(map, out.headers);
    out.recognized = map.recognized();
    return out;
}

}  // namespace

// Results stand in the order of the paths. The first file that fails ends the call with its
// failure, and what was gathered before it is dropped.
Result<std::vector<FileHeaders>> inspect_headers(const std::vector<std::string>& paths) {
    std::vector<FileHeaders> out;
    out.reserve(paths.size());
    for (const auto& path : paths) out.push_back(TRY(headers_of(path)));
    return out;
}
