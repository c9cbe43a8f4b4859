#include "core/atomic_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/kill_point_child.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The names in `folder`, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

Status write_all(const fs::path& final_path, AtomicFile::Existing existing, std::string_view bytes) {
    AtomicFile file = TRY(AtomicFile::create(final_path, fs::path(final_path) += ".creating", existing));
    TRY_VOID(file.write(bytes));
    TRY_VOID(file.finish());
    return file.move_into_place();
}

}  // namespace

TEST(AtomicFile, ReplacesOrRefusesAnExistingFileAndNeverLeavesItsTemporaryFile) {
    struct Case {
        AtomicFile::Existing existing;
        bool file_there;
        bool succeeds;
        const char* content_after;
    };
    const Case cases[] = {
        {AtomicFile::Existing::replace, false, true, "new"},
        {AtomicFile::Existing::replace, true, true, "new"},
        {AtomicFile::Existing::refuse, false, true, "new"},
        {AtomicFile::Existing::refuse, true, false, "old"},
    };
    for (const Case& c : cases) {
        TempDir folder;
        if (c.file_there) write_bytes(folder.path() / "out.csv", "old");
        EXPECT_EQ(write_all(folder.path() / "out.csv", c.existing, "new").has_value(), c.succeeds);
        EXPECT_EQ(read_bytes(folder.path() / "out.csv"), c.content_after);
        EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"out.csv"});
    }
}

TEST(AtomicFile, NothingAppearsUntilMovedIntoPlace) {
    TempDir folder;
    {
        auto file = AtomicFile::create(folder.path() / "out.csv", folder.path() / "out.csv.creating", AtomicFile::Existing::refuse);
        ASSERT_TRUE(file);
        std::string row(100000, 'x');  // more than one buffer's worth
        ASSERT_TRUE(file->write(row));
        ASSERT_TRUE(file->finish());
        EXPECT_EQ(fs::file_size(file->temporary_path()), row.size());
        EXPECT_FALSE(fs::exists(folder.path() / "out.csv"));
    }
    // Dropped before it was moved into place: the temporary file goes too.
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

// The window and a `call` may save the same file at the same moment: each
// writes its own temporary file, and the last to be moved into place wins whole.
TEST(AtomicFile, TwoWritersOfOneFileNeverTouchEachOthersBytes) {
    TempDir folder;
    const fs::path target = folder.path() / "list.json";
    auto first = AtomicFile::create(target, folder.path() / "list.json.tmp", AtomicFile::Existing::replace);
    auto second = AtomicFile::create(target, folder.path() / "list.json.tmp", AtomicFile::Existing::replace);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->temporary_path(), second->temporary_path());
    ASSERT_TRUE(first->write("first"));
    ASSERT_TRUE(second->write("second"));
    ASSERT_TRUE(second->finish());
    ASSERT_TRUE(second->move_into_place());
    EXPECT_EQ(read_bytes(target), "second");
    ASSERT_TRUE(first->finish());
    ASSERT_TRUE(first->move_into_place());
    EXPECT_EQ(read_bytes(target), "first");
    EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"list.json"}));
}

// A killed writer leaves its temporary file; the next writer of the same file
// removes it, but never the file of a writer still at work, nor files that
// only look alike.
TEST(AtomicFile, NextWriterRemovesOnlyTheLeftoversOfKilledWriters) {
    TempDir folder;
    const fs::path target = folder.path() / "out.csv";
    const fs::path prefix = folder.path() / "out.csv.creating";
    for (const char* point : {"file-flushed:1", "file-before-rename"}) {
        EXPECT_TRUE(dies_at_kill_point(point, [&] { (void)write_all(target, AtomicFile::Existing::refuse, std::string(200000, 'x')); }))
            << point << " was not reached";
    }
    // The second killed writer removed the first one's file.
    ASSERT_EQ(names_in(folder.path()).size(), 1u);
    write_bytes(folder.path() / "out.csv.creating", "not a temporary file");
    write_bytes(folder.path() / "other.csv.creating-ABCDEF", "another file's");

    auto live = AtomicFile::create(target, prefix, AtomicFile::Existing::refuse);
    ASSERT_TRUE(live);
    EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"other.csv.creating-ABCDEF", "out.csv.creating",
                                                                 live->temporary_path().filename().string()}));
    ASSERT_TRUE(live->write("live"));
    auto next = AtomicFile::create(target, prefix, AtomicFile::Existing::refuse);
    ASSERT_TRUE(next);
    EXPECT_TRUE(fs::exists(live->temporary_path())) << "a live writer's file is never taken";
    ASSERT_TRUE(live->finish());
    ASSERT_TRUE(live->move_into_place());
    EXPECT_EQ(read_bytes(target), "live");
}
