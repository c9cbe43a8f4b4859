#pragma once
// Spreadsheet workbooks: only the first worksheet, in the workbook's own sheet
// order, is read. Each format reader (xlsx/xlsm, xlsb, xls, ods) lists the
// non-empty cells of that sheet; the shared code here turns them into a table.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"
#include "sources/source_table.h"

struct SheetCell {
    uint32_t row = 0;  // 0-based sheet coordinates
    uint32_t col = 0;
    std::string text;  // already through cell_text
};

struct FirstSheet {
    std::string name;
    std::vector<SheetCell> cells;  // the cells that hold a value, in any order
};

enum class WorkbookError { cannot_open, no_sheets, sheet_unreadable, too_large };

struct WorkbookFailure {
    WorkbookError kind;
    std::string sheet;  // for sheet_unreadable and too_large
};

using SheetResult = std::expected<FirstSheet, WorkbookFailure>;

inline std::unexpected<WorkbookFailure> workbook_failure(WorkbookError kind, std::string sheet = {}) {
    return std::unexpected(WorkbookFailure{kind, std::move(sheet)});
}

// The largest sheet the spreadsheet programs make; a cell reference beyond it
// is damage.
inline constexpr uint32_t kMaxSheetRows = 1'048'576;
inline constexpr uint32_t kMaxSheetColumns = 16'384;

// The most a first sheet may hold, as cells of its used range and as bytes of
// cell text. A few kilobytes of zip can claim far more (repeated rows, one long
// shared string used a million times), so a sheet beyond these is reported
// unreadable instead of exhausting memory.
inline constexpr size_t kMaxSheetCells = 50'000'000;
inline constexpr size_t kMaxSheetTextBytes = size_t{1} << 30;

// The most text one cell may hold. Spreadsheet programs stop at 32,767
// characters; other writers go further, and a long reference list is still
// read, but a cell of megabytes is a hostile file: its text is refused while
// it streams in, before it takes the memory it claims.
inline constexpr size_t kMaxCellTextBytes = 4 << 20;

// Whether `more` bytes of text fit in a cell already holding `held`.
inline bool fits_in_cell(size_t held, size_t more) { return held <= kMaxCellTextBytes && more <= kMaxCellTextBytes - held; }

// Gathers the non-empty cells of a first sheet within the limits above.
class SheetCollector {
public:
    // `shared_strings` is the workbook's shared string table, for add_shared.
    explicit SheetCollector(std::vector<std::string> shared_strings = {});

    // False once the sheet is over a limit. Empty texts are not kept.
    bool add(uint32_t row, uint32_t col, std::string text);

    // A cell holding shared string `index`; false when there is no such string
    // or the sheet is over a limit.
    bool add_shared(uint32_t row, uint32_t col, size_t index);

    FirstSheet finish(std::string name) &&;

private:
    bool make_room(size_t text_bytes);

    std::vector<SheetCell> cells_;
    size_t text_bytes_ = 0;
    // Shared string cells stay empty until finish, which copies each string for
    // all but its last use and hands it over on that one: most strings are used
    // once, and are then never copied.
    std::vector<std::string> shared_strings_;
    std::vector<uint32_t> uses_;             // per shared string
    std::vector<uint32_t> shared_in_order_;  // the string of each empty cell, in cell order
};

SheetResult read_xlsx_first_sheet(const std::filesystem::path& path);  // xlsx and xlsm
SheetResult read_xlsb_first_sheet(const std::filesystem::path& path);
SheetResult read_xls_first_sheet(const std::filesystem::path& path);
SheetResult read_ods_first_sheet(const std::filesystem::path& path);

Result<SourceTable> read_workbook(const std::filesystem::path& path);

// The sentence for a workbook that could not be read.
std::string workbook_failure_sentence(const std::string& file, const WorkbookFailure& failure);

// Builds the table from the used range (first to last non-empty cell): the first
// row is the header, blank data rows are dropped, and each row keeps the sheet's
// own row number. Exposed for tests.
Result<SourceTable> table_from_sheet(const std::string& file, FirstSheet sheet);
