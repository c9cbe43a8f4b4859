/*
 * Checks how the JSON arguments of a page call become a typed dialog request, and how the path of
 * a saved file becomes the folder to show. Each test parses JSON text or builds a value, hands it
 * to decode_dialog_request or folder_to_show, and compares the result with the exact fields or the
 * exact error sentence. Both functions return either a value or an error, so the tests first
 * assert which one they got and only then read it. Because the sentences are compared whole, a
 * change of wording in the decoder has to be made here as well.
 */
#include <gtest/gtest.h>

#include "host/page_calls.h"
#include "support/temp_dir.h"

namespace {

TEST(DialogRequest, DecodesEveryArgumentOfAnOpenDialog) {
    auto request = decode_dialog_request("dialog_open", parse_json(R"({
        "multiple": true, "directory": false, "title": "Pick", "defaultPath": "/data",
        "filters": [{"name": "Exports", "extensions": ["csv", "bib"]}, {"name": "All", "extensions": ["*"]}]
    })").value());
    ASSERT_TRUE(request) << request.error().sentence;
    EXPECT_FALSE(request->save);
    EXPECT_TRUE(request->multiple);
    EXPECT_FALSE(request->directory);
    EXPECT_EQ(request->title, "Pick");
    EXPECT_EQ(request->default_path, "/data");
    // Asserted rather than expected, because the lines below index into the list.
    ASSERT_EQ(request->filters.size(), 2u);
    EXPECT_EQ(request->filters[0].name, "Exports");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(request->filters[0].extensions, (std::vector<std::string>{"csv", "bib"}));
    EXPECT_EQ(request->filters[1].extensions, (std::vector<std::string>{"*"}));
}

TEST(DialogRequest, AbsentAndNullArgumentsTakeTheirDefaults) {
    // A missing key and an explicit null have to decode alike, so both forms run through the same
    // checks.
    for (const char* args : {"{}", R"({"multiple":null,"directory":null,"title":null,"defaultPath":null,"filters":null})"}) {
        auto request = decode_dialog_request("dialog_open", parse_json(args).value());
        ASSERT_TRUE(request) << args;
        EXPECT_FALSE(request->multiple);
        EXPECT_FALSE(request->directory);
        EXPECT_EQ(request->title, std::nullopt);
        EXPECT_EQ(request->default_path, std::nullopt);
        EXPECT_TRUE(request->filters.empty());
    }
}

TEST(DialogRequest, SavingIgnoresMultipleAndDirectory) {
    // Both flags are true in the input and false in the result, so the command name overrides what
    // the page sent.
    auto request = decode_dialog_request("dialog_save", parse_json(R"({"multiple":true,"directory":true})").value());
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->save);
    EXPECT_FALSE(request->multiple);
    EXPECT_FALSE(request->directory);
}

TEST(DialogRequest, AMistypedArgumentIsNamedInTheError) {
    struct Case {
        const char* args;
        const char* error;
    };
    // Filters can fail at two depths: an entry without extensions gets the sentence about the
    // list's shape, while a number among the extensions gets its own. Reading order is the
    // decoder's, not the text's: with {"filters":5,"multiple":"no"} the error names `multiple`. An
    // array in place of the object is reported under `multiple` too.
    const Case cases[] = {
        {R"({"multiple":"yes"})", "invalid args `multiple` for command `dialog_open`: expected a boolean"},
        {R"({"directory":1})", "invalid args `directory` for command `dialog_open`: expected a boolean"},
        {R"({"title":7})", "invalid args `title` for command `dialog_open`: expected a string or null"},
        {R"({"defaultPath":[]})", "invalid args `defaultPath` for command `dialog_open`: expected a string or null"},
        {R"({"filters":"csv"})", "invalid args `filters` for command `dialog_open`: expected a list of {name, extensions}"},
        {R"({"filters":[{"name":"CSV"}]})",
         "invalid args `filters` for command `dialog_open`: expected a list of {name, extensions}"},
        {R"({"filters":[{"name":"CSV","extensions":[1]}]})",
         "invalid args `filters` for command `dialog_open`: extensions must be texts"},
        // the first mistyped argument in reading order is the one reported
        {R"({"filters":5,"multiple":"no"})", "invalid args `multiple` for command `dialog_open`: expected a boolean"},
        {"[]", "invalid args `multiple` for command `dialog_open`: the arguments must be a JSON object"},
    };
    for (const Case& c : cases) {
        auto request = decode_dialog_request("dialog_open", parse_json(c.args).value());
        ASSERT_FALSE(request) << c.args;
        EXPECT_EQ(request.error().sentence, c.error) << c.args;
    }
}

}  // namespace

// A saved file's folder is what the window opens; the file itself never is.
TEST(ShowInFolder, TheFolderOfASavedFile) {
    TempDir dir;
    // This file is never created, yet the first case succeeds: only its folder has to exist.
    const std::string saved = (dir.path() / "export.csv").string();
    struct Case {
        Json args;
        // Empty means the case must fail, and only then is `error` compared.
        std::optional<std::string> folder;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{{"path", saved}}, dir.path().string(), ""},
        {{{"path", (dir.path() / "gone" / "export.csv").string()}}, std::nullopt,
         "The folder of that file is no longer there."},
        {{{"path", "export.csv"}}, std::nullopt, "Only a file saved at a full path can be shown in its folder."},
        {Json::object(), std::nullopt, "invalid args `path` for command `show_in_folder`: missing required key path"},
    };
    for (const Case& c : cases) {
        auto folder = folder_to_show(c.args);
        if (c.folder) {
            ASSERT_TRUE(folder) << folder.error().sentence;
            EXPECT_EQ(*folder, *c.folder);
        } else {
            ASSERT_FALSE(folder) << dump_json(c.args);
            EXPECT_EQ(folder.error().sentence, c.error);
        }
    }
}
