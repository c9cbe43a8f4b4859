/*
 * Fills a new project's database from source files. write_sources opens one transaction and passes
 * each path to write_source, which streams the records and turns each into a paper, a ledger row
 * or a skipped count. One Deduper serves all the files, so a record can be a duplicate of one in
 * an earlier file. The secondary indexes are dropped before the first row and rebuilt after the
 * last, then the possible duplicates are searched and the transaction commits. The commit_
 * functions hand this work to create_project as a callback.
 */
#include "commands/import/commit.h"

#include <fcntl.h>
#include <unistd.h>

#include "commands/schema/paper_texts.h"
#include "core/digest.h"
#include "core/file_descriptor.h"
#include "core/ids.h"
#include "core/kill_point.h"
#include "core/progress.h"
#include "duplicates/dedup.h"
#include "duplicates/duplicate_queue.h"
#include "duplicates/ledger_record.h"
#include "journals/matching.h"
#include "sources/doi.h"
#include "sources/source_file.h"

namespace {

// The counts start at 0 because papers and ledger rows carry this import's id, so its row goes in
// before they can be counted.
constexpr const char* kInsertImport = R"sql(INSERT INTO imports(
                        id, source_file_name, source_sha256, source_format,
                        imported_at, record_count, duplicates_skipped, records_skipped
                    ) VALUES (?1, ?2, ?3, ?4, ?5, 0, 0, 0))sql";
constexpr const char* kInsertPaper = R"sql(INSERT INTO papers(
                            id, import_id, source_row, title, authors_raw,
                            publication_year, source_title, doi, issn,
                            citation_count, document_type, language
                        ) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12))sql";
constexpr const char* kInsertDuplicate = R"sql(INSERT INTO import_duplicates(
                            id, import_id, source_row, title, publication_year,
                            source_title, doi, matched_on, kept_paper_id, record_json
                        ) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10))sql";
// SQLite leaves sql NULL for the indexes it makes itself for PRIMARY KEY and UNIQUE; those cannot
// be dropped, so they are left out.
constexpr const char* kSelectSecondaryIndexes = R"sql(SELECT name, sql FROM sqlite_master
             WHERE type = 'index' AND sql IS NOT NULL AND tbl_name IN ('papers', 'import_duplicates'))sql";
constexpr const char* kUpdateImportCounts = R"sql(UPDATE imports SET record_count = ?1, duplicates_skipped = ?2,
                                        records_skipped = ?3
                     WHERE id = ?4)sql";

// The file's digest, read again in 64 KiB chunks: what was read at commit time is what is recorded.
Result<std::string> file_digest(const std::filesystem::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return fail("The source file could not be reopened for saving.");
    Sha256 sha;
    std::string chunk(65536, '\0');
    for (;;) {
        ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
        // A signal can interrupt the read before any byte arrives; that is no failure, so the read
        // is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail("The source file could not be verified.");
        if (n == 0) break;
        // Only the n bytes just read are hashed, since the rest of the buffer may hold an older
        // chunk. A file of 150000 bytes can arrive as 65536, 65536 and 18928.
        sha.update(std::string_view(chunk.data(), static_cast<size_t>(n)));
    }
    return sha.hex();
}

// Writes one file's import row, papers and ledger rows; returns its metadata entry.
Result<SourceEntry> write_source(Database& database, Deduper& deduper, const std::string& path,
                                 const ColumnMapping& mapping, const std::string& imported_at, ProgressMeter& progress,
                                 uint64_t bytes_before) {
    SourceFile file = TRY(SourceFile::open(path, mapping));
    const std::string import_id = new_uuid_v4();
    // The three zeros are the kept, duplicate and skipped counts, which the record callback below
    // raises.
    SourceEntry entry{file.source_format(), file.file_name(), TRY(file_digest(path)), 0, 0, 0};

    {
        Statement insert_import =
            TRY(with_sentence(database.prepare(kInsertImport), "The import history could not be prepared."));
        TRY_VOID(with_sentence(insert_import.execute(import_id, entry.file_name, entry.sha256, entry.format, imported_at),
                               "The import history could not be prepared."));
    }
    Statement insert_paper =
        TRY(with_sentence(database.prepare(kInsertPaper), "The project records could not be prepared for saving."));
    PaperTextsWriter insert_texts =
        TRY(with_sentence(PaperTextsWriter::prepare(database), "The project records could not be prepared for saving."));
    Statement insert_duplicate =
        TRY(with_sentence(database.prepare(kInsertDuplicate), "The duplicate ledger could not be prepared."));

    // Returning {} counts as success, so a skipped or duplicate record does not fail the import; a
    // record that cannot be written does.
    TRY_VOID(file.for_each_record([&](SourceRecord&& record) -> Status {
        // The position covers all files: with 300 bytes in the files before and 50 streamed from
        // this one, it is 350. It comes before the skip test, so skipped records move it too.
        progress.step(entry.file_name, bytes_before + file.bytes_streamed());
        // These records leave only a count, with no paper and no ledger row. They also never reach
        // the deduper, so a later complete record is not matched against them.
        if (record.title.empty() || record.cut_off) {
            ++entry.records_skipped;
            return {};
        }
        // The id is made before the check because match takes it along with the record; for a
        // duplicate it goes unused as a paper id.
        const std::string paper_id = new_uuid_v4();
        const std::string original = record.original_fields.to_json_text();
        if (auto duplicate = deduper.match(record.title, record.doi, record.publication_year, paper_id)) {
            // The fields are given by position. The last two stay empty: this record never became
            // a paper, so there is no paper id to keep.
            LedgerRecord whole{record.title, record.authors_raw, record.publication_year, record.source_title,
                               normalize_doi(record.doi), normalize_issn(record.issn), record.citation_count,
                               original, record.document_type, record.language, {}, {}};
            const std::string whole_json =
                TRY(with_sentence(ledger_record_json(whole), "A duplicate record could not be logged."));
            // The ledger row points to the paper that was kept and also carries the whole record
            // as JSON, as its columns hold only part of it.
            TRY_VOID(with_sentence(insert_duplicate.execute(new_uuid_v4(), import_id, record.source_row, record.title,
                                                            record.publication_year, record.source_title,
                                                            normalize_doi(record.doi), duplicate->reason,
                                                            duplicate->kept_id, whole_json),
                                   "A duplicate record could not be logged."));
            ++entry.duplicates_skipped;
            return {};
        }
        auto inserted = insert_paper.execute(paper_id, import_id, record.source_row, record.title, record.authors_raw,
                                             record.publication_year, record.source_title, normalize_doi(record.doi),
                                             normalize_issn(record.issn), record.citation_count,
                                             record.document_type, record.language);
        // The texts row names the paper, so it is written only once the paper is in. Either
        // failure ends in the same message with the file and row.
        if (inserted) {
            inserted = insert_texts.write(paper_id, record.abstract, record.author_keywords, record.index_keywords, original);
        }
        if (!inserted) return fail(entry.file_name + " row " + std::to_string(record.source_row) + " could not be saved.");
        ++entry.record_count;
        kill_point("commit-row");
        return {};
    }));

    // Each record that did not fail raised exactly one count. With 100 records, 3 without a title
    // and 7 duplicates, the row gets 90, 7 and 3.
    Statement update = TRY(with_sentence(database.prepare(kUpdateImportCounts), "The import history could not be saved."));
    TRY_VOID(with_sentence(update.execute(entry.record_count, entry.duplicates_skipped, entry.records_skipped, import_id),
                           "The import history could not be saved."));
    return entry;
}

// The definitions of the secondary indexes on the tables a commit fills, which
// are dropped: building an index once over all rows is several times faster
// than growing it row by row, and make_indexes brings back the same schema.
Result<std::vector<std::string>> drop_indexes(Database& database) {
    constexpr const char* sentence = "The project database could not be prepared.";
    // The list is read to its end and the statement closed before anything is dropped, because
    // SQLite refuses to drop an index while a query is still running.
    std::vector<std::pair<std::string, std::string>> indexes;
    {
        Statement select = TRY(with_sentence(database.prepare(kSelectSecondaryIndexes), sentence));
        while (TRY(with_sentence(select.step(), sentence))) {
            std::string name = TRY(with_sentence(select.column_text(0), sentence));
            indexes.emplace_back(std::move(name), TRY(with_sentence(select.column_text(1), sentence)));
        }
    }
    std::vector<std::string> definitions;
    for (auto& [name, definition] : indexes) {
        // An index name cannot be a bound parameter, so it is quoted into the statement.
        TRY_VOID(with_sentence(database.execute("DROP INDEX \"" + name + "\""), sentence));
        definitions.push_back(std::move(definition));
    }
    return definitions;
}

Status make_indexes(Database& database, const std::vector<std::string>& definitions) {
    for (const std::string& definition : definitions) {
        TRY_VOID(with_sentence(database.execute(definition), "The project could not be saved safely."));
    }
    return {};
}

}  // namespace

// Everything up to the commit belongs to one transaction, and each failure returns before it.
Result<WrittenSources> write_sources(Database& database, const std::vector<std::string>& source_paths,
                                     const SourceMappings& mappings, const std::string& imported_at) {
    Transaction transaction =
        TRY(with_sentence(Transaction::begin(database), "Vantrel could not begin saving the project safely."));
    // The database is new and empty, so its indexes are made after the rows.
    const std::vector<std::string> indexes = TRY(drop_indexes(database));
    // Shared by all files, so the order of source_paths matters to which of two equal records is
    // met first.
    Deduper deduper;
    Sha256 combined;
    WrittenSources written;
    ProgressMeter progress(sources_size(source_paths));
    uint64_t bytes_before = 0;
    for (const auto& path : source_paths) {
        SourceEntry entry =
            TRY(write_source(database, deduper, path, mappings.for_path(path), imported_at, progress, bytes_before));
        // Added only after the file is done, since write_source adds its own streamed bytes to
        // this.
        bytes_before += sources_size({path});
        // This hashes the hex text of the digests in path order: two files give 128 characters,
        // and swapping them changes the result. It must precede the move below.
        combined.update(entry.sha256);
        written.sources.push_back(std::move(entry));
    }
    kill_point("commit-before-indexes");
    report_phase("Building indexes…");
    // The indexes return inside the transaction, so the rows are never committed without them.
    TRY_VOID(make_indexes(database, indexes));
    report_phase("Looking for possible duplicates…");
    // This call starts no transaction of its own; it reads the rows just written and its pairs
    // commit with them.
    written.possible_duplicates = TRY(refresh_possible_duplicates(database, imported_at));
    report_phase("Saving the project…");
    TRY_VOID(with_sentence(transaction.commit(), "The project could not be saved safely."));
    written.combined_sha256 = combined.hex();
    return written;
}

Result<ProjectCommitSummary> commit_files(const std::string& project_path, const std::vector<std::string>& source_paths,
                                          const SourceMappings& mappings) {
    return create_project(project_path, source_paths.size(), [&](Database& database, const std::string& imported_at) {
        return write_sources(database, source_paths, mappings, imported_at);
    });
}

// Both parameters are strings, and the source comes first here while commit_files takes the
// project first; swapped arguments would still compile.
Result<ProjectCommitSummary> commit_import(const std::string& source_path, const std::string& project_path) {
    return commit_files(project_path, {source_path}, ColumnMapping{});
}

Result<ProjectCommitSummary> commit_import_many(const std::vector<std::string>& source_paths,
                                                const std::string& project_path, const SourceMappings& mappings) {
    return commit_files(project_path, source_paths, mappings);
}
