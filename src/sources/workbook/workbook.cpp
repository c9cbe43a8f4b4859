/*
 * Gathers the cells of a first sheet within fixed limits and turns them into a table.
 * read_workbook picks a format reader by file extension; the cells go into a SheetCollector
 * through add and add_shared, and finish hands them over as a FirstSheet. table_from_sheet then
 * sorts them and lays them out over the used range. Failures on the way end as sentences that name
 * the file.
 */
#include "sources/workbook/workbook.h"

#include <algorithm>

#include "core/text.h"

// `uses_` takes its size from the member `shared_strings_`, not from the moved-from parameter.
// This works because the header declares `shared_strings_` first.
SheetCollector::SheetCollector(std::vector<std::string> shared_strings)
    : shared_strings_(std::move(shared_strings)), uses_(shared_strings_.size(), 0) {}

bool SheetCollector::make_room(size_t text_bytes) {
    // The bytes are charged before the test and never given back, so once a limit is passed every
    // later non-empty cell is refused too.
    text_bytes_ += text_bytes;
    if (cells_.size() >= kMaxSheetCells || text_bytes_ > kMaxSheetTextBytes) return false;
    // Growing four-fold moves the cells fewer times; capacity never touched costs no memory.
    if (cells_.size() == cells_.capacity()) cells_.reserve(std::max<size_t>(4096, cells_.capacity() * 4));
    return true;
}

bool SheetCollector::add(uint32_t row, uint32_t col, std::string text) {
    // An empty text must not be stored: finish takes an empty cell for a shared one, and would
    // give it the next cell's string.
    if (text.empty()) return true;
    if (!make_room(text.size())) return false;
    cells_.push_back(SheetCell{row, col, std::move(text)});
    return true;
}

bool SheetCollector::add_shared(uint32_t row, uint32_t col, size_t index) {
    if (index >= shared_strings_.size()) return false;
    if (shared_strings_[index].empty()) return true;
    // A shared string is charged in full for each use, since finish makes a separate text for each
    // cell.
    if (!make_room(shared_strings_[index].size())) return false;
    cells_.push_back(SheetCell{row, col, {}});
    ++uses_[index];
    shared_in_order_.push_back(static_cast<uint32_t>(index));
    return true;
}

// Walks the cells in the order they were added, with `next` keeping step in `shared_in_order_`. A
// string used three times counts down 2, 1, 0: two copies, then a move. Moving it any earlier
// would leave the later cells blank.
FirstSheet SheetCollector::finish(std::string name) && {
    size_t next = 0;
    for (SheetCell& cell : cells_) {
        if (!cell.text.empty()) continue;
        const uint32_t index = shared_in_order_[next++];
        cell.text = --uses_[index] == 0 ? std::move(shared_strings_[index]) : shared_strings_[index];
    }
    return FirstSheet{std::move(name), std::move(cells_)};
}

namespace {

std::string sheet_unreadable_sentence(const std::string& file, const std::string& sheet) {
    return file + ": worksheet \u201C" + sheet + "\u201D could not be read.";
}

std::string too_large_sentence(const std::string& file, const std::string& sheet) {
    return file + ": worksheet \u201C" + sheet +
           "\u201D is too large to read (more than 2 GB unpacked, or more than 4 MB of text in one cell).";
}

bool row_major(const SheetCell& a, const SheetCell& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; }

}  // namespace

Result<SourceTable> table_from_sheet(const std::string& file, FirstSheet sheet) {
    auto& cells = sheet.cells;
    // Only empty texts go; a cell of white space stays and still widens the used range.
    std::erase_if(cells, [](const SheetCell& c) { return c.text.empty(); });
    if (cells.empty()) return fail(file + " is empty.");

    uint32_t first_row = UINT32_MAX, first_col = UINT32_MAX, last_col = 0;
    for (const auto& c : cells) {
        first_row = std::min(first_row, c.row);
        first_col = std::min(first_col, c.col);
        last_col = std::max(last_col, c.col);
    }
    const size_t width = static_cast<size_t>(last_col - first_col) + 1;
    // Most formats list cells row by row already.
    if (!std::is_sorted(cells.begin(), cells.end(), row_major)) std::stable_sort(cells.begin(), cells.end(), row_major);

    // Every row is as wide as the used range: a few far-apart cells on many rows
    // would otherwise ask for more memory than any sheet needs.
    size_t row_count = 1;
    // Adds one at each change of row, which counts rows correctly only because the cells are
    // sorted by now.
    for (size_t k = 1; k < cells.size(); ++k) row_count += cells[k].row != cells[k - 1].row;
    // Dividing avoids a product that could overflow, and `width` is at least 1. At 16,384 columns
    // the limit allows 3,051 rows.
    if (row_count > kMaxSheetCells / width) return fail(sheet_unreadable_sentence(file, sheet.name));

    SourceTable table;
    table.rows.reserve(row_count - 1);
    table.headers.assign(width, std::string());
    size_t i = 0;
    while (i < cells.size()) {
        const uint32_t row = cells[i].row;
        std::vector<std::string> values(width);
        bool blank = true;
        for (; i < cells.size() && cells[i].row == row; ++i) {
            // The blank test has to come before the move on the next line, which takes the text
            // away.
            if (!trim(cells[i].text).empty()) blank = false;
            values[cells[i].col - first_col] = std::move(cells[i].text);
        }
        // The first row becomes the header even when it holds only white space; the blank test
        // applies to the rows after it.
        if (row == first_row) {
            table.headers = std::move(values);
        } else if (!blank) {
            table.rows.push_back(SourceRow{uint64_t{row} + 1, std::move(values)});  // the sheet's own row number
        }
    }
    return table;
}

Result<SourceTable> read_workbook(const std::filesystem::path& path) {
    const std::string file = display_name(path);
    const std::string ext = lowercase_extension(path);
    // Any other extension, xlsx and xlsm included, goes to the xlsx reader.
    SheetResult sheet = ext == "xlsb"  ? read_xlsb_first_sheet(path)
                        : ext == "xls" ? read_xls_first_sheet(path)
                        : ext == "ods" ? read_ods_first_sheet(path)
                                       : read_xlsx_first_sheet(path);
    if (!sheet) return fail(workbook_failure_sentence(file, sheet.error()));
    return table_from_sheet(file, std::move(*sheet));
}

std::string workbook_failure_sentence(const std::string& file, const WorkbookFailure& failure) {
    switch (failure.kind) {
        case WorkbookError::cannot_open: return file + " could not be opened as an Excel workbook.";
        case WorkbookError::no_sheets: return file + " contains no worksheets.";
        case WorkbookError::sheet_unreadable: return sheet_unreadable_sentence(file, failure.sheet);
        case WorkbookError::too_large: return too_large_sentence(file, failure.sheet);
    }
    return sheet_unreadable_sentence(file, failure.sheet);
}
