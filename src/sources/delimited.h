#pragma once
// Comma- or tab-delimited text: double-quote quoting, records ending at LF, CR
// or CRLF, nothing trimmed, every record checked to be UTF-8. The file is read
// through TextInput, so a byte-order mark is dropped and UTF-16 is transcoded.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sources/text_input.h"

// Streams the records of one file. Blank lines, and records whose cells are
// all empty, hold no record and are skipped.
class DelimitedReader {
public:
    // `damaged`: not UTF-8, or a quoted field still open at the end of the file.
    enum class Next { record, end, unreadable, damaged };

    DelimitedReader(TextInput input, char delimiter);
    DelimitedReader(const DelimitedReader&) = delete;
    DelimitedReader& operator=(const DelimitedReader&) = delete;

    // Opens a file; nothing when it cannot be opened.
    static std::unique_ptr<DelimitedReader> open(const std::filesystem::path& path, char delimiter);

    // Reads the next record into `fields` (reusing its strings).
    Next next(std::vector<std::string>& fields);

    // The bytes of the file that the records read so far took up.
    uint64_t bytes_consumed() const { return bytes_read_ - (len_ - pos_); }

    // The line (from 1) where the record last read starts, or where the damaged
    // one does: a record holding line breaks spans several lines, and blank
    // lines hold none.
    uint64_t record_line() const { return record_line_; }

private:
    bool fill();  // reads more bytes; false on a read error
    enum class Parse { record, need_more, unclosed_quote };
    // Parses one record from buf_[pos_..].
    Parse parse_record(std::vector<std::string>& fields, size_t& field_count, size_t& end);
    // The line ends in buf_[from, to): LF, CR, and CRLF once. A CR last in the
    // range must not be the first half of a CRLF.
    uint64_t line_ends(size_t from, size_t to) const;

    TextInput input_;
    char delimiter_;
    std::string buf_;
    size_t pos_ = 0;
    size_t len_ = 0;
    bool eof_ = false;
    uint64_t bytes_read_ = 0;
    uint64_t lines_before_ = 0;  // line ends before pos_
    uint64_t record_line_ = 0;
};
