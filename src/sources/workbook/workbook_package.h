#pragma once
// The package flow xlsx, xlsm and xlsb share: the root relationships name the
// workbook part, which lists the sheets in order; its relationships lead to
// each sheet's part and to the shared strings; the first worksheet's cells are
// charged to a SheetCollector. Each format supplies the readers of its parts.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sources/workbook/workbook.h"
#include "sources/workbook/zip_package.h"

struct PackageSheet {
    std::string name;
    std::string relationship_id;
};

// A format's shared string table, or what kept it from being read.
using SharedStrings = std::expected<std::vector<std::string>, WorkbookError>;

struct PackageFormat {
    std::string_view usual_workbook_part;  // when the root relationships do not name it
    // The sheet entries of the workbook part in workbook order; nothing when it is damaged.
    std::optional<std::vector<PackageSheet>> (*read_sheet_list)(const ZipPackage& package, const std::string& part);
    // The shared string table, each string trimmed as a text cell is; sheet_unreadable
    // when it is damaged, too_large when it is over a limit.
    SharedStrings (*read_shared_strings)(const ZipPackage& package, const std::string& part);
    // Charges the cells of a worksheet part to `cells`; sheet_unreadable when the
    // part is missing or damaged or the sheet is over a limit of SheetCollector,
    // too_large when the part or one cell is over a limit.
    std::expected<void, WorkbookError> (*read_sheet_cells)(const ZipPackage& package, const std::string& part,
                                                           SheetCollector& cells);
};

// Where the first worksheet's cells are: its name, its part, and the part of
// its workbook's shared strings, if there is one.
struct FirstWorksheetPart {
    std::string name;
    std::string part;
    std::optional<std::string> shared_strings_part;
};

std::expected<FirstWorksheetPart, WorkbookFailure> find_first_worksheet(const ZipPackage& package,
                                                                        const PackageFormat& format);

// The shared strings of that worksheet's workbook (none when it has no such part).
std::expected<std::vector<std::string>, WorkbookFailure> read_worksheet_strings(const ZipPackage& package,
                                                                               const PackageFormat& format,
                                                                               const FirstWorksheetPart& worksheet);

SheetResult read_package_first_sheet(const std::filesystem::path& path, const PackageFormat& format);
