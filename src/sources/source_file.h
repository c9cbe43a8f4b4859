#pragma once
// Opening a source file of any format and streaming its records.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "sources/columns.h"
#include "sources/source_record.h"

// A source file opened and recognised, whose records can then be streamed once.
// Opening checks the path, chooses the reader, and for tables reads the header
// row and applies the recognition rule before any data row is used.
class SourceFile {
public:
    using RecordSink = std::function<Status(SourceRecord&&)>;

    static Result<SourceFile> open(const std::filesystem::path& path, const ColumnMapping& mapping);

    const std::string& file_name() const { return file_name_; }
    const std::string& source_format() const { return source_format_; }
    // For BibTeX files known only once the records were streamed.
    size_t mapped_fields() const { return mapped_fields_; }

    // Hands every record to `sink` in file order; stops at the first failure
    // (a damaged row, or the sink's own).
    Status for_each_record(const RecordSink& sink);

    // The size of the file, and about how many of its bytes the records
    // streamed so far came from (for progress reports).
    uint64_t file_size() const { return file_size_; }
    uint64_t bytes_streamed() const;

    SourceFile(SourceFile&&) noexcept;
    SourceFile& operator=(SourceFile&&) noexcept;
    ~SourceFile();

private:
    SourceFile() = default;
    struct Pending;  // the opened source and, for tables, its recognised columns

    std::string file_name_;
    std::string source_format_;
    size_t mapped_fields_ = 0;
    uint64_t file_size_ = 0;
    std::unique_ptr<Pending> pending_;
};

// The bytes of all the files, as the total of their progress; unreadable ones count 0.
uint64_t sources_size(const std::vector<std::string>& paths);
