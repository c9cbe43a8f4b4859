// Commits source files into a new project and reports where the time goes:
// reading and parsing, inserting, the final checkpoint and the rest; then opens
// the project. Also writes the papers rows as CSV so that the sqlite3 shell can
// import the same rows as a floor for the inserts.
//   bench_commit PROJECT.vantrel FLOOR.csv SOURCE...
#include <chrono>
#include <cstdio>
#include <fstream>

#include "commands/import/commit.h"
#include "commands/project/open.h"
#include "core/ids.h"
#include "duplicates/dedup.h"
#include "journals/matching.h"
#include "sources/doi.h"
#include "sources/source_file.h"

namespace {

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Each quote inside the text is doubled and the whole is always quoted, so commas, line breaks and
// quotes stay within one field: say "hi" becomes "say ""hi""", and an empty text becomes a pair of
// quotes.
std::string csv_field(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// A missing value leaves nothing between the commas, not even quotes, while a year of 2020 is
// written bare as 2020.
template <class T>
std::string optional_field(const std::optional<T>& value) {
    return value ? std::to_string(*value) : "";
}

// Reads and parses every record, with duplicate detection, writing nothing but the floor CSV.
Result<size_t> parse_only(const std::vector<std::string>& sources, std::ofstream* floor_csv) {
    // One deduper serves all the sources of a call, so a paper repeated in a later file is dropped
    // as well. Each call starts with a fresh one, which lets main run the pass twice and keep the
    // same records.
    Deduper deduper;
    size_t kept = 0;
    for (const auto& path : sources) {
        SourceFile file = TRY(SourceFile::open(path, ColumnMapping{}));
        TRY_VOID(file.for_each_record([&](SourceRecord&& r) -> Status {
            // Untitled records are turned away before the deduper sees them. A skipped record
            // still returns success, so reading goes on.
            if (r.title.empty() || deduper.check(r.title, r.doi, r.publication_year)) return {};
            ++kept;
            // The null pointer of the timed pass skips the ids, normalizing and formatting, none
            // of which belongs in the parsing time.
            if (floor_csv) {
                *floor_csv << new_uuid_v4() << ",import," << r.source_row << ',' << csv_field(r.title) << ','
                           << csv_field(r.authors_raw) << ',' << optional_field(r.publication_year) << ','
                           << csv_field(r.source_title) << ',' << csv_field(normalize_doi(r.doi)) << ','
                           << csv_field(normalize_issn(r.issn)) << ',' << optional_field(r.citation_count) << ','
                           << csv_field(r.original_fields.to_json_text()) << ',' << csv_field(r.document_type) << ','
                           << csv_field(r.language) << '\n';
            }
            return {};
        }));
    }
    return kept;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_commit PROJECT.vantrel FLOOR.csv SOURCE...\n");
        return 2;
    }
    const std::string project = argv[1];
    const std::vector<std::string> sources(argv + 3, argv + argc);
    {
        // The block closes and flushes the CSV before any clock starts.
        std::ofstream floor_csv(argv[2], std::ios::binary);
        if (!parse_only(sources, &floor_csv)) return 1;
    }

    auto parse_start = Clock::now();
    auto kept = parse_only(sources, nullptr);
    const double parse = seconds_since(parse_start);

    double setup = 0, write = 0;
    auto start = Clock::now();
    auto summary = create_project(project, sources.size(), [&](Database& database, const std::string& imported_at) {
        // Runs inside create_project once it hands over the database, so the time since start is
        // what came before the writing.
        setup = seconds_since(start);
        auto write_start = Clock::now();
        auto written = write_sources(database, sources, ColumnMapping{}, imported_at);
        write = seconds_since(write_start);
        return written;
    });
    // Whatever create_project does after the callback returns is in total only. With total 10 s,
    // setup 1 s, write 7 s and parse 3 s, the report shows 4 s inserting and 2 s for the
    // checkpoint line.
    const double total = seconds_since(start);
    if (!summary) {
        std::fprintf(stderr, "%s\n", summary.error().sentence.c_str());
        return 1;
    }
    auto open_start = Clock::now();
    auto opened = open_project(project);
    const double open = seconds_since(open_start);
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error().sentence.c_str());
        return 1;
    }
    std::printf("commit of %llu papers: %.2f s in all\n", static_cast<unsigned long long>(summary->record_count), total);
    std::printf("  reading and parsing (measured alone): %.2f s\n", parse);
    // An estimate, since the parsing inside write_sources is not timed there but taken from the
    // separate pass.
    std::printf("  inserting (writing minus parsing):    %.2f s\n", write - parse);
    std::printf("  checkpoint, metadata and rename:      %.2f s\n", total - setup - write);
    std::printf("  folder and migrations:                %.2f s\n", setup);
    std::printf("open_project: %.3f s (%zu kept records parsed)\n", open, *kept);
    return 0;
}
