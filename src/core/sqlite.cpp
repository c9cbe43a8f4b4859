#include "core/sqlite.h"

#include <sqlite3.h>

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
    return fail(sqlite3_errmsg(connection_));
}

Status Statement::reset() {
    if (sqlite3_reset(statement_) != SQLITE_OK) return fail(sqlite3_errmsg(connection_));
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
    std::string name = absolute.string();
    // A database is never opened through a symbolic link to somewhere else.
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
    return fail(text);
}

Result<Statement> Database::prepare(std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
        return last_error();
    }
    if (!statement) return fail("the statement text is empty");
    return Statement(statement, connection_);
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
