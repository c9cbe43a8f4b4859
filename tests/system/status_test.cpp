#include "commands/system/status.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "core/json.h"
#include "support/temp_dir.h"

namespace {

// The source tree's page/ folder, found from app/data/MANIFEST.md beside it.
const std::filesystem::path kPageFolder =
    std::filesystem::path(VANTREL_DATA_MANIFEST).parent_path().parent_path().parent_path() / "page";

}  // namespace

// The version is written in three places; they must name the same release.
TEST(Status, CorePackageAndPageNameTheSameVersion) {
    auto package = parse_json(read_bytes(kPageFolder / "package.json"));
    ASSERT_TRUE(package && package->contains("version"));
    EXPECT_EQ((*package)["version"], kAppVersion) << "page/package.json";

    std::string format = read_bytes(kPageFolder / "src" / "format.ts");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(format, match, std::regex(R"(VERSION = '([^']*)')"))) << "page/src/format.ts";
    EXPECT_EQ(match[1], kAppVersion) << "page/src/format.ts";
}
