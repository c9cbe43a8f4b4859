/*
 * Streams delimiter-separated records from a file descriptor through one growing buffer, and
 * gathers them into a table whose headers are the first record. next drives the work: it skips
 * line ends, asks parse_record for the record starting at pos_, and on a false answer has fill
 * append bytes before parsing that record again from its start. The bytes of buf_ from pos_ up to
 * len_ have been read but not yet handed out. Once eof_ is set, parse_record no longer answers
 * false, which is what ends the retries.
 */
#include "commands/import/readers/delimited.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "core/text.h"

namespace {

constexpr size_t kChunk = 1 << 20;

}  // namespace

// Takes ownership of fd: the destructor closes it, so the caller must not.
DelimitedReader::DelimitedReader(int fd, char delimiter) : fd_(fd), delimiter_(delimiter) {}

DelimitedReader::~DelimitedReader() {
    if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<DelimitedReader> DelimitedReader::open(const std::filesystem::path& path, char delimiter) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::error_code ec;
    // A read-only open succeeds on a directory, so it is turned away here rather than at the first
    // read. With ec a failed check does not throw; it counts as "not a directory".
    if (std::filesystem::is_directory(path, ec)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<DelimitedReader>(fd, delimiter);
}

bool DelimitedReader::fill() {
    // Keep the unparsed tail, then append one more chunk.
    if (pos_ > 0) {
        std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
        len_ -= pos_;
        pos_ = 0;
    }
    // Leaves at least kChunk bytes free, so read is never asked for zero bytes, whose result of 0
    // would look like end of file. Doubling limits the copying when one record outgrows the
    // buffer: a full 1 MiB buffer becomes 2 MiB.
    if (buf_.size() < len_ + kChunk) buf_.resize(std::max(buf_.size() * 2, len_ + kChunk));
    for (;;) {
        ssize_t n = ::read(fd_, buf_.data() + len_, buf_.size() - len_);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // End of file is still a success: the caller parses the tail once more, now with eof_ set.
        if (n == 0) eof_ = true;
        len_ += static_cast<size_t>(n);
        bytes_read_ += static_cast<uint64_t>(n);
        return true;
    }
}

bool DelimitedReader::parse_record(std::vector<std::string>& fields, size_t& field_count, size_t& end) {
    const char* data = buf_.data();
    const char delim = delimiter_;
    // Works on a local position and leaves pos_ alone, so that after a false answer the same
    // record can be parsed again from its first byte.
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
        // A quote opens a quoted field only as the field's first byte; in ab"c it is ordinary
        // text.
        if (i < len_ && data[i] == '"') {
            // Quoted: runs to the closing quote; a doubled quote stands for one.
            ++i;
            for (;;) {
                const void* q = std::memchr(data + i, '"', len_ - i);
                if (!q) {
                    if (!eof_) return false;
                    field.append(data + i, len_ - i);  // an unclosed quote ends with the file
                    i = len_;
                    break;
                }
                size_t qi = static_cast<const char*>(q) - data;
                field.append(data + i, qi - i);
                // A quote that is the last buffered byte may be the first half of a doubled one,
                // so more bytes are needed to tell.
                if (qi + 1 >= len_ && !eof_) return false;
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
            if (!eof_) return false;
            end = i;
            return true;
        }
        if (data[i] == delim) {
            // The loop then starts another field even if nothing follows, so "a," gives two
            // fields, the second empty.
            ++i;
            continue;
        }
        // Line end: CRLF counts once.
        if (data[i] == '\r') {
            // Whether an LF belongs to this CR cannot be told until the next byte is buffered.
            if (i + 1 >= len_ && !eof_) return false;
            if (i + 1 < len_ && data[i + 1] == '\n') ++i;
        }
        end = i + 1;
        return true;
    }
}

DelimitedReader::Next DelimitedReader::next(std::vector<std::string>& fields) {
    for (;;) {
        // Skip blank lines.
        while (pos_ < len_ && (buf_[pos_] == '\n' || buf_[pos_] == '\r')) ++pos_;
        if (pos_ >= len_) {
            if (eof_) return Next::end;
            if (!fill()) return Next::unreadable;
            continue;
        }
        size_t count = 0, end = 0;
        if (!parse_record(fields, count, end)) {
            if (!fill()) return Next::unreadable;
            continue;
        }
        // Checks the raw bytes, quotes and line end included. pos_ moves past the record even when
        // they are invalid, so a further call goes on with the one after it.
        bool valid = is_valid_utf8(std::string_view(buf_.data() + pos_, end - pos_));
        pos_ = end;
        // Drops strings left over from an earlier, longer record.
        fields.resize(count);
        return valid ? Next::record : Next::not_utf8;
    }
}

Result<SourceTable> read_delimited(const std::filesystem::path& path, char delimiter) {
    const std::string file = display_name(path);
    auto reader = DelimitedReader::open(path, delimiter);
    if (!reader) return fail(file + " could not be read. Re-export it and try again.");

    SourceTable table;
    // An empty file gives Next::end here and so fails as well.
    if (reader->next(table.headers) != DelimitedReader::Next::record) {
        return fail(file + ": the header row is missing or damaged.");
    }
    std::vector<std::string> fields;
    // The header is row 1. Numbers count records, not lines: skipped blank lines take none, and a
    // quoted field spanning lines adds none.
    for (uint64_t number = 2;; ++number) {
        auto next = reader->next(fields);
        if (next == DelimitedReader::Next::end) break;
        if (next != DelimitedReader::Next::record) {
            return fail(file + ": row " + std::to_string(number) + " is damaged. Re-export the file and try again.");
        }
        table.rows.push_back(SourceRow{number, fields});
    }
    return table;
}
