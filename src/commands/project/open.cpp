/*
 * Opens a saved project and gathers what the page shows about it: a summary from the import
 * history and a preview from the papers. Control runs straight through open_project: path checks,
 * the shared database opener, import totals, duplicate counts, then years, sample papers and
 * journals. Each query has its own sentences for failure, and the first failure ends the opening,
 * so a caller gets a complete result or none.
 */
#include "commands/project/open.h"

#include <filesystem>
#include <algorithm>

#include "commands/project/database.h"
#include "duplicates/duplicate_queue.h"
#include "journals/journal_rows.h"
#include "journals/matching.h"
#include "sources/columns.h"

Json to_json(const OpenProjectResult& result) {
    Json out = Json::object();
    out["dataset"] = to_json(result.dataset);
    out["project"] = to_json(result.project);
    return out;
}

namespace {

// Returns one row even when imports is empty, with COALESCE replacing the NULLs of MAX and SUM.
// When imports differ in hash, the greatest by text order stands for them all.
constexpr const char* kSelectImportTotals = R"sql(SELECT COUNT(*), COALESCE(MAX(source_sha256), ''),
                    COALESCE(SUM(record_count), 0), COALESCE(SUM(duplicates_skipped), 0),
                    COALESCE(SUM(records_skipped), 0)
             FROM imports)sql";
// Undated papers are skipped, so this histogram can cover fewer papers than total_records.
constexpr const char* kSelectYearHistogram = R"sql(SELECT publication_year, COUNT(*)
                 FROM papers WHERE publication_year IS NOT NULL
                 GROUP BY publication_year ORDER BY publication_year)sql";
// The LIMIT keeps the preview small however large the project is. Columns are read by position in
// open_project, so their order must match there.
constexpr const char* kSelectSamplePapers = R"sql(SELECT title, COALESCE(authors_raw, ''), publication_year,
                        COALESCE(source_title, ''), citation_count,
                        COALESCE(doi, ''), COALESCE(issn, '')
                 FROM papers ORDER BY rowid LIMIT 100)sql";
// One title can fill several rows, one for each ISSN stored with it. Titles that are NULL or only
// spaces are dropped, as in the distinct count below.
constexpr const char* kSelectJournals = R"sql(SELECT source_title, COALESCE(issn, ''), COUNT(*)
                 FROM papers
                 WHERE source_title IS NOT NULL AND TRIM(source_title) != ''
                 GROUP BY source_title, issn ORDER BY source_title)sql";
constexpr const char* kCountDistinctJournals = R"sql(SELECT COUNT(DISTINCT source_title) FROM papers
             WHERE source_title IS NOT NULL AND TRIM(source_title) != '')sql";

// Runs a query and hands every row to `read_row`, with the three sentences of its kind of data.
template <class F>
Status for_each_row(Database& database, const char* sql, const char* cannot_prepare, const char* cannot_read,
                    const char* damaged, F&& read_row) {
    Statement statement = TRY(with_sentence(database.prepare(sql), cannot_prepare));
    for (;;) {
        bool has_row = TRY(with_sentence(statement.step(), cannot_read));
        if (!has_row) return {};
        // read_row returns a Status, so a column that fails to read inside it stops the loop and
        // reaches the user as the "damaged" sentence.
        TRY_VOID(with_sentence(read_row(statement), damaged));
    }
}

// For queries that give one number in one row. Preparing, stepping and reading share a sentence,
// since the user can do nothing different about each.
Result<uint64_t> single_count(Database& database, const char* sql, const char* sentence) {
    Statement statement = TRY(with_sentence(database.prepare(sql), sentence));
    bool has_row = TRY(with_sentence(statement.step(), sentence));
    if (!has_row) return fail(sentence);
    return with_sentence(statement.column_int<uint64_t>(0), sentence);
}

}  // namespace

Result<OpenProjectResult> open_project(const std::string& typed_path) {
    // Needed before the extension test, because a path typed with a trailing slash has no
    // extension.
    const std::string project_path_text = without_trailing_separators(typed_path);
    const std::filesystem::path folder(project_path_text);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec) || folder.extension() != ".vantrel") {
        return fail("Choose a Vantrel project folder ending in .vantrel.");
    }
    // A .vantrel folder without its database or its metadata is an incomplete
    // project, whichever of the two is missing (the shared opener calls a
    // folder with neither no project at all, as the other commands say).
    if (!std::filesystem::is_regular_file(folder / "metadata.json", ec) ||
        !std::filesystem::is_regular_file(folder / "dataset.db", ec)) {
        return fail("This project is incomplete or some required files are missing.");
    }
    // The references below point into this object, so it has to stay in scope until the last query
    // has run.
    ProjectDatabase opened = TRY(open_project_database(project_path_text, ProjectAccess::read));
    Database& database = opened.database;
    const ProjectIdentity& identity = opened.identity;
    const int64_t schema_version = opened.schema_version;

    OpenProjectResult result;
    ProjectCommitSummary& project = result.project;
    project.project_id = identity.project_id;
    project.project_name = identity.name;
    project.project_path = project_path_text;
    project.schema_version = schema_version;

    uint64_t import_count = 0;
    {
        constexpr const char* missing = "The project import history is missing.";
        Statement totals = TRY(with_sentence(database.prepare(kSelectImportTotals), missing));
        if (!TRY(with_sentence(totals.step(), missing))) return fail(missing);
        import_count = TRY(with_sentence(totals.column_int<uint64_t>(0), missing));
        project.source_sha256 = TRY(with_sentence(totals.column_text(1), missing));
        project.record_count = TRY(with_sentence(totals.column_int<uint64_t>(2), missing));
        project.duplicates_skipped = TRY(with_sentence(totals.column_int<uint64_t>(3), missing));
        project.records_skipped = TRY(with_sentence(totals.column_int<uint64_t>(4), missing));
        // COUNT(*) is what tells an empty history apart, as the sums read 0 in either case.
        // Failing here also spares the duplicate counts and the preview queries.
        if (import_count == 0) return fail(missing);
    }
    // Kept apart from duplicates_skipped: these two are counted from the database at each opening,
    // while that one is summed from the import rows.
    project.possible_duplicates = TRY(count_possible_duplicates(database));
    project.reviewer_duplicates = TRY(count_reviewer_duplicates(database));

    ImportPreview& dataset = result.dataset;
    dataset.source_path = project_path_text;
    // A single import shows its own file name; four show "4 merged source files". Zero cannot
    // reach this point.
    if (import_count == 1) {
        constexpr const char* missing = "The project import history is missing.";
        Statement name = TRY(with_sentence(database.prepare("SELECT source_file_name FROM imports"), missing));
        if (!TRY(with_sentence(name.step(), missing))) return fail(missing);
        dataset.file_name = TRY(with_sentence(name.column_text(0), missing));
    } else {
        dataset.file_name = std::to_string(import_count) + " merged source files";
    }
    dataset.source_format = "Saved Vantrel project";
    dataset.confidence = "High";
    dataset.mapped_fields = kCoreFieldCount;

    TRY_VOID(for_each_row(database, kSelectYearHistogram, "Publication-year data could not be prepared.",
                          "Publication-year data could not be read.", "A publication-year value is damaged.",
                          [&](Statement& row) -> Status {
                              int32_t year = TRY(row.column_int<int32_t>(0));
                              dataset.years[year] = TRY(row.column_int<uint64_t>(1));
                              return {};
                          }));
    // Relies on years being ordered by key: with 1998, 2004 and 2021 the limits become 1998 and
    // 2021. An empty histogram leaves them at their defaults.
    if (!dataset.years.empty()) {
        dataset.year_min = dataset.years.begin()->first;
        dataset.year_max = dataset.years.rbegin()->first;
    }
    TRY_VOID(for_each_row(database, kSelectSamplePapers, "Project records could not be prepared.",
                          "Project records could not be read.", "A project record is damaged.",
                          [&](Statement& row) -> Status {
                              PaperPreview paper;
                              paper.title = TRY(row.column_text(0));
                              paper.authors = TRY(row.column_text(1));
                              // An absent year stays empty instead of becoming 0, and the same
                              // goes for citations, where 0 is a real value.
                              paper.year = TRY(row.column_optional_int<int32_t>(2));
                              paper.journal = TRY(row.column_text(3));
                              paper.citations = TRY(row.column_optional_int<uint32_t>(4));
                              paper.doi = TRY(row.column_text(5));
                              paper.issn = TRY(row.column_text(6));
                              dataset.papers.push_back(std::move(paper));
                              return {};
                          }));
    // Rows are gathered first and matched afterwards in one call, so the matcher receives all
    // ISSNs of a title together with their paper counts.
    std::vector<JournalIssnCount> journal_counts;
    TRY_VOID(for_each_row(database, kSelectJournals, "Journal data could not be prepared.", "Journal data could not be read.",
                          "A journal record is damaged.", [&](Statement& row) -> Status {
                              JournalIssnCount count;
                              count.title = TRY(row.column_text(0));
                              count.issn = TRY(row.column_text(1));
                              count.papers = TRY(row.column_int<uint64_t>(2));
                              journal_counts.push_back(std::move(count));
                              return {};
                          }));
    dataset.journals = match_journal_titles(journal_counts);
    // Counts the entries the matcher returned, not the rows read from the query, so a title's
    // several ISSN rows are not counted here one by one.
    dataset.matched_journals = static_cast<uint64_t>(std::ranges::count_if(
        dataset.journals, [](const JournalMatchPreview& journal) { return journal.matched_by != "Unmatched"; }));
    // Asked of the whole table, since the sample in papers stops at 100.
    dataset.total_records = TRY(single_count(database, "SELECT COUNT(*) FROM papers", "The project record count could not be read."));
    // Papers in a saved project have already been imported, so all of them count as ready.
    dataset.ready_records = dataset.total_records;
    // Counts titles in the database directly and does not depend on how the matcher grouped them.
    dataset.unique_journals = TRY(single_count(database, kCountDistinctJournals, "The project journal count could not be read."));
    return result;
}
