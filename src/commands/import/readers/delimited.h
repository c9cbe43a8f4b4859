#pragma once
// Comma- or tab-delimited text: double-quote quoting, records ending at LF, CR
// or CRLF, nothing trimmed, every record checked to be UTF-8.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commands/import/readers/source_table.h"
#include "core/result.h"

// Streams the records of one file. Blank lines hold no record and are skipped.
class DelimitedReader {
public:
    enum class Next { record, end, unreadable, not_utf8 };

    DelimitedReader(int fd, char delimiter);
    ~DelimitedReader();
    DelimitedReader(const DelimitedReader&) = delete;
    DelimitedReader& operator=(const DelimitedReader&) = delete;

    // Opens a file; nothing when it cannot be opened.
    static std::unique_ptr<DelimitedReader> open(const std::filesystem::path& path, char delimiter);

    // Reads the next record into `fields` (reusing its strings).
    Next next(std::vector<std::string>& fields);

    // The bytes of the file that the records read so far took up.
    uint64_t bytes_consumed() const { return bytes_read_ - (len_ - pos_); }

private:
    bool fill();  // reads more bytes; false on a read error
    // Parses one record from buf_[pos_..]; false when the buffer ends before the record does.
    bool parse_record(std::vector<std::string>& fields, size_t& field_count, size_t& end);

    int fd_;
    char delimiter_;
    std::string buf_;
    size_t pos_ = 0;
    size_t len_ = 0;
    bool eof_ = false;
    uint64_t bytes_read_ = 0;
};

Result<SourceTable> read_delimited(const std::filesystem::path& path, char delimiter);
