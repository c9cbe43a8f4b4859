#pragma once
// The lines of a text file, read in chunks through TextInput so that a large
// export never sits in memory whole.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/text.h"
#include "sources/source_table.h"
#include "sources/text_input.h"

enum class LineEnds {
    lf,        // lines end at LF; a CR directly before the LF is no part of the line
    any,       // lines end at CRLF, LF or a lone CR, mixed as they come
};

// Calls `on_line` (answering false to stop) for each line of the file in
// order, without its line end; bad UTF-8 in a line becomes U+FFFD, exactly as
// if the whole file had been repaired first. The text after the last line end
// is delivered as a last line, even when empty. False when the file cannot be
// opened or read.
template <class F>
bool for_each_text_line(const std::filesystem::path& path, LineEnds ends, F&& on_line) {
    std::optional<TextInput> input = TextInput::open(path);
    if (!input) return false;
    std::string buffer(1 << 20, '\0');
    std::string repaired;
    size_t start = 0, filled = 0;
    size_t unscanned = 0;  // where the search for line ends resumes after the next read
    const bool lone_cr_ends = ends == LineEnds::any;
    // The lines wholly before `valid_until` are known to be UTF-8: the complete
    // lines of each chunk are checked at once (a line end is ASCII, so no
    // sequence spans two lines), which is cheaper than a check per short line.
    size_t valid_until = 0;
    auto deliver = [&](std::string_view line) {
        const size_t line_end = static_cast<size_t>(line.data() - buffer.data()) + line.size();
        if (line_end <= valid_until || is_valid_utf8(line)) return on_line(line);
        repaired = utf8_lossy(line);
        return on_line(std::string_view(repaired));
    };
    auto find = [&](char c, size_t from) {
        const void* at = std::memchr(buffer.data() + from, c, filled - from);
        return at ? static_cast<size_t>(static_cast<const char*>(at) - buffer.data()) : std::string::npos;
    };
    for (;;) {
        // Keep the unfinished line, then read more after it.
        if (start > 0) {
            std::memmove(buffer.data(), buffer.data() + start, filled - start);
            filled -= start;
            unscanned -= start;
            start = 0;
            valid_until = 0;
        }
        if (filled == buffer.size()) buffer.resize(buffer.size() * 2);
        const ssize_t n = input->read(buffer.data() + filled, buffer.size() - filled);
        if (n < 0) return false;
        if (n == 0) {
            std::string_view last(buffer.data(), filled);
            if (!last.empty() && last.back() == '\r') last.remove_suffix(1);
            deliver(last);
            return true;
        }
        const size_t scan = unscanned;
        filled += static_cast<size_t>(n);
        unscanned = filled;
        auto last = [&](char c) -> size_t {  // the position of the last `c` read now, or 0
            const void* at = memrchr(buffer.data() + scan, c, filled - scan);
            return at ? static_cast<size_t>(static_cast<const char*>(at) - buffer.data()) : 0;
        };
        const size_t complete = std::max(last('\n'), lone_cr_ends ? last('\r') : size_t{0});
        const bool whole_lines_valid =
            complete > start && is_valid_utf8(std::string_view(buffer.data() + start, complete - start));
        valid_until = whole_lines_valid ? complete : 0;
        // The next LF and, where a lone CR ends lines too, the next CR; each found once per chunk.
        size_t lf = find('\n', scan);
        size_t cr = lone_cr_ends ? find('\r', scan) : std::string::npos;
        for (;;) {
            size_t end, next;
            if (cr < lf) {
                if (cr + 1 == filled) {  // a CR last in the chunk may be the first half of a CRLF
                    unscanned = cr;
                    break;
                }
                end = cr;
                next = cr + 1;
                if (buffer[next] == '\n') {
                    ++next;
                    lf = find('\n', next);
                }
                cr = find('\r', next);
            } else if (lf != std::string::npos) {
                end = lf > start && buffer[lf - 1] == '\r' ? lf - 1 : lf;
                next = lf + 1;
                lf = find('\n', next);
            } else {
                break;
            }
            if (!deliver(std::string_view(buffer.data() + start, end - start))) return true;
            start = next;
        }
    }
}

// Feeds each line of a tagged export to `parser.line`, which answers false to
// stop, and then calls `parser.finish()` for a record the file ends inside,
// unless the parser stopped first. `bytes_read`, when given, counts the bytes
// of the lines fed so far. Fails only when the file cannot be read.
template <class Parser>
Status feed_lines_to_parser(const std::filesystem::path& path, LineEnds ends, Parser& parser, uint64_t* bytes_read) {
    bool stopped = false;
    if (!for_each_text_line(path, ends, [&](std::string_view line) {
            if (bytes_read) *bytes_read += line.size() + 1;
            stopped = !parser.line(line);
            return !stopped;
        })) {
        return fail(display_name(path) + " could not be read.");
    }
    if (!stopped) parser.finish();
    return {};
}
