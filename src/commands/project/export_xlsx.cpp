// The dataset as one spreadsheet: the CSV's columns on one sheet, numbers as
// numbers, the header row frozen and filters on every column.
#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <memory>

#include "commands/project/export_file.h"
#include "commands/project/exports.h"
#include "core/file_descriptor.h"
#include "core/out_of_space.h"

namespace {

// The longest text a cell holds.
constexpr size_t kCellTextLimit = 32767;

// The library prints its own lines about failed file operations on stderr;
// the export answers with its sentence instead, so they are sent nowhere while
// it opens and closes the workbook (the only calls that touch files).
class QuietLibraryMessages {
public:
    QuietLibraryMessages() : saved_(::dup(STDERR_FILENO)) {
        FileDescriptor nowhere(::open("/dev/null", O_WRONLY | O_CLOEXEC));
        if (saved_ && nowhere) ::dup2(nowhere.get(), STDERR_FILENO);
    }
    ~QuietLibraryMessages() {
        if (saved_) ::dup2(saved_.get(), STDERR_FILENO);
    }
    QuietLibraryMessages(const QuietLibraryMessages&) = delete;
    QuietLibraryMessages& operator=(const QuietLibraryMessages&) = delete;

private:
    FileDescriptor saved_;
};

// Closing writes the file; whether it failed for want of space, errno tells.
lxw_error close_workbook(lxw_workbook* workbook) {
    QuietLibraryMessages quiet;
    errno = 0;
    return workbook_close(workbook);
}

struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const { close_workbook(workbook); }
};
using Workbook = std::unique_ptr<lxw_workbook, WorkbookCloser>;

// Writes the cells of one row, left to right, remembering the first failure.
class SheetRow {
public:
    SheetRow(lxw_worksheet* sheet, lxw_row_t row, std::string& scratch) : sheet_(sheet), row_(row), scratch_(scratch) {}

    void text(std::string_view value) {
        const lxw_col_t column = column_++;
        if (value.empty() || failed_) return;
        if (value.size() > kCellTextLimit) {
            failed_ = "A value is longer than a spreadsheet cell holds (32,767 characters).";
            return;
        }
        scratch_.assign(value);  // the library reads text up to its first zero byte
        if (worksheet_write_string(sheet_, row_, column, scratch_.c_str(), nullptr) != LXW_NO_ERROR) {
            failed_ = "A project record could not be exported.";
        }
    }
    template <class Integer>
    void integer(const std::optional<Integer>& value) {
        const lxw_col_t column = column_++;
        if (value && !failed_) number(column, static_cast<double>(*value));
    }
    // Shortest decimal text reads back as exactly the number it was written from.
    void decimal(std::string_view value) {
        double number_value = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number_value);
        if (value.empty() || error != std::errc() || end != value.data() + value.size()) return text(value);
        const lxw_col_t column = column_++;
        if (!failed_) number(column, number_value);
    }

    const char* failure() const { return failed_; }

private:
    void number(lxw_col_t column, double value) {
        if (worksheet_write_number(sheet_, row_, column, value, nullptr) != LXW_NO_ERROR) {
            failed_ = "A project record could not be exported.";
        }
    }

    lxw_worksheet* sheet_;
    lxw_row_t row_;
    std::string& scratch_;
    lxw_col_t column_ = 0;
    const char* failed_ = nullptr;
};

// Column widths in characters for the first columns; the rest keep the default.
constexpr std::array<double, 7> kCoreWidths = {60, 40, 8, 36, 9, 28, 12};

Status write_header(lxw_workbook* workbook, lxw_worksheet* sheet, const std::vector<std::string>& headers) {
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    for (size_t column = 0; column < headers.size(); ++column) {
        if (worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(column), headers[column].c_str(), bold) != LXW_NO_ERROR) {
            return fail("The export header could not be written.");
        }
    }
    for (size_t column = 0; column < kCoreWidths.size(); ++column) {
        worksheet_set_column(sheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column), kCoreWidths[column], nullptr);
    }
    worksheet_freeze_panes(sheet, 1, 0);
    return {};
}

}  // namespace

Result<ExportSummary> export_dataset_xlsx(const std::string& project_path, const std::string& destination_path,
                                          bool include_rankings, bool include_original,
                                          const std::optional<std::string>& screening_rule_id, bool include_title_abstract) {
    Database database = TRY(open_project_for_export(project_path, destination_path));
    DatasetChoices choices{include_rankings, include_original, screening_rule_id.value_or(""), false, include_title_abstract};
    DatasetRows rows = TRY(DatasetRows::start(database, std::move(choices)));
    const std::vector<std::string> headers = rows.headers();
    if (headers.size() > LXW_COL_MAX) return fail("The dataset has more columns than a spreadsheet holds (16,384).");

    // The library writes the file itself: it goes to this export's own temporary sibling.
    AtomicFile file = TRY(create_export_file(destination_path, "xlsx"));
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // each row goes to disk once the next begins
    Workbook workbook([&] {
        QuietLibraryMessages quiet;
        return workbook_new_opt(file.temporary_path().c_str(), &options);
    }());
    lxw_worksheet* sheet = workbook ? workbook_add_worksheet(workbook.get(), "Dataset") : nullptr;
    if (!sheet) return fail("The export file could not be created at that location.");
    TRY_VOID(write_header(workbook.get(), sheet, headers));

    ExportSummary summary{destination_path, 0};
    std::string scratch;
    while (const DatasetRow* row = TRY(rows.next())) {
        if (summary.record_count + 1 >= LXW_ROW_MAX) return fail("The dataset has more papers than a spreadsheet holds (1,048,575).");
        SheetRow cells(sheet, static_cast<lxw_row_t>(summary.record_count + 1), scratch);
        for_each_cell(rows, *row, cells);
        if (cells.failure()) return fail(cells.failure());
        ++summary.record_count;
    }
    worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(summary.record_count), static_cast<lxw_col_t>(headers.size() - 1));
    if (close_workbook(workbook.release()) != LXW_NO_ERROR) {
        if (errno_is_out_of_space()) note_out_of_space(std::filesystem::path(destination_path).filename().string());
        return fail("A project record could not be exported.");
    }
    TRY_VOID(finish_export_file(file));
    return summary;
}
