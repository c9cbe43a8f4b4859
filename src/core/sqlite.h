#pragma once
// A thin RAII layer over the SQLite C API. Failures carry SQLite's own message,
// which is for developers only: every caller replaces it with the sentence its
// user sees (with_sentence).
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.h"

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement. Parameters are positional (?1, ?2, ...) and bound by
// that number; columns are numbered from 0.
class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Status bind(int index, std::string_view text);
    Status bind(int index, double value);
    Status bind(int index, std::nullptr_t);
    template <std::integral T>
    Status bind(int index, T value) {
        if (!std::in_range<int64_t>(value)) return fail("parameter " + std::to_string(index) + " does not fit a 64-bit integer");
        return bind_int64(index, static_cast<int64_t>(value));
    }
    template <class T>
    Status bind(int index, const std::optional<T>& value) {
        if (!value) return bind(index, nullptr);
        return bind(index, *value);
    }

    // Binds `values` to ?1, ?2, ... in order, runs the statement to its first
    // step and resets it for the next run: for INSERT and UPDATE statements,
    // whose rows (if any) are not read.
    template <class... Values>
    Status execute(const Values&... values) {
        int index = 0;
        Status bound;
        ((bound = bound ? bind(++index, values) : bound), ...);
        TRY_VOID(bound);
        auto stepped = step();
        auto reset_status = reset();
        TRY_VOID(stepped);
        return reset_status;
    }

    // True when a row is ready to be read, false when the statement has finished.
    Result<bool> step();
    // Makes the statement ready to run again; bindings are kept until bound anew.
    Status reset();

    // Typed reads of the current row. A value of another storage class, a NULL
    // where a value is required, or an integer outside the range of T is
    // reported as damaged instead of being converted or truncated.
    bool column_is_null(int column) const;
    Result<std::string> column_text(int column) const;
    Result<std::optional<std::string>> column_optional_text(int column) const;
    // The text in place, without a copy: valid until the next step or reset.
    Result<std::string_view> column_text_view(int column) const;
    // Empty for NULL.
    Result<std::string_view> column_optional_text_view(int column) const;
    template <std::integral T>
    Result<T> column_int(int column) const {
        int64_t stored = TRY(column_int64(column));
        if (!std::in_range<T>(stored)) return damaged(column);
        return static_cast<T>(stored);
    }
    template <std::integral T>
    Result<std::optional<T>> column_optional_int(int column) const {
        if (column_is_null(column)) return std::optional<T>();
        return std::optional<T>(TRY(column_int<T>(column)));
    }

private:
    friend class Database;
    Statement(sqlite3_stmt* statement, sqlite3* connection) : statement_(statement), connection_(connection) {}

    Status bind_int64(int index, int64_t value);
    Status bind_result(int code) const;
    Result<int64_t> column_int64(int column) const;
    std::unexpected<Failure> damaged(int column) const;

    sqlite3_stmt* statement_ = nullptr;
    sqlite3* connection_ = nullptr;
};

// One connection, closed when the object goes away. Statements and transactions
// made from it must not outlive it.
class Database {
public:
    enum class Access {
        read_write,  // the file is created when missing
        read_only,   // nothing is ever written, the file is never created
        // Read-only for a file on read-only media, where SQLite cannot make the
        // shared-memory file a write-ahead log needs: the file is read as it
        // stands, which is safe only because nothing can change it.
        read_only_immutable,
    };
    // URI file names allowed, no per-connection mutex (a connection stays on the
    // thread that opened it). Every connection waits up to kBusyTimeoutMs for a
    // lock another connection holds before it reports the database busy.
    static Result<Database> open(const std::filesystem::path& file, Access access = Access::read_write);
    static constexpr int kBusyTimeoutMs = 5000;

    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Runs every statement of `batch` in order, stopping at the first failure.
    Status execute(std::string_view batch);
    Result<Statement> prepare(std::string_view sql);

    // False while an explicit transaction is open on this connection.
    bool is_autocommit() const;
    // Whether the last failure was a lock another connection still held after the busy timeout.
    bool was_busy() const;

private:
    explicit Database(sqlite3* connection) : connection_(connection) {}
    std::unexpected<Failure> last_error() const;

    sqlite3* connection_ = nullptr;
};

// A deferred transaction that rolls back unless it was committed: every early
// return of the code using it undoes its partial writes.
class Transaction {
public:
    static Result<Transaction> begin(Database& database);
    // Takes the write lock at once, so that what the transaction reads before
    // it writes cannot change under it, and no other writer can start meanwhile.
    static Result<Transaction> begin_immediate(Database& database);

    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    // When the commit fails, the destructor still rolls back.
    Status commit();

private:
    explicit Transaction(Database& database) : database_(&database) {}

    Database* database_;
    bool open_ = true;
};
