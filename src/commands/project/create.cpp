#include "commands/project/create.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "commands/project/metadata.h"
#include "commands/schema/migrations.h"
#include "core/clock.h"
#include "core/file_descriptor.h"
#include "core/ids.h"
#include "core/kill_point.h"
#include "core/out_of_space.h"
#include "core/progress.h"
#include "core/text.h"
#include "core/writer_lock.h"

namespace {

constexpr const char* kDedupRule = "same non-empty DOI, else same normalized title + year; first kept";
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
    meta["updatedAt"] = created_at;
    try {
        return meta.dump(2);
    } catch (const nlohmann::json::exception&) {
        return fail("Project metadata could not be prepared.");
    }
}

Status write_file_at(const std::filesystem::path& path, std::string_view bytes) {
    FILE* file = std::fopen(path.c_str(), "wbx");
    if (!file) return fail("Project metadata could not be saved.");
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = (std::fflush(file) == 0) && ok;
    ok = (::fsync(fileno(file)) == 0) && ok;
    ok = (std::fclose(file) == 0) && ok;
    if (!ok && errno_is_out_of_space()) note_out_of_space("the project");
    if (!ok) return fail("Project metadata could not be saved.");
    return {};
}

// SQLite answers the journal mode it ended in, which is the old one when it could not change.
Status switch_to_write_ahead_log(Database& database) {
    constexpr const char* sentence = "The project could not be finalized.";
    Statement statement = TRY(with_sentence(database.prepare("PRAGMA journal_mode = WAL"), sentence));
    if (!TRY(with_sentence(statement.step(), sentence))) return fail(sentence);
    if (TRY(with_sentence(statement.column_text(0), sentence)) != "wal") return fail(sentence);
    return {};
}

// Removes the temporary folder unless the project was moved into place.
struct TemporaryFolder {
    std::filesystem::path path;
    bool keep = false;
    ~TemporaryFolder() {
        if (keep) return;
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

Status make_project_folders(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder / "cache", ec);
    if (ec == std::errc::no_space_on_device) note_out_of_space("the project");
    if (ec) return fail("The project folder could not be created at that location.");
    for (const char* name : {"exports", "logs"}) {
        if (::mkdir((folder / name).c_str(), 0777) == 0) continue;
        if (errno_is_out_of_space()) note_out_of_space("the project");
        return fail("The project folder could not be created at that location.");
    }
    return {};
}

// Renames the folder into place without ever replacing what may have appeared there meanwhile.
Status activate(const std::filesystem::path& temporary, const std::filesystem::path& final_path) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, final_path.c_str(), RENAME_NOREPLACE) != 0) {
        // Some file systems (and older kernels) cannot refuse to replace while renaming.
        if (errno != EINVAL && errno != ENOSYS) return fail("The project could not be activated at the chosen location.");
        TRY_VOID(rename_folder_into_reserved_name(temporary, final_path));
    }
    const std::filesystem::path folder = final_path.parent_path().empty() ? "." : final_path.parent_path();
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY));
    if (dir) (void)::fsync(dir.get());
    return {};
}

}  // namespace

Status rename_folder_into_reserved_name(const std::filesystem::path& folder, const std::filesystem::path& final_path) {
    constexpr const char* sentence = "The project could not be activated at the chosen location.";
    if (::mkdir(final_path.c_str(), 0777) != 0) return fail(sentence);
    if (::rename(folder.c_str(), final_path.c_str()) != 0) {
        (void)::rmdir(final_path.c_str());  // only ever removes the reservation while it is still empty
        return fail(sentence);
    }
    return {};
}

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
    out["possibleDuplicates"] = s.possible_duplicates;
    return out;
}

std::string without_trailing_separators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

Result<ProjectCommitSummary> create_project(const std::string& project_path_text, size_t source_count,
                                            const WriteSources& write) {
    if (source_count == 0) return fail("Choose at least one source file to import.");
    const std::filesystem::path project_path(without_trailing_separators(project_path_text));
    std::error_code ec;
    if (std::filesystem::exists(project_path, ec)) {
        return fail("A project already exists at that location. Choose a new project name.");
    }
    if (project_path.extension() != ".vantrel" || project_path.stem().empty()) {
        return fail("Vantrel projects must use the .vantrel extension.");
    }
    // A project is made inside a folder the user chose; a mistyped folder is not created.
    if (project_path.has_parent_path() && !std::filesystem::is_directory(project_path.parent_path(), ec)) {
        return fail("Choose a folder that exists.");
    }

    const std::string project_id = new_uuid_v4();
    std::filesystem::path temporary_path = project_path;
    temporary_path.replace_extension("vantrel.creating-" + project_id);
    remove_abandoned_temporaries(project_path.parent_path(), project_path.filename().string() + ".creating-");
    // The guard stands before the first folder is made, so a failure part way leaves none behind.
    TemporaryFolder temporary{temporary_path};
    TRY_VOID(make_project_folders(temporary_path));
    FileDescriptor writer_lock =
        TRY(with_sentence(lock_new_temporary(temporary_path), "The project could not be prepared at that location."));

    int64_t schema_version = 0;
    WrittenSources written;
    const std::string created_at = now_rfc3339();
    {
        Database database =
            TRY(with_sentence(Database::open(temporary_path / "dataset.db"), "The project could not be prepared at that location."));
        // While the folder is being built no one else can see it, and a failure
        // removes it whole, so the rows are written once, straight into the
        // file, with the rollback journal in memory; the file is switched to
        // write-ahead logging, as every project is kept, once they are in.
        // Larger pages suit rows of several kilobytes.
        TRY_VOID(with_sentence(
            database.execute("PRAGMA foreign_keys = ON; PRAGMA page_size = 16384; PRAGMA journal_mode = MEMORY;"),
            "The project database could not be prepared."));
        schema_version = TRY(migrate(database));
        written = TRY(write(database, created_at));
    }
    {
        // A fresh connection: on the one that dropped a column (schema step 10)
        // SQLite reports the checkpoint's table as locked.
        report_phase("Finishing the project file…");
        Database database =
            TRY(with_sentence(Database::open(temporary_path / "dataset.db"), "The project could not be finalized."));
        TRY_VOID(switch_to_write_ahead_log(database));
        TRY_VOID(with_sentence(database.execute("PRAGMA wal_checkpoint(TRUNCATE);"), "The project could not be finalized."));
    }

    const std::string name = project_name_of(project_path);
    std::string metadata = TRY(metadata_text(project_id, name, created_at, schema_version, written.sources));
    TRY_VOID(write_file_at(temporary_path / "metadata.json", metadata));
    TRY_VOID(write_file_at(temporary_path / "settings.json", kSettingsJson));
    kill_point("project-before-rename");
    TRY_VOID(activate(temporary_path, project_path));
    temporary.keep = true;

    ProjectCommitSummary summary;
    summary.project_id = project_id;
    summary.project_path = utf8_lossy(project_path.string());
    summary.project_name = name;
    summary.schema_version = schema_version;
    summary.source_sha256 = written.combined_sha256;
    summary.possible_duplicates = written.possible_duplicates;
    for (const auto& source : written.sources) {
        summary.record_count += source.record_count;
        summary.duplicates_skipped += source.duplicates_skipped;
        summary.records_skipped += source.records_skipped;
    }
    return summary;
}
