/*
 * Runs the two file-saving commands, write_text_file and write_binary_file, through the command
 * table and checks both the reply and what is then on disk. Each test works in a temporary folder
 * of its own, sets up what is already there, dispatches the commands and reads the folder back. A
 * refusal is checked twice: by its exact sentence and by the files around it, which must be
 * unchanged.
 */
#include <gtest/gtest.h>

#include "host/command_table.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

Reply call(std::string_view command, const Json& args) { return command_table().dispatch(command, args); }

// Sorted because directory_iterator gives entries in no fixed order. It lists hidden files too, so
// a leftover temporary file beside the saved one would show up in the comparison.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(Files, TextFileStartsWithAByteOrderMarkAndReplacesAnOlderFileOnlyWhenConfirmed) {
    TempDir folder;
    auto path = (folder.path() / "table.csv").string();
    // Longer than what replaces it: 24 bytes against 6, so a write over the old bytes without
    // cutting the file would leave a visible tail.
    write_bytes(path, "an older and longer file");

    // Leaving out replaceConfirmed counts as not confirmed.
    Reply refused = call("write_text_file", {{"path", path}, {"contents", "abc"}});
    EXPECT_EQ(refused.message, "A file with this name already exists; choose another name.");
    EXPECT_EQ(read_bytes(path), "an older and longer file");

    Reply reply = call("write_text_file", {{"path", path}, {"contents", "abc"}, {"replaceConfirmed", true}});
    EXPECT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
    EXPECT_TRUE(reply.value.is_null());
    // The literal is in two pieces because a hex escape takes every hex digit that follows: in
    // "\xBFabc" the letters a, b and c would become part of the escape.
    EXPECT_EQ(read_bytes(path), "\xEF\xBB\xBF" "abc");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"table.csv"});  // no temporary file left
}

TEST(Files, BinaryFileHoldsExactlyTheBytes) {
    TempDir folder;
    auto path = (folder.path() / "figure.png").string();
    Reply reply = call("write_binary_file", {{"path", path}, {"bytes", {137, 80, 0, 255, 13, 10}}});
    EXPECT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
    // The length is given because the third byte is zero; without it the string would end after
    // two bytes.
    EXPECT_EQ(read_bytes(path), std::string("\x89P\0\xFF\r\n", 6));

    // 256 is one more than a byte can hold and must be refused, not wrapped to 0. The file already
    // exists here and replacing is not confirmed, yet the answer is bad_arguments, not the failure
    // about a taken name.
    EXPECT_EQ(call("write_binary_file", {{"path", path}, {"bytes", {256}}}).kind, Reply::Kind::bad_arguments);
}

// Neither a link at the chosen name nor a project's own files are ever written,
// whether or not replacing was confirmed.
TEST(Files, LinksAndProjectFoldersAreNeverWritten) {
    TempDir folder;
    write_bytes(folder.path() / "target.txt", "old");
    fs::create_symlink(folder.path() / "target.txt", folder.path() / "link.txt");
    // fs::exists follows links and reports a dangling one as absent, so the command has to look at
    // the link itself; otherwise saving would create nowhere.txt.
    fs::create_symlink(folder.path() / "nowhere.txt", folder.path() / "dangling.txt");
    fs::create_directories(folder.path() / "victim.vantrel" / "figures");
    write_bytes(folder.path() / "victim.vantrel" / "dataset.db", "database");
    // The link's own name says nothing of a project, so a check of the path's spelling alone would
    // let a write reach dataset.db through it.
    fs::create_directory_symlink(folder.path() / "victim.vantrel", folder.path() / "plain folder");
    // A project folder is also recognised in capitals and with a suffix after the extension.
    fs::create_directory(folder.path() / "Draft.VANTREL.creating-1234");
    struct Case {
        fs::path path;
        const char* sentence;
    };
    const Case cases[] = {
        {folder.path() / "link.txt", "A link cannot be saved over; choose another name."},
        {folder.path() / "dangling.txt", "A link cannot be saved over; choose another name."},
        {folder.path() / "victim.vantrel" / "dataset.db", "Files cannot be saved inside a Vantrel project folder."},
        {folder.path() / "victim.vantrel" / "figures" / "new.png", "Files cannot be saved inside a Vantrel project folder."},
        {folder.path() / "plain folder" / "dataset.db", "Files cannot be saved inside a Vantrel project folder."},
        {folder.path() / "Draft.VANTREL.creating-1234" / "x.csv", "Files cannot be saved inside a Vantrel project folder."},
    };
    for (const Case& c : cases) {
        for (const char* command : {"write_text_file", "write_binary_file"}) {
            // Confirmed in every case, so no refusal below can come from the ordinary check for an
            // existing file.
            Json args = {{"path", c.path.string()}, {"replaceConfirmed", true}};
            if (std::string_view(command) == "write_text_file") args["contents"] = "oops";
            else args["bytes"] = Json::array({111, 111, 112, 115});
            Reply reply = call(command, args);
            EXPECT_EQ(reply.kind, Reply::Kind::failure) << command << " " << c.path;
            EXPECT_EQ(reply.message, c.sentence) << command << " " << c.path;
        }
    }
    // The replies alone would not show a write that went through a link, so the link targets and
    // the project's files are checked too.
    EXPECT_EQ(read_bytes(folder.path() / "target.txt"), "old");
    EXPECT_FALSE(fs::exists(folder.path() / "nowhere.txt"));
    EXPECT_EQ(read_bytes(folder.path() / "victim.vantrel" / "dataset.db"), "database");
    EXPECT_TRUE(fs::is_empty(folder.path() / "victim.vantrel" / "figures"));
    EXPECT_TRUE(fs::is_empty(folder.path() / "Draft.VANTREL.creating-1234"));
}

TEST(Files, UnwritablePlacesFailWithTheirSentence) {
    TempDir folder;
    fs::create_directory(folder.path() / "a folder");
    struct Case {
        const char* command;
        fs::path path;
        const char* sentence;
    };
    // The two commands answer a missing parent folder differently: text asks for a folder that
    // exists, an image gets its general sentence. A folder standing at the chosen name gets the
    // general sentence from both, not the one about a name already taken.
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
    // The folder "missing" was not created on the way, and no temporary file stayed beside or
    // inside "a folder".
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"a folder"});
    EXPECT_TRUE(fs::is_empty(folder.path() / "a folder"));
}
