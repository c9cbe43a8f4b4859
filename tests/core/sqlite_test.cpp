/*
 * Exercises the SQLite wrapper on a fresh database file in a temporary folder for each test:
 * preparing and binding statements, reading typed columns, and rolling back transactions. Failures
 * are expected to come back as empty results rather than exceptions, so many checks simply test
 * whether a result holds a value. The transaction tests depend on scope, because leaving a block
 * without a successful commit is what undoes the work.
 */
#include "core/sqlite.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "support/scoped_state.h"
#include "support/temp_dir.h"

namespace {

// Moves the connection out of the result, so the caller becomes its owner.
Database open_database(const std::filesystem::path& file) {
    auto database = Database::open(file);
    EXPECT_TRUE(database.has_value()) << database.error().sentence;
    return std::move(*database);
}

// The table name is joined into the text because SQL can't bind a name as a parameter. A failed
// read gives -1, which no expected count can equal.
int64_t count_rows(Database& database, std::string_view table) {
    auto statement = database.prepare("SELECT COUNT(*) FROM " + std::string(table));
    EXPECT_TRUE(statement && statement->step().value_or(false));
    return statement->column_int<int64_t>(0).value_or(-1);
}

}  // namespace

// Only the first statement of a text would run, so a text holding a second is refused rather than cut short.
TEST(Sqlite, PreparingRefusesASecondStatement) {
    TempDir folder;
    Database database = open_database(folder.path() / "test.db");
    ASSERT_TRUE(database.execute("CREATE TABLE t (x INTEGER)"));
    // Whatever follows the first statement is enough for a refusal, even text that is not SQL at
    // all.
    for (const char* sql : {"INSERT INTO t VALUES (1); DELETE FROM t", "SELECT 1; SELECT 2;", "SELECT 1; garbage"}) {
        EXPECT_FALSE(database.prepare(sql)) << sql;
    }
    // A closing semicolon, spaces and comments are not a second statement, so these are accepted.
    for (const char* sql : {"INSERT INTO t VALUES (1);", "INSERT INTO t VALUES (2); -- a note\n", "SELECT 1 /* a note */ ;  "}) {
        auto statement = database.prepare(sql);
        ASSERT_TRUE(statement) << sql << ": " << statement.error().sentence;
        EXPECT_TRUE(statement->step()) << sql;
    }
    // Two of the three accepted texts insert a row. A third row would mean that the refused insert
    // had run after all.
    EXPECT_EQ(count_rows(database, "t"), 2);
}

TEST(Sqlite, TypedReadsReportDamagedValuesInsteadOfConverting) {
    TempDir folder;
    Database database = open_database(folder.path() / "test.db");
    // One row with a value of each kind, read below by column number from 0 to 6. The first is
    // above 4294967295, the largest uint32_t, but fits in int64_t.
    auto row = database.prepare("SELECT 5000000000, -1, 2020, '2020', NULL, 2.5, x'41'");
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->step().value_or(false));

    struct Case {
        const char* read;
        std::function<bool(const Statement&)> succeeds;
        bool expected;
    };
    const Case cases[] = {
        {"above u32 as u32", [](auto& s) { return s.template column_int<uint32_t>(0).has_value(); }, false},
        {"above u32 as i64", [](auto& s) { return s.template column_int<int64_t>(0) == 5000000000; }, true},
        {"negative as count", [](auto& s) { return s.template column_int<uint64_t>(1).has_value(); }, false},
        {"negative as i32", [](auto& s) { return s.template column_int<int32_t>(1) == -1; }, true},
        {"year as i32", [](auto& s) { return s.template column_int<int32_t>(2) == 2020; }, true},
        {"text as integer", [](auto& s) { return s.template column_int<int64_t>(3).has_value(); }, false},
        {"integer as text", [](auto& s) { return s.column_text(2).has_value(); }, false},
        {"text", [](auto& s) { return s.column_text(3) == "2020"; }, true},
        {"null as required text", [](auto& s) { return s.column_text(4).has_value(); }, false},
        {"null as required integer", [](auto& s) { return s.template column_int<int64_t>(4).has_value(); }, false},
        {"null as optional text", [](auto& s) {
             // The outer value tells whether the read worked and the inner one whether the column
             // held anything. A NULL must give a successful read with nothing inside.
             auto value = s.column_optional_text(4);
             return value && !value->has_value();
         }, true},
        {"null as optional u32",
         [](auto& s) {
             auto value = s.template column_optional_int<uint32_t>(4);
             return value && !value->has_value();
         }, true},
        {"out of range as optional u32",
         [](auto& s) { return s.template column_optional_int<uint32_t>(0).has_value(); }, false},
        {"real as integer", [](auto& s) { return s.template column_int<int64_t>(5).has_value(); }, false},
        {"blob as text", [](auto& s) { return s.column_text(6).has_value(); }, false},
        {"column past the end", [](auto& s) { return s.column_text(7).has_value(); }, false},
    };
    // Every case reads the same row, so a refused read must not disturb the ones after it.
    for (const Case& c : cases) EXPECT_EQ(c.succeeds(*row), c.expected) << c.read;
}

TEST(Sqlite, BindsPositionalParametersOfEveryKind) {
    TempDir folder;
    Database database = open_database(folder.path() / "test.db");
    // The two IS NULL columns turn a bound NULL into the integer 1, which can be read back as an
    // ordinary number.
    auto statement = database.prepare("SELECT ?1, ?2, ?3, ?4 IS NULL, ?5 IS NULL, ?6");
    ASSERT_TRUE(statement);
    EXPECT_TRUE(statement->bind(1, std::string_view("caf\u00E9")));
    EXPECT_TRUE(statement->bind(2, int64_t{-7}));
    EXPECT_TRUE(statement->bind(3, 2.5));
    EXPECT_TRUE(statement->bind(4, nullptr));
    // An empty optional is bound as NULL, just like nullptr, while a filled one is bound as its
    // value.
    EXPECT_TRUE(statement->bind(5, std::optional<std::string>()));
    EXPECT_TRUE(statement->bind(6, std::optional<uint32_t>(9)));
    EXPECT_FALSE(statement->bind(6, UINT64_MAX));  // would not fit SQLite's integers
    ASSERT_TRUE(statement->step().value_or(false));
    EXPECT_EQ(statement->column_text(0), "caf\u00E9");
    EXPECT_EQ(statement->column_int<int32_t>(1), -7);
    EXPECT_EQ(statement->column_int<int>(3), 1);
    EXPECT_EQ(statement->column_int<int>(4), 1);
    // Still 9: the refused bind of UINT64_MAX left the earlier value of this parameter in place.
    EXPECT_EQ(statement->column_int<uint32_t>(5), 9u);
    // False means there are no more rows; an error would be an empty result and would not compare
    // equal.
    EXPECT_EQ(statement->step(), false);

    // An empty view without storage is empty text, never NULL.
    auto empty = database.prepare("SELECT ?1 IS NULL, ?1 = ''");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->bind(1, std::string_view{}));
    ASSERT_TRUE(empty->step().value_or(false));
    EXPECT_EQ(empty->column_int<int>(0), 0);
    EXPECT_EQ(empty->column_int<int>(1), 1);
}

// The same insert statement is run five times without being reset by the test, with failures in
// between, so execute itself has to leave it ready.
TEST(Sqlite, ExecuteBindsInOrderRunsOnceAndIsReadyToRunAgain) {
    TempDir folder;
    Database database = open_database(folder.path() / "test.db");
    ASSERT_TRUE(database.execute("CREATE TABLE t (id INTEGER UNIQUE, name TEXT, score REAL)"));
    auto insert = database.prepare("INSERT INTO t (id, name, score) VALUES (?1, ?2, ?3)");
    ASSERT_TRUE(insert);
    EXPECT_TRUE(insert->execute(1, std::string_view("one"), 1.5));
    EXPECT_TRUE(insert->execute(2, std::optional<std::string>(), std::optional<double>()));
    EXPECT_FALSE(insert->execute(1, std::string_view("again"), 0.0));  // the unique id refuses it
    // SQLite's integers are signed 64-bit, so this value is refused and no row is added.
    EXPECT_FALSE(insert->execute(UINT64_MAX, std::string_view("too big"), 0.0));
    EXPECT_TRUE(insert->execute(3, std::string_view("three"), 3.0));  // a failure leaves it usable
    auto update = database.prepare("UPDATE t SET name = ?1 WHERE id = ?2");
    ASSERT_TRUE(update);
    // Arguments follow the parameter numbers and not the column order, so the name comes first and
    // the id second.
    EXPECT_TRUE(update->execute(std::string_view("uno"), 1));

    auto rows = database.prepare("SELECT id, COALESCE(name, '-') FROM t ORDER BY id");
    ASSERT_TRUE(rows);
    std::string seen;
    while (rows->step().value_or(false)) {
        seen += std::to_string(rows->column_int<int>(0).value_or(-1)) + "=" + rows->column_text(1).value_or("?") + " ";
    }
    // Neither refused insert left a row, and the dash stands for the name stored as NULL in row 2.
    EXPECT_EQ(seen, "1=uno 2=- 3=three ");
}

TEST(Sqlite, TransactionRollsBackOnEveryFailurePath) {
    TempDir folder;
    Database database = open_database(folder.path() / "test.db");
    // Foreign keys are switched on first because SQLite ignores that setting inside a transaction.
    // The deferred reference is checked only at commit, while the unique id fails at once, which
    // gives the test two different moments of failure.
    ASSERT_TRUE(database.execute(
        "PRAGMA foreign_keys = ON;"
        "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
        "CREATE TABLE child (id INTEGER UNIQUE,"
        "  parent_id INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);"));

    // A failing statement ends the work early: the guard undoes the earlier insert.
    auto insert_twice = [&]() -> Status {
        Transaction transaction = TRY(Transaction::begin(database));
        TRY_VOID(database.execute("INSERT INTO child (id) VALUES (1)"));
        // The repeated id fails here, so TRY_VOID returns before the commit and the transaction's
        // destructor runs.
        TRY_VOID(database.execute("INSERT INTO child (id) VALUES (1)"));
        return transaction.commit();
    };
    EXPECT_FALSE(insert_twice());
    // Autocommit is on only when no transaction is open, so this shows that the guard closed it
    // and did more than drop the row.
    EXPECT_TRUE(database.is_autocommit());
    EXPECT_EQ(count_rows(database, "child"), 0);

    // A commit refused by a deferred foreign key leaves the transaction open;
    // the guard must still roll it back.
    {
        auto transaction = Transaction::begin(database);
        ASSERT_TRUE(transaction);
        // Parent 99 doesn't exist, yet the insert succeeds because the check waits for the commit.
        ASSERT_TRUE(database.execute("INSERT INTO child (id, parent_id) VALUES (2, 99)"));
        EXPECT_FALSE(transaction->commit());
        EXPECT_FALSE(database.is_autocommit());
    }
    EXPECT_TRUE(database.is_autocommit());
    EXPECT_EQ(count_rows(database, "child"), 0);

    // And a batch that fails half-way inside a transaction keeps nothing of its first half.
    {
        auto transaction = Transaction::begin(database);
        ASSERT_TRUE(transaction);
        // The first insert succeeds and the second repeats its primary key. The row from the first
        // must be gone after the block.
        EXPECT_FALSE(database.execute("INSERT INTO parent VALUES (1); INSERT INTO parent VALUES (1);"));
    }
    EXPECT_EQ(count_rows(database, "parent"), 0);

    {
        auto transaction = Transaction::begin(database);
        ASSERT_TRUE(transaction);
        ASSERT_TRUE(database.execute("INSERT INTO parent VALUES (1)"));
        // The counterpart to the cases above: after a successful commit, leaving the block must
        // not undo anything.
        EXPECT_TRUE(transaction->commit());
    }
    EXPECT_EQ(count_rows(database, "parent"), 1);
}

TEST(Sqlite, RelativeNameThatLooksLikeAUriIsStillAFileName) {
    TempDir folder;
    {
        // The name is relative, so the working directory is changed to make the file land in the
        // temporary folder.
        ScopedWorkingDirectory inside(folder.path());
        // Taken as a URI, this would open a database in memory and leave no file behind.
        auto database = Database::open("file:x.db?mode=memory");
        ASSERT_TRUE(database);
        EXPECT_TRUE(database->execute("CREATE TABLE t (x)"));
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "file:x.db?mode=memory"));
}
