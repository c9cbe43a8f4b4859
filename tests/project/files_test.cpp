#include <gtest/gtest.h>

#include "host/command_table.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

Reply call(std::string_view command, const Json& args) { return command_table().dispatch(command, args); }

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(Files, TextFileStartsWithAByteOrderMarkAndReplacesAnOlderFile) {
    TempDir folder;
    auto path = (folder.path() / "table.csv").string();
    write_bytes(path, "an older and longer file");

    Reply reply = call("write_text_file", {{"path", path}, {"contents", "abc"}});
    EXPECT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
    EXPECT_TRUE(reply.value.is_null());
    EXPECT_EQ(read_bytes(path), "\xEF\xBB\xBF" "abc");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"table.csv"});  // no temporary file left
}

TEST(Files, BinaryFileHoldsExactlyTheBytes) {
    TempDir folder;
    auto path = (folder.path() / "figure.png").string();
    Reply reply = call("write_binary_file", {{"path", path}, {"bytes", {137, 80, 0, 255, 13, 10}}});
    EXPECT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
    EXPECT_EQ(read_bytes(path), std::string("\x89P\0\xFF\r\n", 6));

    EXPECT_EQ(call("write_binary_file", {{"path", path}, {"bytes", {256}}}).kind, Reply::Kind::bad_arguments);
}

TEST(Files, LinkAtTheChosenNameIsWrittenThrough) {
    TempDir folder;
    write_bytes(folder.path() / "target.txt", "old");
    fs::create_symlink(folder.path() / "target.txt", folder.path() / "link.txt");
    EXPECT_EQ(call("write_text_file", {{"path", (folder.path() / "link.txt").string()}, {"contents", "new"}}).kind,
              Reply::Kind::ok);
    EXPECT_TRUE(fs::is_symlink(folder.path() / "link.txt"));
    EXPECT_EQ(read_bytes(folder.path() / "target.txt"), "\xEF\xBB\xBF" "new");
}

TEST(Files, UnwritablePlacesFailWithTheirSentence) {
    TempDir folder;
    fs::create_directory(folder.path() / "a folder");
    struct Case {
        const char* command;
        fs::path path;
        const char* sentence;
    };
    const Case cases[] = {
        {"write_text_file", folder.path() / "missing" / "table.csv", "Choose a folder that exists."},
        {"write_binary_file", folder.path() / "missing" / "figure.png", "The image could not be saved there."},
        {"write_text_file", folder.path() / "a folder", "The file could not be saved there."},
        {"write_binary_file", folder.path() / "a folder", "The image could not be saved there."},
    };
    for (const Case& c : cases) {
        Json args = {{"path", c.path.string()}};
        if (std::string_view(c.command) == "write_text_file") args["contents"] = "x";
        else args["bytes"] = Json::array({1});
        Reply reply = call(c.command, args);
        EXPECT_EQ(reply.kind, Reply::Kind::failure) << c.path;
        EXPECT_EQ(reply.message, c.sentence) << c.path;
    }
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"a folder"});
    EXPECT_TRUE(fs::is_empty(folder.path() / "a folder"));
}
