// Times one of our readers over one file: prints seconds, MB/s and what was read.
//   bench_readers csv|tsv|tagged|ris|medline|bibtex|workbook FILE   the whole table or entry list in memory (the
//                                       kind only names the run: the file's reader is chosen as import chooses it)
//   bench_readers csv-stream|tagged-stream|ris-stream|medline-stream|bibtex-stream FILE
//                                       record by record, as an import reads them
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/file_bytes.h"
#include "sources/bibtex.h"
#include "sources/delimited.h"
#include "sources/medline.h"
#include "sources/ris.h"
#include "sources/source.h"
#include "sources/tagged.h"
#include "sources/workbook/workbook.h"

namespace {

// Every row or entry of the file kept in memory, as the source that import opens yields them.
Status read_whole(const std::filesystem::path& path, size_t& items, size_t& cells) {
    // TRY passes a failure straight to the caller, so main prints one sentence for whichever step
    // failed.
    Source source = TRY(open_source(path));
    TRY_VOID(source.require_entries());
    switch (source.shape()) {
        case Source::Shape::table: {
            std::vector<SourceRow> rows;
            SourceRow row;
            // The header cells count towards cells but not items: 10 headers and 3 rows of 10 give
            // 40 cells and 3 items.
            cells = source.headers().size();
            while (TRY(source.next_row(row))) {
                // The cells are counted before the move, because row's contents can't be relied on
                // afterwards; the next call to next_row fills it again.
                cells += row.cells.size();
                rows.push_back(std::move(row));
            }
            items = rows.size();
            return {};
        }
        // These three formats yield the same entry type, so one branch holds them all. It leaves
        // cells at zero, and main then prints no cell rate.
        case Source::Shape::tagged:
        case Source::Shape::ris:
        case Source::Shape::medline: {
            std::vector<TaggedEntry> entries;
            TRY_VOID(source.for_each_tagged_entry([&](TaggedEntry&& e) {
                entries.push_back(std::move(e));
                return true;
            }));
            items = entries.size();
            return {};
        }
        case Source::Shape::bibtex: {
            std::vector<BibEntry> entries;
            TRY_VOID(source.for_each_bibtex_entry([&](BibEntry&& e) {
                entries.push_back(std::move(e));
                return true;
            }));
            items = entries.size();
            return {};
        }
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_readers csv|tsv|tagged|ris|medline|bibtex|workbook|csv-stream|tagged-stream|ris-stream|medline-stream|bibtex-stream FILE\n");
        return 2;
    }
    const std::string kind = argv[1];
    const std::filesystem::path path = argv[2];
    // Taken before the clock starts, in units of 1,000,000 bytes. This overload throws if the file
    // does not exist.
    const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    auto start = std::chrono::steady_clock::now();
    size_t items = 0, cells = 0;
    std::string error;
    // The header line comes back as an ordinary record here, so items is one higher than the csv
    // kind reports for the same file.
    if (kind == "csv-stream") {
        auto reader = DelimitedReader::open(path, ',');
        std::vector<std::string> fields;
        while (reader && reader->next(fields) == DelimitedReader::Next::record) {
            ++items;
            cells += fields.size();
        }
    } else if (kind == "tagged-stream") {
        // Counts the entry and returns true in one expression, as items is at least 1 after the
        // increment.
        auto status = for_each_tagged_entry_in_file(path, [&](TaggedEntry&&) { return ++items > 0; });
        if (!status) error = status.error().sentence;
    } else if (kind == "ris-stream") {
        auto status = for_each_ris_entry_in_file(path, [&](TaggedEntry&&) { return ++items > 0; });
        if (!status) error = status.error().sentence;
    } else if (kind == "medline-stream") {
        auto status = for_each_medline_entry_in_file(path, [&](TaggedEntry&&) { return ++items > 0; });
        if (!status) error = status.error().sentence;
    } else if (kind == "bibtex-stream") {
        // Loading the whole file into memory happens inside the timed span, so the figure covers
        // reading as well as parsing.
        auto bytes = FileBytes::read(path);
        if (bytes) for_each_bibtex_entry(bytes->bytes(), [&](BibEntry&&) { return ++items > 0; });
    } else if (kind == "csv" || kind == "tsv" || kind == "tagged" || kind == "ris" || kind == "medline" ||
               kind == "bibtex" || kind == "workbook") {
        // The rows or entries live inside read_whole, so freeing them on return is part of the
        // measured time too.
        auto read = read_whole(path, items, cells);
        if (!read) error = read.error().sentence;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %.3f s, %.0f MB/s, %zu records", path.filename().c_str(), seconds, megabytes / seconds, items);
    // Only tables and csv-stream count cells. 40 million of them in 2 s print as 20.00.
    if (cells) std::printf(", %.2f million cells/s", static_cast<double>(cells) / seconds / 1e6);
    std::printf("\n");
    return 0;
}
