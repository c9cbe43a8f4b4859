#pragma once
// Opening a source file. The reader is chosen once, by extension and content,
// and every consumer (column recognition, inspection, commit) reads the file
// through the source this yields: a table with its header row and data rows,
// or a stream of tagged or BibTeX entries.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "sources/source_table.h"

class Source {
public:
    // tagged: Web of Science plain text; ris and medline: tagged text too, read
    // into the same entries but with their own record ends and tags.
    enum class Shape { table, tagged, ris, medline, bibtex };

    Shape shape() const { return shape_; }
    const std::string& file_name() const { return file_name_; }
    // "CSV", "Scopus CSV", "Excel workbook", "BibTeX", ...
    const std::string& source_format() const { return source_format_; }

    // Tables: the header row, row 1.
    const std::vector<std::string>& headers() const { return headers_; }
    // Tables: the next data row, its cells moved into `row`; false after the
    // last one. A row that cannot be read is the file's failure.
    Result<bool> next_row(SourceRow& row);

    // Tagged (WoS, RIS, MEDLINE) and BibTeX files: each entry in file order
    // until `on_entry` answers false. Fails only when the file cannot be read.
    Status for_each_tagged_entry(const std::function<bool(TaggedEntry&&)>& on_entry);
    Status for_each_bibtex_entry(const std::function<bool(BibEntry&&)>& on_entry);

    // Tagged and BibTeX files: the file's sentence when it holds no entry (RIS
    // and MEDLINE: no entry that is not cut off).
    Status require_entries();

    // How far reading has got, in bytes of the file: exact for delimited and
    // tagged files, estimated from the rows or entries handed on for
    // workbooks and BibTeX (entries counted by their "@" signs).
    uint64_t bytes_done() const;

    Source(Source&&) noexcept;
    Source& operator=(Source&&) noexcept;
    ~Source();

private:
    friend Result<Source> open_source(const std::filesystem::path& path);
    Source();
    struct Reading;  // the open reader: delimited rows, workbook rows, or the file to stream entries from

    Shape shape_ = Shape::table;
    std::string file_name_;
    std::string source_format_;
    std::vector<std::string> headers_;
    std::unique_ptr<Reading> reading_;
};

// Chooses the reader for `path` and, for tables, reads the header row.
Result<Source> open_source(const std::filesystem::path& path);
