/*
 * Leads from a package file to the cells of its first worksheet. read_package_first_sheet opens
 * the package, has find_first_worksheet locate the sheet's part, loads the shared strings, and
 * lets the format's reader fill a SheetCollector. Each step needs the result of the one before,
 * and the first failure ends the read.
 */
#include "sources/workbook/workbook_package.h"

#include "sources/workbook/package_relationships.h"

std::expected<FirstWorksheetPart, WorkbookFailure> find_first_worksheet(const ZipPackage& package,
                                                                        const PackageFormat& format) {
    const std::string workbook_part = main_document_part(package, format.usual_workbook_part);
    const auto sheets = format.read_sheet_list(package, workbook_part);
    // Sheet entries carry only relationship ids, which are looked up in the workbook part's own
    // relationships. A workbook with no relationship part gives an empty list, so its first sheet
    // fails below as unreadable.
    const auto relationships = read_relationships(package, workbook_part);
    if (!sheets || !relationships) return workbook_failure(WorkbookError::cannot_open);

    // Chart sheets, dialog sheets and macro sheets hold no cells: the first
    // worksheet is the first entry whose part is a worksheet.
    for (const PackageSheet& sheet : *sheets) {
        const Relationship* part = find_relationship_by_id(*relationships, sheet.relationship_id);
        // An entry that leads nowhere stops the search: it may have been the first worksheet, and
        // skipping it could silently read a different sheet.
        if (!part) return workbook_failure(WorkbookError::sheet_unreadable, sheet.name);
        if (!relationship_is(*part, "worksheet")) continue;

        FirstWorksheetPart worksheet{sheet.name, part->target, std::nullopt};
        if (const Relationship* strings = find_relationship_by_kind(*relationships, "sharedStrings")) {
            worksheet.shared_strings_part = strings->target;
        }
        return worksheet;
    }
    return workbook_failure(WorkbookError::no_sheets);
}

std::expected<std::vector<std::string>, WorkbookFailure> read_worksheet_strings(const ZipPackage& package,
                                                                               const PackageFormat& format,
                                                                               const FirstWorksheetPart& worksheet) {
    if (!worksheet.shared_strings_part) return std::vector<std::string>{};
    SharedStrings strings = format.read_shared_strings(package, *worksheet.shared_strings_part);
    // The format's reader reports only the kind of error; the sheet name for the message is added
    // here.
    if (!strings) return workbook_failure(strings.error(), worksheet.name);
    return std::move(*strings);
}

SheetResult read_package_first_sheet(const std::filesystem::path& path, const PackageFormat& format) {
    std::optional<ZipPackage> package = ZipPackage::open(path);
    if (!package) return workbook_failure(WorkbookError::cannot_open);
    auto worksheet = find_first_worksheet(*package, format);
    if (!worksheet) return std::unexpected(std::move(worksheet.error()));
    auto strings = read_worksheet_strings(*package, format, *worksheet);
    if (!strings) return std::unexpected(std::move(strings.error()));
    // The strings must be loaded before any cell is read, because add_shared refuses an index
    // outside the table given here.
    SheetCollector cells(std::move(*strings));
    // On failure the cells gathered so far are dropped with the collector, so a partial sheet is
    // never returned.
    if (auto read = format.read_sheet_cells(*package, worksheet->part, cells); !read) {
        return workbook_failure(read.error(), worksheet->name);
    }
    return std::move(cells).finish(worksheet->name);
}
