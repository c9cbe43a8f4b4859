/*
 * Saves and loads the PRISMA report of a temporary project through the command layer and checks
 * that the text comes back unchanged, whether or not it is JSON. The stored row is then read
 * straight from the project's dataset.db. The second test also writes to that database directly,
 * to plant an unreadable report and to block an update, and checks the sentence each command
 * answers with.
 */
#include <gtest/gtest.h>

#include "screening/screening_project.h"
#include "support/temp_dir.h"

TEST(PrismaReport, StoredAndReturnedByteForByte) {
    TempDir dir;
    const std::string project = make_screening_project(dir.path() / "p.vantrel", {});
    const auto db = dir.path() / "p.vantrel" / "dataset.db";
    auto load = [&] { return call_command("load_prisma_report", {{"projectPath", project}}); };
    auto save = [&](const std::string& text) {
        return call_command("save_prisma_report", {{"projectPath", project}, {"reportJson", text}});
    };
    Reply fresh = load();
    ASSERT_EQ(fresh.kind, Reply::Kind::ok) << fresh.message;
    EXPECT_EQ(fresh.value, "");

    std::string not_json = "not JSON {\"a\":\n\t\u00e9\u2014";
    // Appended as a char because building a string from a literal stops at the first zero byte.
    not_json += '\0';
    not_json += "end";
    // The empty text goes last, so the row check below finds an empty report_json. One row with id
    // 1 after three saves shows that a save replaces the report.
    for (const std::string& text : {std::string(R"({"identified":"120","screened":"80"})"), not_json, std::string()}) {
        Reply saved = save(text);
        ASSERT_EQ(saved.kind, Reply::Kind::ok) << saved.message;
        EXPECT_EQ(saved.value, nullptr);
        EXPECT_EQ(load().value, text);
    }
    EXPECT_EQ(database_rows(db, "SELECT id, report_json, updated_at LIKE '____-__-__T%+00:00' FROM prisma_report"),
              (std::vector<std::vector<std::string>>{{"1", "", "1"}}));

    EXPECT_EQ(call_command("load_prisma_report", {{"projectPath", (dir.path() / "gone").string()}}).message,
              "Open a valid Vantrel project first.");
    EXPECT_EQ(call_command("save_prisma_report", {{"projectPath", (dir.path() / "gone").string()}, {"reportJson", "{}"}}).message,
              "Open a valid Vantrel project first.");
}

// A stored report that cannot be read is a failure, not an empty report the page would save over it.
TEST(PrismaReport, UnreadableReportIsNotEmpty) {
    TempDir dir;
    const std::string project = make_screening_project(dir.path() / "p.vantrel", {});
    {
        Database database = *Database::open(dir.path() / "p.vantrel" / "dataset.db");
        ASSERT_TRUE(database.execute("INSERT INTO prisma_report VALUES (1, x'00ff', '2026-01-01T00:00:00+00:00')"));
    }
    EXPECT_EQ(call_command("load_prisma_report", {{"projectPath", project}}).message,
              "The PRISMA figures could not be read.");
    {
        Database database = *Database::open(dir.path() / "p.vantrel" / "dataset.db");
        // Row 1 exists already, so the save has to update it, and this trigger aborts that update.
        ASSERT_TRUE(database.execute("CREATE TRIGGER frozen BEFORE UPDATE ON prisma_report BEGIN SELECT RAISE(ABORT, 'no'); END"));
    }
    EXPECT_EQ(call_command("save_prisma_report", {{"projectPath", project}, {"reportJson", "{}"}}).message,
              "The PRISMA figures could not be saved.");
}
