#include "sources/workbook/workbook_package.h"

#include "sources/workbook/package_relationships.h"

SheetResult read_package_first_sheet(const std::filesystem::path& path, const PackageFormat& format) {
    std::optional<ZipPackage> package = ZipPackage::open(path);
    if (!package) return workbook_failure(WorkbookError::cannot_open);
    const std::string workbook_part = main_document_part(*package, format.usual_workbook_part);
    const auto sheets = format.read_sheet_list(*package, workbook_part);
    const auto relationships = read_relationships(*package, workbook_part);
    if (!sheets || !relationships) return workbook_failure(WorkbookError::cannot_open);

    // Chart sheets, dialog sheets and macro sheets hold no cells: the first
    // worksheet is the first entry whose part is a worksheet.
    for (const PackageSheet& sheet : *sheets) {
        const Relationship* part = find_relationship_by_id(*relationships, sheet.relationship_id);
        if (!part) return workbook_failure(WorkbookError::sheet_unreadable, sheet.name);
        if (!relationship_is(*part, "worksheet")) continue;

        std::optional<std::vector<std::string>> shared_strings = std::vector<std::string>{};
        if (const Relationship* strings = find_relationship_by_kind(*relationships, "sharedStrings")) {
            shared_strings = format.read_shared_strings(*package, strings->target);
        }
        if (!shared_strings) return workbook_failure(WorkbookError::sheet_unreadable, sheet.name);
        SheetCollector cells(std::move(*shared_strings));
        if (!format.read_sheet_cells(*package, part->target, cells)) {
            return workbook_failure(WorkbookError::sheet_unreadable, sheet.name);
        }
        return std::move(cells).finish(sheet.name);
    }
    return workbook_failure(WorkbookError::no_sheets);
}
