#pragma once
// The rows of an xlsx or xlsm workbook's first worksheet, handed on as the
// sheet part is unpacked, so that a large sheet is never held whole.
//
// A sheet is streamed when it states its used range (its <dimension> element)
// and its first row spans exactly the columns of that range, as every
// spreadsheet program and export service writes it. The rows are then the
// rows of the used range, as reading the whole sheet makes them. Any other
// sheet is read whole (read_workbook).
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "sources/source_table.h"

class XlsxRows {
public:
    // Nothing when the sheet is not one to stream or the workbook cannot be
    // read: read_workbook then reads it, or gives the sentence of its failure.
    static std::unique_ptr<XlsxRows> open(const std::filesystem::path& path);

    // The header row: the first row of the used range.
    const std::vector<std::string>& headers() const;
    // The next data row that is not blank; false after the last. A sheet that
    // turns out damaged, over a limit, or with cells outside the range it
    // stated (or rows out of order) fails with its worksheet's sentence.
    Result<bool> next(SourceRow& row);
    // How much of the sheet part has been read, from 0 to 1.
    double share_done() const;

    ~XlsxRows();

private:
    struct State;
    explicit XlsxRows(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};
