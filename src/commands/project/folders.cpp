/*
 * Creates project folders, reads a saved one back as a summary with a preview, and opens its
 * database for screening. Creation builds everything in a uniquely named sibling folder:
 * subfolders first, then the database, metadata.json and settings.json. One rename then gives it
 * the chosen name, so a failure before that puts nothing at the chosen path. Opening goes from
 * cheap checks to costly ones: folder and files, identity, a first read of the database,
 * migration, then the queries that fill the result. A failing step returns early through TRY, and
 * with_sentence supplies the words the user sees.
 */
#include "commands/project/folders.h"

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unordered_set>

#include "commands/project/metadata.h"
#include "commands/schema/migrations.h"
#include "core/clock.h"
#include "core/ids.h"
#include "core/text.h"

namespace {

// Stored in metadata.json as words for a reader; read_project_identity takes only projectId and
// name, so this text has no effect on opening a project.
constexpr const char* kDedupRule = "same non-empty DOI, else same normalized title + year; first kept";
// Written byte for byte, so the closing newline is part of the file, unlike in metadata.json.
constexpr std::string_view kSettingsJson = "{\n  \"version\": 1\n}\n";

// metadata.json: two-space indentation, keys in byte order, no trailing newline.
Result<std::string> metadata_text(const std::string& project_id, const std::string& name, const std::string& created_at,
                                  int64_t schema_version, const std::vector<SourceEntry>& sources) {
    nlohmann::json meta = nlohmann::json::object();  // a sorted map: keys come out in byte order
    meta["createdAt"] = created_at;
    meta["dedupRule"] = kDedupRule;
    meta["name"] = name;
    meta["projectId"] = project_id;
    meta["schemaVersion"] = schema_version;
    meta["sources"] = nlohmann::json::array();
    for (const auto& s : sources) {
        meta["sources"].push_back({{"duplicatesSkipped", s.duplicates_skipped}, {"fileName", s.file_name},
                                   {"format", s.format}, {"recordCount", s.record_count},
                                   {"recordsSkipped", s.records_skipped}, {"sha256", s.sha256}});
    }
    // A new project has not been changed yet, so both times hold the same string.
    meta["updatedAt"] = created_at;
    try {
        // dump throws when a string is not valid UTF-8, and a file name on Linux may hold any
        // bytes. The catch turns that into an ordinary failure, so callers need to handle only a
        // Result.
        return meta.dump(2);
    } catch (const nlohmann::json::exception&) {
        return fail("Project metadata could not be prepared.");
    }
}

// Creates a new file and returns success only after its bytes were flushed and synced. Any failure
// gives the same sentence and may leave a partial file behind, which create_project tolerates
// because it writes inside the temporary folder.
Status write_file_at(const std::filesystem::path& path, std::string_view bytes) {
    // The "x" makes fopen fail when the name is already taken, so an existing file is not
    // truncated.
    FILE* file = std::fopen(path.c_str(), "wbx");
    if (!file) return fail("Project metadata could not be saved.");
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The call stands to the left of && ok so that it runs even after an earlier failure; written
    // the other way round, a short write would skip fclose and leak the handle. The order matters
    // too: fflush hands the buffered bytes to the kernel, and fsync can push to disk only what the
    // kernel already has.
    ok = (std::fflush(file) == 0) && ok;
    ok = (::fsync(fileno(file)) == 0) && ok;
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) return fail("Project metadata could not be saved.");
    return {};
}

// Removes the temporary folder unless the project was moved into place.
struct TemporaryFolder {
    std::filesystem::path path;
    // Starts false, so every early return deletes the folder; create_project sets it once the
    // rename has succeeded.
    bool keep = false;
    ~TemporaryFolder() {
        if (keep) return;
        // The error_code overload keeps remove_all from throwing filesystem errors out of a
        // destructor, where an exception would end the program. A folder that cannot be removed is
        // left without a message.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// Lays out cache, exports and logs under the given folder. An empty list of files is not required:
// this runs before the database and the JSON files are written.
Status make_project_folders(const std::filesystem::path& folder) {
    std::error_code ec;
    // create_directories also makes the project folder itself on the way to cache, which is why
    // this comes before the plain mkdir calls, which need their parent to exist.
    std::filesystem::create_directories(folder / "cache", ec);
    if (ec) return fail("The project folder could not be created at that location.");
    for (const char* name : {"exports", "logs"}) {
        if (::mkdir((folder / name).c_str(), 0777) != 0) return fail("The project folder could not be created at that location.");
    }
    return {};
}

// Renames the folder into place without ever replacing what may have appeared there meanwhile.
Status activate(const std::filesystem::path& temporary, const std::filesystem::path& final_path) {
    // With RENAME_NOREPLACE the kernel tests and renames in one step, so a project created at this
    // name after the earlier exists check makes the call fail and stays untouched. A plain rename
    // could replace an empty folder there.
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, final_path.c_str(), RENAME_NOREPLACE) != 0) {
        return fail("The project could not be activated at the chosen location.");
    }
    // Syncing the parent folder makes the new name itself durable. It is best effort: the project
    // is already in place by now, so a failure here is not reported. A relative path without a
    // parent uses the current folder.
    int dir = ::open(final_path.parent_path().empty() ? "." : final_path.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

}  // namespace

// A path ending in a slash has an empty last part and therefore no extension, so
// "/data/Foo.vantrel/" would fail the .vantrel checks unless it is cut to "/data/Foo.vantrel". The
// size test keeps the root "/" from becoming empty.
std::string without_trailing_separators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Takes the last path part without its final extension: "/data/Review.v2.vantrel" gives
// "Review.v2". A name that is not valid UTF-8 falls back to the default, since it goes into JSON,
// where such bytes cannot be written.
std::string project_name_of(const std::filesystem::path& project_path) {
    std::string stem = project_path.stem().string();
    if (stem.empty() || !is_valid_utf8(stem)) return kDefaultProjectName;
    return stem;
}

Json to_json(const ProjectCommitSummary& s) {
    Json out = Json::object();
    out["projectId"] = s.project_id;
    out["projectPath"] = s.project_path;
    out["projectName"] = s.project_name;
    out["recordCount"] = s.record_count;
    out["schemaVersion"] = s.schema_version;
    out["sourceSha256"] = s.source_sha256;
    out["duplicatesSkipped"] = s.duplicates_skipped;
    out["recordsSkipped"] = s.records_skipped;
    return out;
}

// Each half is turned into JSON by the overload for its own type.
Json to_json(const OpenProjectResult& result) {
    Json out = Json::object();
    out["dataset"] = to_json(result.dataset);
    out["project"] = to_json(result.project);
    return out;
}

// Builds a complete project or returns a failure. The caller's write function fills the database
// and reports its sources, from which the metadata and the summary are made. It runs after
// migration, so the tables exist, and before the checkpoint, so its rows are included.
Result<ProjectCommitSummary> create_project(const std::string& project_path_text, size_t source_count,
                                            const WriteSources& write) {
    // The count is used for this test alone, made before anything touches the disk.
    if (source_count == 0) return fail("Choose at least one source file to import.");
    const std::filesystem::path project_path(without_trailing_separators(project_path_text));
    std::error_code ec;
    if (std::filesystem::exists(project_path, ec)) {
        return fail("A project already exists at that location. Choose a new project name.");
    }
    // A name that is just ".vantrel" is refused as well: std::filesystem treats the leading dot as
    // part of the stem and reports no extension.
    if (project_path.extension() != ".vantrel" || project_path.stem().empty()) {
        return fail("Vantrel projects must use the .vantrel extension.");
    }
    // A project is made inside a folder the user chose; a mistyped folder is not created.
    if (project_path.has_parent_path() && !std::filesystem::is_directory(project_path.parent_path(), ec)) {
        // A bare name such as Foo.vantrel has no parent path to test and is made in the current
        // folder.
        return fail("Choose a folder that exists.");
    }

    const std::string project_id = new_uuid_v4();
    std::filesystem::path temporary_path = project_path;
    // replace_extension adds the missing dot, so Foo.vantrel becomes Foo.vantrel.creating-
    // followed by the project id. Staying in the same parent folder matters, because a rename
    // cannot cross file systems.
    temporary_path.replace_extension("vantrel.creating-" + project_id);
    TRY_VOID(make_project_folders(temporary_path));
    TemporaryFolder temporary{temporary_path};

    int64_t schema_version = 0;
    WrittenSources written;
    // Taken once and passed to both write and the metadata, so the two work from the same time.
    const std::string created_at = now_rfc3339();
    {
        // The inner block ends this connection's scope before the metadata is written and the
        // folder is renamed.
        Database database =
            TRY(with_sentence(Database::open(temporary_path / "dataset.db"), "The project could not be prepared at that location."));
        // SQLite leaves foreign keys unenforced unless a connection asks for them, and ignores the
        // request inside a transaction, so it comes before migrating and writing.
        TRY_VOID(with_sentence(database.execute("PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL;"),
                               "The project database could not be prepared."));
        schema_version = TRY(migrate(database));
        written = TRY(write(database, created_at));
        // Copies what write committed from the write-ahead log into dataset.db and empties the
        // log, so the main file holds the data before the folder moves.
        TRY_VOID(with_sentence(database.execute("PRAGMA wal_checkpoint(TRUNCATE);"), "The project could not be finalized."));
    }

    const std::string name = project_name_of(project_path);
    std::string metadata = TRY(metadata_text(project_id, name, created_at, schema_version, written.sources));
    TRY_VOID(write_file_at(temporary_path / "metadata.json", metadata));
    TRY_VOID(write_file_at(temporary_path / "settings.json", kSettingsJson));
    // Comes after both JSON files because this is the moment the project becomes visible; anything
    // written later could be missing from a project that already looks finished.
    TRY_VOID(activate(temporary_path, project_path));
    temporary.keep = true;

    ProjectCommitSummary summary;
    summary.project_id = project_id;
    // JSON needs valid UTF-8 while a path may hold any bytes, so this is text for display and may
    // differ from the real path.
    summary.project_path = utf8_lossy(project_path.string());
    summary.project_name = name;
    summary.schema_version = schema_version;
    summary.source_sha256 = written.combined_sha256;
    // Totals are summed over the sources: two files that kept 40 and 25 records give a
    // record_count of 65.
    for (const auto& source : written.sources) {
        summary.record_count += source.record_count;
        summary.duplicates_skipped += source.duplicates_skipped;
        summary.records_skipped += source.records_skipped;
    }
    return summary;
}

namespace {

// An aggregate without GROUP BY returns one row even for an empty table, where MAX and SUM are
// NULL; COALESCE turns those into '' and 0. With several imports the hash is the greatest one by
// text order.
constexpr const char* kSelectImportTotals = R"sql(SELECT COUNT(*), COALESCE(MAX(source_sha256), ''),
                    COALESCE(SUM(record_count), 0), COALESCE(SUM(duplicates_skipped), 0),
                    COALESCE(SUM(records_skipped), 0)
             FROM imports)sql";
// Papers without a year are left out, so the counts may add up to less than the number of papers.
constexpr const char* kSelectYearHistogram = R"sql(SELECT publication_year, COUNT(*)
                 FROM papers WHERE publication_year IS NOT NULL
                 GROUP BY publication_year ORDER BY publication_year)sql";
// A preview of the first 100 papers by rowid. Year and citation count stay NULL when absent, so
// unknown can be told from zero, while absent texts become ''.
constexpr const char* kSelectSamplePapers = R"sql(SELECT title, COALESCE(authors_raw, ''), publication_year,
                        COALESCE(source_title, ''), citation_count,
                        COALESCE(doi, ''), COALESCE(issn, '')
                 FROM papers ORDER BY rowid LIMIT 100)sql";
// Grouping by title and ISSN gives one row per spelling: a title with 3 papers under one ISSN and
// 2 without any yields two rows, 3 and 2.
constexpr const char* kSelectJournals = R"sql(SELECT source_title, COALESCE(issn, ''), COUNT(*)
                 FROM papers
                 WHERE source_title IS NOT NULL AND TRIM(source_title) != ''
                 GROUP BY source_title, issn ORDER BY source_title)sql";
// Uses the same title filter as the journal query but ignores ISSN, so the two rows of such a
// title count once.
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
        // The first row that cannot be read ends the whole query with a failure; rows handed over
        // before it have already reached the caller's containers.
        TRY_VOID(with_sentence(read_row(statement), damaged));
    }
}

Result<uint64_t> single_count(Database& database, const char* sql, const char* sentence) {
    Statement statement = TRY(with_sentence(database.prepare(sql), sentence));
    bool has_row = TRY(with_sentence(statement.step(), sentence));
    if (!has_row) return fail(sentence);
    return with_sentence(statement.column_int<uint64_t>(0), sentence);
}

// SQLite opens files lazily, so a file that is not a database (or a truncated
// one) only shows when it is first read; and an empty file reads as an empty
// database. Both are refused here, before migrating could write to them.
Status check_project_database(Database& database) {
    uint64_t tables = TRY(with_sentence(single_count(database, "SELECT COUNT(*) FROM sqlite_master", ""),
                                        "The project could not be opened."));
    // sqlite_master lists indexes, views and triggers as well as tables, so zero means a database
    // with no schema at all.
    if (tables == 0) return fail("The project import history is missing.");
    return {};
}

}  // namespace

// Rebuilds from a saved folder the kind of preview an import gives, plus the project summary. It
// may write, since migrate can bring an older schema up to date.
Result<OpenProjectResult> open_project(const std::string& typed_path) {
    const std::string project_path_text = without_trailing_separators(typed_path);
    const std::filesystem::path folder(project_path_text);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec) || folder.extension() != ".vantrel") {
        return fail("Choose a Vantrel project folder ending in .vantrel.");
    }
    if (!std::filesystem::is_regular_file(folder / "metadata.json", ec) ||
        !std::filesystem::is_regular_file(folder / "dataset.db", ec)) {
        return fail("This project is incomplete or some required files are missing.");
    }
    // Read before the database is opened, so damaged metadata is reported without touching
    // dataset.db.
    ProjectIdentity identity = TRY(read_project_identity(folder));
    Database database = TRY(with_sentence(Database::open(folder / "dataset.db"), "The project could not be opened."));
    TRY_VOID(check_project_database(database));
    const int64_t schema_version = TRY(migrate(database));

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
        // The totals row exists even when the table is empty, so the count is what reveals a
        // project without imports.
        if (import_count == 0) return fail(missing);
    }

    ImportPreview& dataset = result.dataset;
    dataset.source_path = project_path_text;
    // Zero was refused above, so the other branch means two or more: three imports read "3 merged
    // source files".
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
    // The first and last keys are the extremes because years is kept in key order. Without any
    // dated paper both limits keep their defaults.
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
                              paper.year = TRY(row.column_optional_int<int32_t>(2));
                              paper.journal = TRY(row.column_text(3));
                              paper.citations = TRY(row.column_optional_int<uint32_t>(4));
                              paper.doi = TRY(row.column_text(5));
                              paper.issn = TRY(row.column_text(6));
                              dataset.papers.push_back(std::move(paper));
                              return {};
                          }));
    // A journal counts as matched once, whichever of its ISSN spellings matched.
    std::unordered_set<std::string> matched_titles;
    TRY_VOID(for_each_row(database, kSelectJournals, "Journal data could not be prepared.", "Journal data could not be read.",
                          "A journal record is damaged.", [&](Statement& row) -> Status {
                              std::string title = TRY(row.column_text(0));
                              std::string issn = TRY(row.column_text(1));
                              uint64_t papers = TRY(row.column_int<uint64_t>(2));
                              dataset.journals.push_back(match_journal(title, issn, papers));
                              // The set is keyed by title, so a title matched under two ISSNs adds
                              // two entries to journals but one to matched_journals.
                              if (dataset.journals.back().matched_by != "Unmatched") matched_titles.insert(title);
                              return {};
                          }));
    dataset.matched_journals = matched_titles.size();
    // Counted separately because papers holds at most 100 sample rows.
    dataset.total_records = TRY(single_count(database, "SELECT COUNT(*) FROM papers", "The project record count could not be read."));
    dataset.ready_records = dataset.total_records;
    dataset.unique_journals = TRY(single_count(database, kCountDistinctJournals, "The project journal count could not be read."));
    return result;
}

// Opens the database for screening and migrates it first, so the caller can rely on the current
// schema. The metadata is not read here.
Result<Database> open_project_database(const std::string& project_path) {
    const std::filesystem::path database_path = std::filesystem::path(without_trailing_separators(project_path)) / "dataset.db";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(database_path, ec)) return fail("Open a valid Vantrel project before screening.");
    Database database =
        TRY(with_sentence(Database::open(database_path), "The project could not be opened for screening."));
    TRY_VOID(migrate(database));
    return database;
}
