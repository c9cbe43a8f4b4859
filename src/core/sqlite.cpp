#include "core/sqlite.h"

#include <sqlite3.h>

#include <cerrno>

#include "core/out_of_space.h"

namespace {

// SQLite says "database or disk is full", or fails a write with the system's
// ENOSPC or EDQUOT underneath.
bool disk_is_full(sqlite3* connection, int code) {
    if ((code & 0xff) == SQLITE_FULL) return true;
    if ((code & 0xff) != SQLITE_IOERR) return false;
    int error = sqlite3_system_errno(connection);
    return error == ENOSPC || error == EDQUOT;
}

std::unexpected<Failure> failure_of(sqlite3* connection, int code, std::string message) {
    if (disk_is_full(connection, code)) note_out_of_space("the project");
    return fail(std::move(message));
}

}  // namespace

// ---- Statement ----

Statement::Statement(Statement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)), connection_(other.connection_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    std::swap(statement_, other.statement_);
    std::swap(connection_, other.connection_);
    return *this;
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Status Statement::bind_result(int code) const {
    if (code != SQLITE_OK) return fail(sqlite3_errstr(code));
    return {};
}

Status Statement::bind(int index, std::string_view text) {
    // SQLite binds NULL for a null pointer, and an empty view may have one: empty text stays text.
    const char* bytes = text.data() ? text.data() : "";
    return bind_result(sqlite3_bind_text64(statement_, index, bytes, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status Statement::bind(int index, double value) { return bind_result(sqlite3_bind_double(statement_, index, value)); }

Status Statement::bind(int index, std::nullptr_t) { return bind_result(sqlite3_bind_null(statement_, index)); }

Status Statement::bind_int64(int index, int64_t value) {
    return bind_result(sqlite3_bind_int64(statement_, index, value));
}

Result<bool> Statement::step() {
    int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    return failure_of(connection_, code, sqlite3_errmsg(connection_));
}

Status Statement::reset() {
    if (int code = sqlite3_reset(statement_); code != SQLITE_OK) {
        return failure_of(connection_, code, sqlite3_errmsg(connection_));
    }
    return {};
}

std::unexpected<Failure> Statement::damaged(int column) const {
    return fail("column " + std::to_string(column) + " holds a damaged value");
}

bool Statement::column_is_null(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

Result<std::string_view> Statement::column_text_view(int column) const {
    if (column < 0 || column >= sqlite3_column_count(statement_)) return damaged(column);
    if (sqlite3_column_type(statement_, column) != SQLITE_TEXT) return damaged(column);
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (!bytes) return fail(sqlite3_errmsg(connection_));  // out of memory while converting
    return std::string_view(bytes, static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

Result<std::string_view> Statement::column_optional_text_view(int column) const {
    if (column_is_null(column)) return std::string_view();
    return column_text_view(column);
}

Result<std::string> Statement::column_text(int column) const { return std::string(TRY(column_text_view(column))); }

Result<std::optional<std::string>> Statement::column_optional_text(int column) const {
    if (column_is_null(column)) return std::optional<std::string>();
    return std::optional<std::string>(TRY(column_text(column)));
}

Result<int64_t> Statement::column_int64(int column) const {
    if (column < 0 || column >= sqlite3_column_count(statement_)) return damaged(column);
    if (sqlite3_column_type(statement_, column) != SQLITE_INTEGER) return damaged(column);
    return static_cast<int64_t>(sqlite3_column_int64(statement_, column));
}

// ---- Database ----

namespace {

// "file:" and the path with every byte but unreserved ones and "/" percent-encoded,
// so that no "?" or "#" in a folder name is read as a URI parameter.
std::string file_uri(const std::string& absolute_path, std::string_view parameters) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : absolute_path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri.append("?").append(parameters);
}

}  // namespace

Result<Database> Database::open(const std::filesystem::path& file, Access access) {
    // With URI names allowed, a name starting with "file:" would be read as a URI;
    // an absolute path always starts with "/", so a path is only ever a path.
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(file, error);
    if (error) return fail("cannot make " + file.string() + " absolute: " + error.message());
    // The folders on the way are the user's own layout (a home or documents
    // folder is often a link to another disk) and are resolved first, because
    // SQLite refuses a link anywhere in the name; the database file itself is
    // never opened through a link to somewhere else.
    const std::filesystem::path folder = std::filesystem::weakly_canonical(absolute.parent_path(), error);
    if (error) return fail("cannot resolve the folder of " + file.string() + ": " + error.message());
    std::string name = (folder / absolute.filename()).string();
    int flags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    switch (access) {
        case Access::read_write: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
        case Access::read_only: flags |= SQLITE_OPEN_READONLY; break;
        case Access::read_only_immutable:
            flags |= SQLITE_OPEN_READONLY;
            name = file_uri(name, "immutable=1");
            break;
    }
    sqlite3* connection = nullptr;
    int code = sqlite3_open_v2(name.c_str(), &connection, flags, nullptr);
    if (code != SQLITE_OK) {
        std::string message = connection ? sqlite3_errmsg(connection) : sqlite3_errstr(code);
        sqlite3_close_v2(connection);
        return fail(message);
    }
    sqlite3_extended_result_codes(connection, 1);
    sqlite3_busy_timeout(connection, kBusyTimeoutMs);
    return Database(connection);
}

Database::Database(Database&& other) noexcept : connection_(std::exchange(other.connection_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
    std::swap(connection_, other.connection_);
    return *this;
}

// close_v2 defers the close until any statement still alive is finalized.
Database::~Database() { sqlite3_close_v2(connection_); }

std::unexpected<Failure> Database::last_error() const { return fail(sqlite3_errmsg(connection_)); }

Status Database::execute(std::string_view batch) {
    std::string terminated(batch);
    char* message = nullptr;
    int code = sqlite3_exec(connection_, terminated.c_str(), nullptr, nullptr, &message);
    if (code == SQLITE_OK) return {};
    std::string text = message ? message : sqlite3_errstr(code);
    sqlite3_free(message);
    return failure_of(connection_, code, std::move(text));
}

Result<Statement> Database::prepare(std::string_view sql) {
    if (!std::in_range<int>(sql.size())) return fail("the statement text is too long");
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(connection_, sql.data(), static_cast<int>(sql.size()), &statement, &tail) != SQLITE_OK) {
        return last_error();
    }
    if (!statement) return fail("the statement text is empty");
    Statement prepared(statement, connection_);
    // Only one statement would ever run: text after it other than spaces and comments is refused, never dropped.
    const std::string_view rest(tail, static_cast<size_t>(sql.data() + sql.size() - tail));
    sqlite3_stmt* second = nullptr;
    const int outcome = sqlite3_prepare_v2(connection_, rest.data(), static_cast<int>(rest.size()), &second, nullptr);
    sqlite3_finalize(second);
    if (outcome != SQLITE_OK || second) return fail("the statement text holds more than one statement");
    return prepared;
}

bool Database::is_autocommit() const { return sqlite3_get_autocommit(connection_) != 0; }

bool Database::was_busy() const {
    const int primary = sqlite3_extended_errcode(connection_) & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// ---- Transaction ----

Result<Transaction> Transaction::begin(Database& database) {
    TRY_VOID(database.execute("BEGIN DEFERRED"));
    return Transaction(database);
}

Result<Transaction> Transaction::begin_immediate(Database& database) {
    TRY_VOID(database.execute("BEGIN IMMEDIATE"));
    return Transaction(database);
}

Transaction::Transaction(Transaction&& other) noexcept
    : database_(other.database_), open_(std::exchange(other.open_, false)) {}

Transaction::~Transaction() {
    // SQLite ends the transaction by itself after some errors (a full disk, for
    // one); a ROLLBACK then would fail, so only roll back what is still open.
    if (open_ && !database_->is_autocommit()) (void)database_->execute("ROLLBACK");
}

Status Transaction::commit() {
    TRY_VOID(database_->execute("COMMIT"));
    open_ = false;
    return {};
}
