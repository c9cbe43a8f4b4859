#include "sources/bibtex.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/file_descriptor.h"
#include "core/text.h"
#include "sources/tex_text.h"

namespace {

bool is_ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_space_at(std::string_view text, size_t pos, size_t& width) {
    unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
        width = 1;
        return c == ' ' || (c >= 0x09 && c <= 0x0D);
    }
    size_t next = pos;
    char32_t cp = next_code_point(text, next);
    width = next - pos;
    return is_unicode_whitespace(cp);
}

// Position just after the brace that closes a block opened before `pos`, counting from depth 1.
size_t skip_braced(std::string_view text, size_t pos) {
    int64_t depth = 1;
    while (pos < text.size()) {
        char c = text[pos++];
        if (c == '{') ++depth;
        else if (c == '}' && --depth == 0) return pos;
    }
    return pos;
}

// Position just after the `close` mark ("}" or ")") that ends a block opened
// before `pos`; braces inside it nest.
size_t skip_block(std::string_view text, size_t pos, char close) {
    if (close == '}') return skip_braced(text, pos);
    while (pos < text.size()) {
        char c = text[pos++];
        if (c == '{') pos = skip_braced(text, pos);
        else if (c == ')') return pos;
    }
    return pos;
}

size_t skip_space_and_commas(std::string_view text, size_t pos) {
    while (pos < text.size()) {
        size_t width = 1;
        if (text[pos] == ',' || is_space_at(text, pos, width)) pos += width;
        else break;
    }
    return pos;
}

size_t skip_space(std::string_view text, size_t pos) {
    size_t width = 1;
    while (pos < text.size() && is_space_at(text, pos, width)) pos += width;
    return pos;
}

void store_field(OrderedFields& fields, std::string name, std::string value) {
    auto it = std::lower_bound(fields.begin(), fields.end(), name,
                               [](const auto& entry, const std::string& k) { return entry.first < k; });
    if (it != fields.end() && it->first == name) it->second = std::move(value);
    else fields.emplace(it, std::move(name), std::move(value));
}

// Reads the fields of one entry from `pos` up to its `close` mark ("}" or ")");
// returns the position after the entry.
size_t read_fields(std::string_view text, size_t pos, char close, OrderedFields& fields) {
    const char name_ends[] = {'=', close, '\0'};
    const char bare_value_ends[] = {',', close, '\0'};
    for (;;) {
        pos = skip_space_and_commas(text, pos);
        if (pos >= text.size()) return pos;
        if (text[pos] == close) return pos + 1;
        size_t name_end = text.find_first_of(name_ends, pos);
        if (name_end == std::string_view::npos) return text.size();
        if (text[name_end] == close) return name_end + 1;
        std::string name = ascii_lower(trim(text.substr(pos, name_end - pos)));
        pos = skip_space(text, name_end + 1);
        std::string_view raw;
        if (pos < text.size() && text[pos] == '"') {
            size_t close = text.find('"', pos + 1);
            if (close == std::string_view::npos) close = text.size();
            raw = text.substr(pos + 1, close - pos - 1);
            pos = std::min(close + 1, text.size());
        } else if (pos < text.size() && text[pos] == '{') {
            size_t after = skip_braced(text, pos + 1);
            size_t inner_end = (after > pos + 1 && text[after - 1] == '}') ? after - 1 : after;
            raw = text.substr(pos + 1, inner_end - pos - 1);
            pos = after;
        } else {
            size_t end = text.find_first_of(bare_value_ends, pos);
            if (end == std::string_view::npos) end = text.size();
            raw = text.substr(pos, end - pos);
            pos = end;
        }
        if (!name.empty()) store_field(fields, std::move(name), bibtex_value_text(raw));
    }
}

// The length of `bytes` without an unfinished UTF-8 sequence at its end, which
// the next part of the file completes.
size_t complete_utf8_length(std::string_view bytes) {
    const size_t n = bytes.size();
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(bytes[n - back]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? n - back : n;
    }
    return n;
}

// Reads up to `size` bytes onto the end of `bytes`; the count read, -1 when
// the file cannot be read. Fewer than asked means the end of the file.
ssize_t read_onto(int fd, std::string& bytes, size_t size) {
    const size_t start = bytes.size();
    bytes.resize(start + size);
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, bytes.data() + start + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(start + got);
    return static_cast<ssize_t>(got);
}

}  // namespace

// Reads the entries of `text`; returns how far it read. Unless `whole`, an
// entry that reaches the end of the text is left for the next part. `line` is
// the line of text[0] on entry and the line of the returned position on return.
size_t read_bibtex_entries(std::string_view text, bool whole, uint64_t& line,
                           const std::function<bool(BibEntry&&)>& on_entry, bool& stopped) {
    stopped = false;
    size_t counted = 0;  // the line ends before here are in `line`
    auto count_lines_to = [&](size_t at) {
        line += static_cast<uint64_t>(std::count(text.begin() + counted, text.begin() + at, '\n'));
        counted = at;
        return at;
    };
    size_t pos = 0;
    for (;;) {
        const void* at = std::memchr(text.data() + pos, '@', text.size() - pos);
        if (!at) return count_lines_to(text.size());
        const size_t entry_start = static_cast<size_t>(static_cast<const char*>(at) - text.data());
        pos = entry_start + 1;
        size_t type_end = pos;
        while (type_end < text.size() && is_ascii_alnum(text[type_end])) ++type_end;
        // An at sign opens an entry only when its type is followed by "{" or "(";
        // any other (an e-mail address between entries) is text.
        const size_t open = skip_space(text, type_end);
        // Whatever reaches the end of a part of the text may go on after it.
        if (open >= text.size()) return count_lines_to(whole ? text.size() : entry_start);
        if (text[open] != '{' && text[open] != '(') continue;
        std::string type = ascii_lower(text.substr(pos, type_end - pos));
        // "@article{...}" and "@article(...)" are the same entry.
        const char close = text[open] == '(' ? ')' : '}';
        pos = open + 1;
        if (type == "string" || type == "preamble" || type == "comment") {
            pos = skip_block(text, pos, close);
            if (pos >= text.size() && !whole) return count_lines_to(entry_start);
            continue;
        }
        OrderedFields fields;
        store_field(fields, "entry type", type);
        const char key_ends[] = {',', close, '\0'};
        size_t key_end = text.find_first_of(key_ends, pos);
        if (key_end == std::string_view::npos) key_end = text.size();
        std::string_view key = trim(text.substr(pos, key_end - pos));
        if (!key.empty()) store_field(fields, "citation key", std::string(key));
        pos = read_fields(text, key_end, close, fields);
        if (pos >= text.size() && !whole) return count_lines_to(entry_start);
        count_lines_to(entry_start);
        if (!on_entry(BibEntry{line, std::move(fields)})) {
            stopped = true;
            return count_lines_to(pos);
        }
        if (pos >= text.size()) return count_lines_to(text.size());
    }
}

void for_each_bibtex_entry(std::string_view text, const std::function<bool(BibEntry&&)>& on_entry) {
    uint64_t line = 1;
    bool stopped = false;
    read_bibtex_entries(text, true, line, on_entry, stopped);
}

bool for_each_bibtex_entry_in_file(const std::filesystem::path& path,
                                   const std::function<bool(BibEntry&&)>& on_entry, uint64_t* text_read) {
    constexpr size_t kPart = size_t{4} << 20;
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return false;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) return false;

    std::string raw;   // bytes read, not yet passed on as text
    std::string text;  // UTF-8 text not yet read past
    uint64_t line = 1, passed = 0;
    for (;;) {
        // An entry longer than a part is read in parts as long as itself, so
        // that it is read again only a few times whatever its length.
        const size_t wanted = std::max(kPart, text.size());
        const ssize_t got = read_onto(fd.get(), raw, wanted);
        if (got < 0) return false;
        const bool end = static_cast<size_t>(got) < wanted;
        const std::string_view complete(raw.data(), end ? raw.size() : complete_utf8_length(raw));
        if (is_valid_utf8(complete)) text.append(complete);
        else text += utf8_lossy(complete);
        raw.erase(0, complete.size());

        bool stopped = false;
        const size_t read_past = read_bibtex_entries(text, end, line, on_entry, stopped);
        passed += read_past;
        text.erase(0, read_past);
        if (text_read) *text_read = passed;
        if (stopped || end) return true;
    }
}
