/*
 * Splits delimited text into records from a buffer that is refilled in chunks. next() skips blank
 * lines, asks parse_record for one record starting at pos_, and calls fill() whenever the loaded
 * bytes do not settle where it ends. The record is then parsed again from its start, so pos_ moves
 * only once a whole record is known. Line counts advance along with pos_.
 */
#include "sources/delimited.h"

#include <algorithm>
#include <cstring>

#include "core/text.h"

namespace {

constexpr size_t kChunk = 1 << 20;

}  // namespace

DelimitedReader::DelimitedReader(TextInput input, char delimiter) : input_(std::move(input)), delimiter_(delimiter) {}

std::unique_ptr<DelimitedReader> DelimitedReader::open(const std::filesystem::path& path, char delimiter) {
    std::optional<TextInput> input = TextInput::open(path);
    if (!input) return nullptr;
    return std::make_unique<DelimitedReader>(std::move(*input), delimiter);
}

bool DelimitedReader::fill() {
    // Keep the unparsed tail, then append one more chunk.
    if (pos_ > 0) {
        std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
        len_ -= pos_;
        pos_ = 0;
    }
    // Leaves at least kChunk bytes free, so a read of 0 means the end of the input and not a full
    // buffer. Doubling keeps regrowth rare for a very long record.
    if (buf_.size() < len_ + kChunk) buf_.resize(std::max(buf_.size() * 2, len_ + kChunk));
    const ssize_t n = input_.read(buf_.data() + len_, buf_.size() - len_);
    if (n < 0) return false;
    if (n == 0) eof_ = true;
    len_ += static_cast<size_t>(n);
    bytes_read_ += static_cast<uint64_t>(n);
    return true;
}

// Leaves pos_ alone and reports the position after the record in `end`. `fields` may keep old
// cells beyond `field_count`, which next() cuts off.
DelimitedReader::Parse DelimitedReader::parse_record(std::vector<std::string>& fields, size_t& field_count, size_t& end) {
    const char* data = buf_.data();
    const char delim = delimiter_;
    size_t i = pos_;
    field_count = 0;
    auto next_field = [&]() -> std::string& {
        if (field_count == fields.size()) fields.emplace_back();
        std::string& f = fields[field_count++];
        f.clear();
        return f;
    };
    for (;;) {
        std::string& field = next_field();
        // A quote opens quoting only as the first character of a field: "a""b" in quotes reads as
        // a"b, while x"y" keeps its quotes.
        if (i < len_ && data[i] == '"') {
            // Quoted: runs to the closing quote; a doubled quote stands for one.
            ++i;
            for (;;) {
                const void* q = std::memchr(data + i, '"', len_ - i);
                if (!q) return eof_ ? Parse::unclosed_quote : Parse::need_more;
                size_t qi = static_cast<const char*>(q) - data;
                field.append(data + i, qi - i);
                // A quote at the end of the loaded bytes may be the first half of a doubled one.
                if (qi + 1 >= len_ && !eof_) return Parse::need_more;
                if (qi + 1 < len_ && data[qi + 1] == '"') {
                    field += '"';
                    i = qi + 2;
                    continue;
                }
                i = qi + 1;
                break;
            }
        }
        // Unquoted text, or what follows a closing quote, up to the delimiter or line end.
        size_t start = i;
        while (i < len_) {
            char c = data[i];
            if (c == delim || c == '\n' || c == '\r') break;
            ++i;
        }
        field.append(data + start, i - start);
        if (i >= len_) {
            if (!eof_) return Parse::need_more;
            end = i;
            return Parse::record;
        }
        if (data[i] == delim) {
            ++i;
            continue;
        }
        // Line end: CRLF counts once.
        if (data[i] == '\r') {
            if (i + 1 >= len_ && !eof_) return Parse::need_more;
            if (i + 1 < len_ && data[i + 1] == '\n') ++i;
        }
        end = i + 1;
        return Parse::record;
    }
}

uint64_t DelimitedReader::line_ends(size_t from, size_t to) const {
    const char* data = buf_.data();
    uint64_t count = static_cast<uint64_t>(std::count(data + from, data + to, '\n'));
    // A CR ends a line of its own unless an LF follows it.
    for (const char* cr = data + from; (cr = static_cast<const char*>(std::memchr(cr, '\r', data + to - cr))); ++cr) {
        // For "a\r\nb\rc\n" the two LFs and the lone CR give 3. The test against len_ keeps cr[1]
        // within the loaded bytes.
        if (cr + 1 == data + len_ || cr[1] != '\n') ++count;
    }
    return count;
}

DelimitedReader::Next DelimitedReader::next(std::vector<std::string>& fields) {
    for (;;) {
        // Skip blank lines, stopping short of a CR whose LF may be in the next chunk.
        const size_t blank_start = pos_;
        while (pos_ < len_ && (buf_[pos_] == '\n' || buf_[pos_] == '\r')) {
            // The CR left here makes parse_record ask for more, and the next round sees whether an
            // LF follows.
            if (buf_[pos_] == '\r' && pos_ + 1 == len_ && !eof_) break;
            ++pos_;
        }
        lines_before_ += line_ends(blank_start, pos_);
        record_line_ = lines_before_ + 1;
        if (pos_ >= len_) {
            if (eof_) return Next::end;
            if (!fill()) return Next::unreadable;
            continue;
        }
        size_t count = 0, end = 0;
        const Parse parsed = parse_record(fields, count, end);
        // pos_ stays put, so a further call meets the same damage; after invalid UTF-8 below,
        // reading can go on with the next record.
        if (parsed == Parse::unclosed_quote) return Next::damaged;
        if (parsed == Parse::need_more) {
            if (!fill()) return Next::unreadable;
            continue;
        }
        bool valid = is_valid_utf8(std::string_view(buf_.data() + pos_, end - pos_));
        lines_before_ += line_ends(pos_, end);
        pos_ = end;
        fields.resize(count);
        if (!valid) return Next::damaged;
        // A row of bare delimiters is as empty as a blank line.
        if (std::all_of(fields.begin(), fields.end(), [](const std::string& f) { return f.empty(); })) continue;
        return Next::record;
    }
}

