#include "core/atomic_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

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
        EXPECT_FALSE(fs::exists(folder.path() / "out.csv.creating"));
    }
}

TEST(AtomicFile, NothingAppearsUntilMovedIntoPlace) {
    TempDir folder;
    write_bytes(folder.path() / "out.csv.creating", "leftover of an earlier crash");
    {
        auto file = AtomicFile::create(folder.path() / "out.csv", folder.path() / "out.csv.creating", AtomicFile::Existing::refuse);
        ASSERT_TRUE(file);
        std::string row(100000, 'x');  // more than one buffer's worth
        ASSERT_TRUE(file->write(row));
        ASSERT_TRUE(file->finish());
        EXPECT_EQ(fs::file_size(folder.path() / "out.csv.creating"), row.size());
        EXPECT_FALSE(fs::exists(folder.path() / "out.csv"));
    }
    // Dropped before it was moved into place: the temporary file goes too.
    EXPECT_TRUE(fs::is_empty(folder.path()));
}
