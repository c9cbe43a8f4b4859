/*
 * Helpers shared by the readers: keyed lookup in sorted fields, choosing a reader kind from the
 * file name, a name fit for messages, and loading a file into memory. They keep no state between
 * calls.
 */
#include "commands/import/readers/source_table.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/text.h"

// Binary search, so fields must be sorted by key in byte order; on unsorted fields a present key
// can be missed. The pointer refers into fields and lasts only as long as that entry stays in
// place.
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
    // Only the part after the last dot counts: "a.tar.bib" gives "bib", and "a." gives an empty
    // string.
    std::string ext = name.substr(dot + 1);
    if (!is_valid_utf8(ext)) return {};
    return ascii_lower(ext);
}

SourceKind source_kind(const std::filesystem::path& path) {
    std::string ext = lowercase_extension(path);
    if (ext == "txt" || ext == "tsv") return SourceKind::tab_or_tagged;
    if (ext == "xlsx" || ext == "xlsm" || ext == "xlsb" || ext == "xls" || ext == "ods") return SourceKind::workbook;
    if (ext == "bib" || ext == "bibtex") return SourceKind::bibtex;
    // Any other extension, or none, is read as comma-delimited text.
    return SourceKind::comma_delimited;
}

std::string display_name(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    // A path ending in a slash has an empty file name, so the fallback word keeps messages
    // readable.
    if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name)) return "export";
    return name;
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // The size is only a hint: the loop reads until end of file whatever it says.
    std::string out;
    size_t have = 0;
    // The extra byte lets a file of the reported size finish without growing: 100 bytes get room
    // for 101, and the second read finds the end in the spare byte.
    size_t capacity = static_cast<size_t>(std::max<off_t>(st.st_size, 0)) + 1;
    bool failed = false;
    for (;;) {
        // True on the first pass, when nothing is allocated yet, and again whenever the data
        // outgrows the reported size.
        if (have == out.size()) {
            out.resize_and_overwrite(std::max(capacity, have * 2), [&](char*, size_t n) { return n; });
        }
        ssize_t n = ::read(fd, out.data() + have, out.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            failed = true;
            break;
        }
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    ::close(fd);
    // A read error discards what was already read; an empty file, by contrast, gives an empty
    // string.
    if (failed) return std::nullopt;
    out.resize(have);
    return out;
}
