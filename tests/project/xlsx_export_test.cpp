/*
 * Exports one project as CSV and as a workbook with the same options, then checks that the two
 * hold the same cells. The project is filled through the import command from three source formats,
 * and SQL adds screening decisions for some papers. The CSV serves as the reference: the workbook
 * is compared with it once through the project's own reader and once through a Python script that
 * prints the sheet as JSON, which also reveals cell types and layout.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "commands/project/exports.h"
#include "core/text.h"
#include "host/command_table.h"
#include "sources/source.h"
#include "support/project_fixture.h"
#include "support/scoped_state.h"

namespace {

Reply call(const std::string& name, const Json& args) { return command_table().dispatch(name, args); }

// The header and every row of a table file, as the project's readers give them.
std::vector<std::vector<std::string>> table_of(const std::filesystem::path& path) {
    std::vector<std::vector<std::string>> rows;
    auto source = open_source(path);
    EXPECT_TRUE(source) << path;
    // The expectation above does not stop the function, so this return prevents using a source
    // that failed to open. The caller then sees zero rows.
    if (!source) return rows;
    rows.push_back(source->headers());
    SourceRow row;
    while (true) {
        auto more = source->next_row(row);
        EXPECT_TRUE(more);
        // An error and the normal end both leave the loop; the expectation above has already
        // recorded the error, so the two remain distinguishable.
        if (!more || !*more) break;
        row.cells.resize(rows.front().size());  // a row read from a sheet stops at its last value
        rows.push_back(std::move(row.cells));
        // A moved-from vector has unspecified contents, so it is emptied before the reader fills
        // it again.
        row.cells.clear();
    }
    return rows;
}

std::string run_python(const TempDir& dir, const std::string& script, const std::filesystem::path& argument) {
    auto script_file = dir.write("read.py", script);
    std::string command = "/usr/bin/python3 '" + script_file.string() + "' '" + argument.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string output;
    char buffer[65536];
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    // pclose waits for the script and returns its status, so a Python exception fails here. A pipe
    // that never opened counts as -1 and fails as well.
    EXPECT_EQ(pipe ? pclose(pipe) : -1, 0) << output;
    return output;
}

}  // namespace

// The spreadsheet holds what the CSV holds, cell for cell, read back by the
// project's own reader and by openpyxl, which also sees the cell types, the
// frozen header and the filter.
TEST(XlsxExport, HoldsTheCsvCellsWithTypes) {
    ScopedTitleMatching standard(1);
    TempDir dir;
    auto project = dir.path() / "Real.vantrel";
    Reply committed = call("commit_import_many", {{"sourcePaths", {sample_path("bibliometrix__scopus_sample.csv").string(),
                                                                   sample_path("slrqqanalysis__articles35.bib").string(),
                                                                   sample_path("wosfile__wos_plaintext.txt").string()}},
                                                  {"projectPath", project.string()}});
    ASSERT_EQ(committed.kind, Reply::Kind::ok) << committed.message;
    // The rule goes in before the decisions that refer to it. Taking rowids 3, 6, 9 and so on
    // leaves papers both with and without a decision in the export.
    run_sql(project, "INSERT INTO screening_rules VALUES ('run', 'Run', '{}', 'm', '2026-01-01T00:00:00+00:00', 0, 0);"
                     "INSERT INTO paper_screening SELECT id, 'run', 'included', 'ABDC A meets the rule', 'ABDC', 'A', "
                     "'ISSN', '2026-01-01T00:00:00+00:00' FROM papers WHERE rowid % 3 = 0");
    Json args = {{"projectPath", project.string()}, {"includeRankings", true}, {"includeOriginal", true},
                 {"screeningRuleId", "run"}};
    args["destinationPath"] = (dir.path() / "papers.csv").string();
    Reply csv = call("export_dataset_csv", args);
    ASSERT_EQ(csv.kind, Reply::Kind::ok) << csv.message;
    args["destinationPath"] = (dir.path() / "papers.xlsx").string();
    Reply xlsx = call("export_dataset_xlsx", args);
    ASSERT_EQ(xlsx.kind, Reply::Kind::ok) << xlsx.message;
    EXPECT_EQ(xlsx.value["recordCount"], csv.value["recordCount"]);

    const auto expected = table_of(dir.path() / "papers.csv");
    const auto ours = table_of(dir.path() / "papers.xlsx");
    ASSERT_EQ(ours.size(), expected.size());
    for (size_t r = 0; r < expected.size(); ++r) {
        ASSERT_EQ(ours[r].size(), expected[r].size()) << "row " << r;
        // The workbook readers trim text cells, as they do for every imported sheet.
        for (size_t c = 0; c < expected[r].size(); ++c) EXPECT_EQ(ours[r][c], trim(expected[r][c])) << r << " " << expected[0][c];
    }

    // openpyxl: the sheet's layout, and every cell as a JSON value of its type.
    const std::string script = R"(
import json, sys
import openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.active
rows = [[cell.value for cell in row] for row in sheet.iter_rows()]
print(json.dumps({'sheets': book.sheetnames, 'frozen': sheet.freeze_panes, 'filter': sheet.auto_filter.ref,
                  'rows': rows}))
)";
    auto read = parse_json(run_python(dir, script, dir.path() / "papers.xlsx"));
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)["sheets"], Json::array({"Dataset"}));
    EXPECT_EQ((*read)["frozen"], "A2");
    const auto& header = expected.front();
    const Json& rows = (*read)["rows"];
    ASSERT_EQ(rows.size(), expected.size());
    EXPECT_TRUE((*read)["filter"].get<std::string>().starts_with("A1:")) << (*read)["filter"];
    // The size counts the header, so the range has to end at the last data row: with 10 papers it
    // ends in 11.
    EXPECT_TRUE((*read)["filter"].get<std::string>().ends_with(std::to_string(expected.size()))) << (*read)["filter"];
    size_t numbers = 0;
    for (size_t r = 0; r < expected.size(); ++r) {
        ASSERT_EQ(rows[r].size(), header.size()) << r;
        for (size_t c = 0; c < header.size(); ++c) {
            const Json& cell = rows[r][c];
            const std::string& text = expected[r][c];
            // Row 0 is excluded because headers are text even above numeric columns. Digits under
            // other headers must come back as text.
            const bool numeric = r > 0 && (header[c] == "Year" || header[c] == "Cited by" || header[c] == "SJR 2024");
            if (text.empty()) {
                EXPECT_TRUE(cell.is_null()) << r << " " << header[c] << " " << cell;
            } else if (numeric) {
                ASSERT_TRUE(cell.is_number()) << r << " " << header[c] << " " << cell;
                EXPECT_EQ(cell.get<double>(), std::stod(text)) << r << " " << header[c];
                ++numbers;
            } else {
                // Compared without trimming, unlike the check through the project's reader:
                // openpyxl returns the stored text, so surrounding spaces must have survived the
                // export.
                EXPECT_EQ(cell, text) << r << " " << header[c];
            }
        }
    }
    // Each numeric column adds at most one per paper, so for 10 papers two columns reach 20 at
    // most. Exceeding that needs all three, which shows that none of them was empty throughout.
    EXPECT_GT(numbers, 2 * (expected.size() - 1));
}
