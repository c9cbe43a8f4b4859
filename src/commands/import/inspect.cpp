/*
 * Streams the records of the chosen files, counts what an import would keep or leave out, and
 * builds the preview from those counts. scan_sources opens the files in the given order and shares
 * one Deduper and one Tally among them, so a record can be a duplicate of one in an earlier file.
 * Kept records go on to count_kept, and combined_preview turns the finished tally into issues,
 * samples, a year range and journal matches. The tally is moved from at the end, so whatever else
 * is needed from it has to be taken out first.
 */
#include "commands/import/inspect.h"

#include <algorithm>
#include <unordered_set>

#include "core/progress.h"
#include "duplicates/dedup.h"
#include "journals/journal_rows.h"
#include "sources/source_file.h"

namespace {

// Caps the sample only, not the counts: 250 kept papers give 100 previews and a ready count of
// 250.
constexpr size_t kPaperSampleLimit = 100;
constexpr size_t kDuplicateSampleLimit = 50;

// Counts gathered over every record of the call.
struct Tally {
    // After a full scan, ready + duplicates + untitled + unfinished equals total, because each
    // record ends in exactly one of them. incomplete and extra cut across those four and must not
    // be added to the sum.
    uint64_t total = 0, ready = 0, duplicates = 0, untitled = 0, incomplete = 0, extra = 0, unfinished = 0;
    uint64_t unrecognized_years = 0, missing_source_titles = 0;
    size_t max_mapped_fields = 0;
    // Counts a title once however many ISSNs it appears with, whereas journal_pairs has an entry
    // for each title and ISSN combination.
    std::unordered_set<std::string> journal_titles;
    std::map<std::pair<std::string, std::string>, uint64_t> journal_pairs;  // ordered by title, then ISSN
    std::map<int32_t, uint64_t> years;
    std::vector<PaperPreview> papers;
    std::vector<DuplicateSample> duplicate_samples;
};

// Expects a complete record that has a title and passed the duplicate check; scan_sources returns
// early for the others.
void count_kept(Tally& tally, const SourceRecord& record) {
    ++tally.ready;
    // Only a year that was given but could not be read counts here; a blank year field is not an
    // issue.
    if (!record.year_text.empty() && !record.publication_year) ++tally.unrecognized_years;
    if (record.source_title.empty()) {
        ++tally.missing_source_titles;
    } else {
        tally.journal_titles.insert(record.source_title);
        // An empty ISSN forms a pair of its own: two papers of one title with an ISSN and one
        // without give two entries, with counts 2 and 1.
        ++tally.journal_pairs[{record.source_title, record.issn}];
    }
    if (record.publication_year) ++tally.years[*record.publication_year];
    if (tally.papers.size() < kPaperSampleLimit) {
        tally.papers.push_back(PaperPreview{record.title, record.authors_raw, record.publication_year, record.source_title,
                                            record.citation_count, record.doi, record.issn});
    }
}

// The counts may overlap: a row that is both short and untitled appears under "Incomplete rows"
// and under "Missing title".
std::vector<ImportIssue> issues_of(const Tally& t) {
    const ImportIssue all[] = {
        {"Duplicate records", t.duplicates,
         "Rows sharing a DOI \u2014 or, without a DOI, the same title and year \u2014 with an earlier row. The first "
         "occurrence is kept; every duplicate is listed for review and recorded in the project."},
        {"Missing title", t.untitled, "These rows have no title and will not be saved into the project."},
        {"Unfinished records", t.unfinished,
         "These records never reach their end line: the file was cut off, or a record lost its end. What was read "
         "of them will not be saved; re-export the file to import them."},
        {"Incomplete rows", t.incomplete,
         "These rows have fewer columns than the header. The missing fields will be saved as empty; re-export to "
         "recover them."},
        {"Extra columns", t.extra,
         "These rows have more columns than the header. The additional values are kept in the original row but not "
         "mapped."},
        {"Unrecognized year", t.unrecognized_years, "The original value will be preserved for review."},
        {"Missing source title", t.missing_source_titles, "The paper can be imported, but journal matching will wait."},
    };
    std::vector<ImportIssue> issues;
    for (const auto& issue : all) {
        if (issue.count > 0) issues.push_back(issue);
    }
    return issues;
}

// Needs at least one path and takes the tally apart as it goes, so the caller must not use the
// tally afterwards.
ImportPreview combined_preview(const std::vector<std::string>& paths, const std::vector<SourceFileSummary>& files,
                               Tally&& tally) {
    ImportPreview p;
    p.source_path = paths.front();
    if (files.size() == 1) {
        p.file_name = files.front().file_name;
        p.source_format = files.front().source_format;
    } else {
        p.file_name = std::to_string(files.size()) + " source files";
        p.source_format = "Merged import";
    }
    // The best-mapped file decides for the whole selection: files with 3 and 6 mapped fields give
    // "High".
    p.confidence = tally.max_mapped_fields >= 5 ? "High" : "Medium";
    p.total_records = tally.total;
    p.ready_records = tally.ready;
    p.mapped_fields = tally.max_mapped_fields;
    p.unique_journals = tally.journal_titles.size();
    // An empty map has no first or last entry to read, so without years the range keeps its
    // defaults. The range must be read before the map is moved below.
    if (!tally.years.empty()) {
        p.year_min = tally.years.begin()->first;
        p.year_max = tally.years.rbegin()->first;
    }
    p.years = std::move(tally.years);
    p.issues = issues_of(tally);
    p.papers = std::move(tally.papers);
    std::vector<JournalIssnCount> journal_counts;
    journal_counts.reserve(tally.journal_pairs.size());
    for (const auto& [pair, papers] : tally.journal_pairs) journal_counts.push_back({pair.first, pair.second, papers});
    p.journals = match_journal_titles(journal_counts);
    // Relies on the exact text "Unmatched", which match_journal_in sets when neither an ISSN nor a
    // title was found.
    for (const JournalMatchPreview& journal : p.journals) {
        if (journal.matched_by != "Unmatched") ++p.matched_journals;
    }
    return p;
}

}  // namespace

Json to_json(const SourceFileSummary& s) {
    Json out = Json::object();
    out["fileName"] = s.file_name;
    out["sourceFormat"] = s.source_format;
    out["totalRecords"] = s.total_records;
    out["keptRecords"] = s.kept_records;
    out["duplicateRecords"] = s.duplicate_records;
    return out;
}

Json to_json(const DuplicateSample& d) {
    Json out = Json::object();
    out["fileName"] = d.file_name;
    out["title"] = d.title;
    out["year"] = optional_json(d.year);
    out["journal"] = d.journal;
    out["doi"] = d.doi;
    out["matchedOn"] = d.matched_on;
    return out;
}

Json to_json(const MultiImportPreview& m) {
    Json out = Json::object();
    out["combined"] = to_json(m.combined);
    Json files = Json::array(), samples = Json::array();
    for (const auto& file : m.files) files.push_back(to_json(file));
    for (const auto& sample : m.duplicate_samples) samples.push_back(to_json(sample));
    out["files"] = std::move(files);
    out["duplicateRecords"] = m.duplicate_records;
    out["duplicateSamples"] = std::move(samples);
    return out;
}

// Fails on an empty selection, which also guarantees the non-empty path list that combined_preview
// needs.
Result<MultiImportPreview> scan_sources(const std::vector<std::string>& paths, const SourceMappings& mappings) {
    if (paths.empty()) return fail("Choose at least one source file to import.");
    Deduper deduper;
    Tally tally;
    std::vector<SourceFileSummary> files;
    ProgressMeter progress(sources_size(paths));
    // Size of the files already finished, so progress runs on across files: 10 bytes into a second
    // file after one of 100 bytes is reported as 110.
    uint64_t bytes_before = 0;
    for (const auto& path : paths) {
        SourceFile file = TRY(SourceFile::open(path, mappings.for_path(path)));
        SourceFileSummary summary{file.file_name(), file.source_format(), 0, 0, 0};
        TRY_VOID(file.for_each_record([&](SourceRecord&& record) -> Status {
            if (cancel_requested()) return fail("The inspection was cancelled.");
            progress.step(summary.file_name, bytes_before + file.bytes_streamed());
            ++summary.total_records;
            ++tally.total;
            // Counted before the early returns below, so a short row is reported even if it is
            // also untitled or a duplicate.
            if (record.column_fit == ColumnFit::fewer) ++tally.incomplete;
            if (record.column_fit == ColumnFit::more) ++tally.extra;
            // Tested before the duplicate check, so a cut-off record never reaches the Deduper and
            // cannot turn a later complete copy into a duplicate.
            if (record.cut_off) {
                ++tally.unfinished;
                return {};
            }
            if (record.title.empty()) {
                ++tally.untitled;
                return {};
            }
            if (auto reason = deduper.check(record.title, record.doi, record.publication_year)) {
                ++summary.duplicate_records;
                ++tally.duplicates;
                if (tally.duplicate_samples.size() < kDuplicateSampleLimit) {
                    tally.duplicate_samples.push_back(DuplicateSample{summary.file_name, record.title, record.publication_year,
                                                                      record.source_title, record.doi, std::string(*reason)});
                }
                return {};
            }
            ++summary.kept_records;
            count_kept(tally, record);
            return {};
        }));
        tally.max_mapped_fields = std::max(tally.max_mapped_fields, file.mapped_fields());
        bytes_before += file.file_size();
        files.push_back(std::move(summary));
    }
    // total includes records that will not be saved, so a file with nothing but untitled rows
    // still gets a preview, with 0 ready records.
    if (tally.total == 0) return fail("The selected files contain no research records.");

    MultiImportPreview preview;
    preview.duplicate_records = tally.duplicates;
    preview.duplicate_samples = std::move(tally.duplicate_samples);
    // Must run before files is moved on the next line, since it takes the file name and the file
    // count from that list.
    preview.combined = combined_preview(paths, files, std::move(tally));
    preview.files = std::move(files);
    return preview;
}

// Scans one path with an empty column mapping and passes on only the combined part; the file
// summary and the duplicate samples are dropped.
Result<ImportPreview> inspect_import(const std::string& path) {
    MultiImportPreview preview = TRY(scan_sources({path}, ColumnMapping{}));
    return std::move(preview.combined);
}

Result<MultiImportPreview> inspect_import_many(const std::vector<std::string>& paths, const SourceMappings& mappings) {
    return scan_sources(paths, mappings);
}
