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

struct PackageFormat {
    std::string_view usual_workbook_part;  // when the root relationships do not name it
    // The sheet entries of the workbook part in workbook order; nothing when it is damaged.
    std::optional<std::vector<PackageSheet>> (*read_sheet_list)(const ZipPackage& package, const std::string& part);
    // The shared string table, each string trimmed as a text cell is; nothing when it is damaged.
    std::optional<std::vector<std::string>> (*read_shared_strings)(const ZipPackage& package, const std::string& part);
    // Charges the cells of a worksheet part to `cells`; false when the part is
    // missing or damaged or the sheet is over a limit.
    bool (*read_sheet_cells)(const ZipPackage& package, const std::string& part, SheetCollector& cells);
};

SheetResult read_package_first_sheet(const std::filesystem::path& path, const PackageFormat& format);
