/*
 * Small helpers shared by the readers: looking up a value in sorted fields, and deriving a file's
 * extension, kind and display name from its path alone. None of them opens the file.
 */
#include "sources/source_table.h"

#include <algorithm>

#include "core/text.h"

// Binary search, so `fields` must already be sorted by key; on an unsorted vector it can miss a
// key that is there.
const std::string* find_field(const OrderedFields& fields, std::string_view key) {
    auto it = std::lower_bound(fields.begin(), fields.end(), key,
                               [](const auto& entry, std::string_view k) { return entry.first < k; });
    if (it == fields.end() || it->first != key) return nullptr;
    return &it->second;
}

std::string lowercase_extension(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};  // ".bib" alone is a hidden file, not an extension
    std::string ext = name.substr(dot + 1);
    if (!is_valid_utf8(ext)) return {};
    return ascii_lower(ext);
}

SourceKind source_kind(const std::filesystem::path& path) {
    std::string ext = lowercase_extension(path);
    // The extension does not settle these: the text may be a tab-delimited table or tagged
    // records.
    if (ext == "txt" || ext == "tsv") return SourceKind::tab_or_tagged;
    if (ext == "xlsx" || ext == "xlsm" || ext == "xlsb" || ext == "xls" || ext == "ods") return SourceKind::workbook;
    if (ext == "bib" || ext == "bibtex") return SourceKind::bibtex;
    if (ext == "ris") return SourceKind::ris;
    if (ext == "nbib") return SourceKind::medline;
    // Any other extension, or none at all, is treated as comma-delimited.
    return SourceKind::comma_delimited;
}

std::string display_name(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name)) return "export";
    return name;
}
