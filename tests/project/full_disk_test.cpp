// Writers on a full disk say so. The disk is a small file system of its own
// (tmpfs), so the test needs the right to mount one; without it it is skipped.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "commands/import/commit.h"
#include "host/command_table.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A 2 MB file system mounted on a fresh folder for the life of the object.
class SmallDisk {
public:
    // Mounting needs privileges; a refusal only leaves mounted_ false, which the test turns into a
    // skip.
    SmallDisk() {
        mounted_ = ::mount("tmpfs", folder_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2m") == 0;
    }
    ~SmallDisk() {
        // Runs before folder_ is destroyed, so the mount is off the folder by then. MNT_DETACH
        // takes it away even if a file on it is still open.
        if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const fs::path& path() const { return folder_.path(); }

private:
    TempDir folder_;
    bool mounted_ = false;
};

// What the process writes on stderr while `work` runs.
template <class Work>
std::string stderr_during(Work&& work) {
    // Flushed first so that text buffered earlier goes to the real stderr and not into the
    // capture. The swap is made on the descriptor, so output from C libraries is caught as well as
    // the program's own.
    std::fflush(stderr);
    FILE* captured = std::tmpfile();
    int saved = ::dup(STDERR_FILENO);
    ::dup2(fileno(captured), STDERR_FILENO);
    work();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::string text;
    std::rewind(captured);
    // An int, because EOF must stay distinct from a byte of value 255.
    for (int c; (c = std::fgetc(captured)) != EOF;) text += static_cast<char>(c);
    std::fclose(captured);
    return text;
}

// Anything but a failure comes back as text with the reply's value, so a failed comparison shows
// what the command returned instead.
std::string failure(std::string_view command, const Json& args) {
    Reply reply = command_table().dispatch(command, args);
    return reply.kind == Reply::Kind::failure ? reply.message : "no failure: " + dump_json(reply.value);
}

}  // namespace

TEST(FullDisk, WritersSayThereIsNotEnoughFreeSpace) {
    SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
    TempDir dir;
    // Abstracts of scattered letters, which compress little.
    std::string csv = "Title,Authors,Year,Abstract\n";
    uint32_t seed = 1;
    // 20,000 abstracts of 300 letters make about 6 MB, three times the disk. Even packed to the
    // 4.7 bits a random letter needs they take about 3.5 MB, so compressed output does not fit
    // either.
    for (int i = 0; i < 20000; ++i) {
        std::string abstract(300, ' ');
        // The unsigned product wraps by design. The shift drops the low 16 bits, which repeat
        // after short periods in a generator of this kind.
        for (char& c : abstract) c = static_cast<char>('a' + ((seed = seed * 1103515245 + 12345) >> 16) % 26);
        csv += "Paper number " + std::to_string(i) + ",Author " + std::to_string(i % 97) + "," +
               std::to_string(1990 + i % 30) + "," + abstract + "\n";
    }
    auto source = dir.write("big.csv", csv);
    // Source and project lie on the ordinary disk; only the destinations below are on the small
    // one, so reading succeeds and writing runs out of room.
    auto project = dir.path() / "big.vantrel";
    ASSERT_TRUE(commit_files(project.string(), {source.string()}, ColumnMapping{}));

    EXPECT_EQ(failure("commit_import_many", {{"sourcePaths", {source.string()}}, {"projectPath", (disk.path() / "full.vantrel").string()}}),
              "There is not enough free space to save the project.");
    auto export_args = [&](const std::string& name) {
        return Json{{"projectPath", project.string()}, {"destinationPath", (disk.path() / name).string()},
                    {"includeRankings", false}, {"includeOriginal", true}};
    };
    EXPECT_EQ(failure("export_dataset_csv", export_args("out.csv")), "There is not enough free space to save out.csv.");
    EXPECT_EQ(failure("export_dataset_ris", export_args("out.ris")), "There is not enough free space to save out.ris.");
    // Only this export is run with stderr captured. The inner check still compares its message.
    std::string said = stderr_during([&] {
        EXPECT_EQ(failure("export_dataset_xlsx", export_args("out.xlsx")), "There is not enough free space to save out.xlsx.");
    });
    EXPECT_EQ(said, "") << "the spreadsheet library's own lines stay off the terminal";
    EXPECT_EQ(failure("write_text_file", {{"path", (disk.path() / "pack.doc").string()}, {"contents", csv}}),
              "There is not enough free space to save pack.doc.");

    // One check after all five writers: each must have removed its partial file.
    EXPECT_TRUE(fs::is_empty(disk.path())) << "nothing is left behind";
}
