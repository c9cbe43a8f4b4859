/*
 * Answers every xls path with cannot_open, without touching the file.
 */
#include "commands/import/readers/workbook.h"

SheetResult read_xls_first_sheet(const std::filesystem::path&) {
    return std::unexpected(WorkbookFailure{WorkbookError::cannot_open, {}});
}
