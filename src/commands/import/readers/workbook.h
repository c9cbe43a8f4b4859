#pragma once
// Spreadsheet workbooks: only the first worksheet, in the workbook's own sheet
// order, is read. Each format reader (xlsx/xlsm, xlsb, xls, ods) lists the
// non-empty cells of that sheet; the shared code here turns them into a table.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/import/readers/source_table.h"
#include "core/result.h"

struct SheetCell {
    uint32_t row = 0;  // 0-based sheet coordinates
    uint32_t col = 0;
    std::string text;  // already through cell_text
};

struct FirstSheet {
    std::string name;
    std::vector<SheetCell> cells;  // the cells that hold a value, in any order
};

enum class WorkbookError { cannot_open, no_sheets, sheet_unreadable };

struct WorkbookFailure {
    WorkbookError kind;
    std::string sheet;  // for sheet_unreadable
};

using SheetResult = std::expected<FirstSheet, WorkbookFailure>;

SheetResult read_xlsx_first_sheet(const std::filesystem::path& path);  // xlsx and xlsm
SheetResult read_xlsb_first_sheet(const std::filesystem::path& path);
SheetResult read_xls_first_sheet(const std::filesystem::path& path);
SheetResult read_ods_first_sheet(const std::filesystem::path& path);

Result<SourceTable> read_workbook(const std::filesystem::path& path);

// Builds the table from the used range (first to last non-empty cell): the first
// row is the header, blank data rows are dropped. Exposed for tests.
Result<SourceTable> table_from_sheet(const std::string& file, FirstSheet sheet);
