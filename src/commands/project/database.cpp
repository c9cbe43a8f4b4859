#include "commands/project/database.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "commands/project/create.h"
#include "commands/schema/migrations.h"
#include "core/file_descriptor.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kNoProject = "Open a valid Vantrel project first.";
constexpr const char* kIncomplete = "This project is incomplete or some required files are missing.";
constexpr const char* kLinkedDatabase =
    "This project's dataset.db is a link to another file, so Vantrel will not open it.";
constexpr const char* kNotADatabase = "This project's dataset.db is damaged or is not a Vantrel project database.";
constexpr const char* kUnopened = "The project could not be opened.";
constexpr const char* kNewer = "This project was created by a newer version of Vantrel Studio. Update the app to open it.";
constexpr const char* kOldOnReadOnlyMedia =
    "This project was saved by an earlier version of Vantrel Studio and must be upgraded, but its folder cannot be "
    "changed. Copy the project to a folder you can write to and open it there.";

constexpr std::string_view kHasVersionTable =
    "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'";
constexpr std::string_view kReadVersion = "SELECT COALESCE(MAX(version), 0) FROM schema_migrations";

// The folder's files as they stand, before SQLite is let near them.
Status check_project_files(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return fail(kNoProject);
    const fs::file_status database = fs::symlink_status(folder / "dataset.db", ec);
    if (fs::is_symlink(database)) return fail(kLinkedDatabase);
    const bool has_database = fs::is_regular_file(database);
    const bool has_metadata = fs::is_regular_file(folder / "metadata.json", ec);
    if (!has_database && !has_metadata) return fail(kNoProject);
    if (!has_database || !has_metadata) return fail(kIncomplete);
    return {};
}

// Every SQLite database starts with these 16 bytes; an empty file does not.
Status check_database_header(const fs::path& file) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) return fail(kUnopened);
    char header[16] = {};
    ssize_t read = 0;
    do read = ::pread(fd.get(), header, sizeof header, 0);
    while (read < 0 && errno == EINTR);
    if (read != static_cast<ssize_t>(sizeof header) || std::string_view(header, sizeof header) != std::string_view("SQLite format 3\0", 16)) {
        return fail(kNotADatabase);
    }
    return {};
}

bool can_write(const fs::path& path) { return ::access(path.c_str(), W_OK) == 0; }

// Read only, for a project whose folder cannot be written. Without a
// write-ahead log waiting there, SQLite could not make the log's shared-memory
// file, so the file is read as it stands (nothing can change it).
Result<Database> open_read_only(const fs::path& folder) {
    std::error_code ec;
    const bool log_waiting = fs::exists(folder / "dataset.db-wal", ec);
    const auto access = !can_write(folder) && !log_waiting ? Database::Access::read_only_immutable
                                                            : Database::Access::read_only;
    Database database = TRY(with_sentence(Database::open(folder / "dataset.db", access), kUnopened));
    TRY_VOID(with_sentence(database.execute("PRAGMA foreign_keys = ON"), kUnopened));
    return database;
}

Result<Database> open_read_write(const fs::path& folder) {
    Database database = TRY(with_sentence(Database::open(folder / "dataset.db"), kUnopened));
    TRY_VOID(with_sentence(database.execute("PRAGMA foreign_keys = ON"), kUnopened));
    return database;
}

Result<int64_t> single_number(Database& database, std::string_view sql) {
    Statement statement = TRY(database.prepare(sql));
    if (!TRY(statement.step())) return fail("no row");
    return statement.column_int<int64_t>(0);
}

// The recorded schema version, read without writing. A database without the
// version table was never a project's.
Result<int64_t> recorded_version(Database& database) {
    if (TRY(with_sentence(single_number(database, kHasVersionTable), kNotADatabase)) == 0) return fail(kNotADatabase);
    return with_sentence(single_number(database, kReadVersion), kNotADatabase);
}

Result<int64_t> upgraded(Database& database) {
    const int64_t version = TRY(recorded_version(database));
    if (version > kLatestSchemaVersion) return fail(kNewer);
    if (version == kLatestSchemaVersion) return version;
    return migrate(database);
}

}  // namespace

Result<ProjectDatabase> open_project_database(const std::string& project_path, ProjectAccess access) {
    const fs::path folder(without_trailing_separators(project_path));
    TRY_VOID(check_project_files(folder));
    ProjectIdentity identity = TRY(read_project_identity(folder));
    TRY_VOID(check_database_header(folder / "dataset.db"));

    if (access == ProjectAccess::write) {
        Database database = TRY(open_read_write(folder));
        const int64_t version = TRY(upgraded(database));
        return ProjectDatabase{std::move(database), std::move(identity), version};
    }
    if (!can_write(folder) || !can_write(folder / "dataset.db")) {
        Database database = TRY(open_read_only(folder));
        const int64_t version = TRY(recorded_version(database));
        if (version > kLatestSchemaVersion) return fail(kNewer);
        if (version < kLatestSchemaVersion) return fail(kOldOnReadOnlyMedia);
        return ProjectDatabase{std::move(database), std::move(identity), version};
    }
    // Where the folder can be written, a reader's connection may write (an
    // older project is upgraded first) but then takes no writes at all: SQLite
    // refuses any. A read-only connection would leave the write-ahead log's two
    // files behind, which a writable one removes when it closes.
    Database database = TRY(open_read_write(folder));
    const int64_t version = TRY(upgraded(database));
    TRY_VOID(with_sentence(database.execute("PRAGMA query_only = ON"), kUnopened));
    return ProjectDatabase{std::move(database), std::move(identity), version};
}

Result<Transaction> begin_project_write(Database& database, std::string_view sentence) {
    return write_result(database, Transaction::begin_immediate(database), sentence);
}
