// OpenDocument spreadsheets: the first table of content.xml is the first sheet.
// Runs of equal cells and rows are written once with a repeat count; empty runs
// only move the position, so a trailing run of a million empty rows costs nothing.
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/text.h"
#include "sources/workbook/cell_text.h"
#include "sources/workbook/workbook.h"
#include "sources/workbook/xml_part.h"

namespace {

#define ODS_OFFICE "urn:oasis:names:tc:opendocument:xmlns:office:1.0|"
#define ODS_TABLE "urn:oasis:names:tc:opendocument:xmlns:table:1.0|"
#define ODS_TEXT "urn:oasis:names:tc:opendocument:xmlns:text:1.0|"
#define ODS_CALCEXT "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0|"

constexpr std::string_view kTable = ODS_TABLE "table";
constexpr std::string_view kTableName = ODS_TABLE "name";
constexpr std::string_view kRow = ODS_TABLE "table-row";
constexpr std::string_view kCell = ODS_TABLE "table-cell";
constexpr std::string_view kCoveredCell = ODS_TABLE "covered-table-cell";
constexpr std::string_view kRowsRepeated = ODS_TABLE "number-rows-repeated";
constexpr std::string_view kColumnsRepeated = ODS_TABLE "number-columns-repeated";
constexpr std::string_view kValueType = ODS_OFFICE "value-type";
constexpr std::string_view kValue = ODS_OFFICE "value";
constexpr std::string_view kStringValue = ODS_OFFICE "string-value";
constexpr std::string_view kBooleanValue = ODS_OFFICE "boolean-value";
constexpr std::string_view kDateValue = ODS_OFFICE "date-value";
constexpr std::string_view kTimeValue = ODS_OFFICE "time-value";
constexpr std::string_view kAnnotation = ODS_OFFICE "annotation";
constexpr std::string_view kCalcValueType = ODS_CALCEXT "value-type";
constexpr std::string_view kParagraph = ODS_TEXT "p";
constexpr std::string_view kHeading = ODS_TEXT "h";
constexpr std::string_view kSpaces = ODS_TEXT "s";
constexpr std::string_view kSpaceCount = ODS_TEXT "c";
constexpr std::string_view kTab = ODS_TEXT "tab";
constexpr std::string_view kLineBreak = ODS_TEXT "line-break";

// The longest text a spreadsheet cell holds; a run of spaces claiming more is damage.
constexpr uint64_t kMaxSpaceRun = 32'767;

// Copies made from repeat counts. Programs repeat only equal neighbours, which
// real data has few of; a small file claiming more is refused early, before the
// sheet-wide limits are reached.
constexpr uint64_t kMaxRepeatedCopies = 10'000'000;

// A repeat count: at least 1, and not above `limit` + 1 so that positions cannot overflow.
uint64_t repeat_count(const char* text, uint64_t limit) {
    if (!text) return 1;
    uint64_t count = 0;
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, count);
    if (ec == std::errc::result_out_of_range) return limit + 1;
    if (ec != std::errc() || ptr != end || count == 0) return 1;
    return std::min(count, limit + 1);
}

// A cell's value attribute when it holds one, else the text the cell shows.
std::string number_value(const char* value, const std::string& shown) {
    if (value) {
        if (auto text = stored_number_text(value)) return std::move(*text);
    }
    return text_cell(shown);
}

std::string boolean_value(const char* value, const std::string& shown) {
    if (!value) return text_cell(shown);
    return stored_boolean_text(value).value_or(std::string(trim(value)));
}

class FirstTableReader {
public:
    explicit FirstTableReader(XML_Parser parser) : parser_(parser) { route_events(parser, *this); }

    bool found() const { return found_; }
    bool failed() const { return failed_; }
    bool too_large() const { return too_large_; }
    const std::string& name() const { return name_; }
    SheetCollector& cells() { return cells_; }

    // The parser's events.
    void start(std::string_view name, const char** attributes) {
        if (name == kTable) {
            if (!found_) {
                found_ = true;
                const char* table_name = find_attribute(attributes, kTableName);
                name_ = table_name ? table_name : "";
            }
            ++table_depth_;
            return;
        }
        if (table_depth_ != 1) return;  // outside the first table, or inside a table nested in a cell
        if (in_cell_) {
            start_inside_cell(name, attributes);
        } else if (name == kRow) {
            rows_repeated_ = repeat_count(find_attribute(attributes, kRowsRepeated), kMaxSheetRows);
            row_cells_.clear();
            col_ = 0;
        } else if (name == kCell || name == kCoveredCell) {
            start_cell(attributes);
        }
    }

    void end(std::string_view name) {
        if (name == kTable) {
            if (--table_depth_ == 0) XML_StopParser(parser_, XML_FALSE);  // the other sheets are not read
            return;
        }
        if (table_depth_ != 1) return;
        if (in_cell_) {
            if (name == kCell || name == kCoveredCell) finish_cell();
            else if (name == kAnnotation) --annotation_depth_;
            else if ((name == kParagraph || name == kHeading) && annotation_depth_ == 0) --paragraph_depth_;
        } else if (name == kRow) {
            finish_row();
        }
    }

    void text(std::string_view characters) {
        if (!in_cell_ || paragraph_depth_ == 0 || annotation_depth_ != 0) return;
        if (!fits_in_cell(shown_.size(), characters.size())) return fail_too_large();
        // Paragraph text folds white space: line ends and tabs are spaces, runs are one
        // space; real spaces beyond one are written as <text:s/>.
        for (char c : characters) {
            if (c == '\n' || c == '\r' || c == '\t') c = ' ';
            if (c == ' ' && folding_space_) continue;
            folding_space_ = c == ' ';
            shown_ += c;
        }
    }

private:
    void start_cell(const char** attributes) {
        in_cell_ = true;
        columns_repeated_ = repeat_count(find_attribute(attributes, kColumnsRepeated), kMaxSheetColumns);
        value_type_.clear();
        attributes_.clear();
        error_ = false;
        for (const char** a = attributes; *a; a += 2) {
            const std::string_view key = a[0];
            // Attribute texts live only as long as this call; keep the ones needed later.
            if (key == kValueType) value_type_ = a[1];
            else if (key == kCalcValueType) error_ = std::strcmp(a[1], "error") == 0;
            else if (key == kValue || key == kStringValue || key == kBooleanValue || key == kDateValue ||
                     key == kTimeValue) {
                if (!fits_in_cell(0, std::strlen(a[1]))) return fail_too_large();
                attributes_.emplace_back(key, a[1]);
            }
        }
        shown_.clear();
        paragraphs_ = 0;
        paragraph_depth_ = annotation_depth_ = 0;
        folding_space_ = false;
    }

    void start_inside_cell(std::string_view name, const char** attributes) {
        if (name == kAnnotation) {
            ++annotation_depth_;  // comments are not cell content
            return;
        }
        if (annotation_depth_ != 0) return;
        if (name == kParagraph || name == kHeading) {
            if (paragraphs_++ > 0) shown_ += '\n';
            ++paragraph_depth_;
            folding_space_ = false;
        } else if (paragraph_depth_ == 0) {
            return;
        } else if (name == kSpaces) {
            const uint64_t count = repeat_count(find_attribute(attributes, kSpaceCount), kMaxSpaceRun);
            if (count > kMaxSpaceRun) return fail();
            shown_.append(count, ' ');
            folding_space_ = false;
        } else if (name == kTab) {
            shown_ += '\t';
            folding_space_ = false;
        } else if (name == kLineBreak) {
            shown_ += '\n';
            folding_space_ = false;
        }
        // Each mark adds at most kMaxSpaceRun characters, so the text stops short of gigabytes of marks.
        if (shown_.size() > kMaxCellTextBytes) fail_too_large();
    }

    const char* kept_attribute(std::string_view key) const {
        for (const auto& [name, value] : attributes_) {
            if (name == key) return value.c_str();
        }
        return nullptr;
    }

    std::string cell_text() const {
        if (error_) return error_text(trim(shown_));
        if (value_type_ == "float" || value_type_ == "percentage" || value_type_ == "currency") {
            return number_value(kept_attribute(kValue), shown_);
        }
        if (value_type_ == "boolean") return boolean_value(kept_attribute(kBooleanValue), shown_);
        if (value_type_ == "date") {
            const char* date = kept_attribute(kDateValue);
            return date ? std::string(date) : text_cell(shown_);
        }
        if (value_type_ == "time") {
            const char* time = kept_attribute(kTimeValue);
            return time ? std::string(time) : text_cell(shown_);
        }
        if (paragraphs_ == 0) {
            if (const char* string = kept_attribute(kStringValue)) return text_cell(string);
        }
        return text_cell(shown_);
    }

    void finish_cell() {
        in_cell_ = false;
        std::string text = cell_text();
        if (!text.empty()) {
            // Repeated non-empty cells are real cells, each in its own column.
            if (col_ + columns_repeated_ > kMaxSheetColumns) return fail();
            if (!count_copies(columns_repeated_ - 1)) return fail();
            for (uint64_t k = 0; k < columns_repeated_; ++k) {
                row_cells_.emplace_back(static_cast<uint32_t>(col_ + k), text);
                row_text_bytes_ += text.size();
            }
            if (row_text_bytes_ > kMaxSheetTextBytes) return fail();
        }
        col_ += columns_repeated_;
    }

    void finish_row() {
        if (!row_cells_.empty()) {
            if (row_ + rows_repeated_ > kMaxSheetRows) return fail();
            if (!count_copies((rows_repeated_ - 1) * row_cells_.size())) return fail();
            for (uint64_t k = 0; k < rows_repeated_; ++k) {
                for (const auto& [col, text] : row_cells_) {
                    if (!cells_.add(static_cast<uint32_t>(row_ + k), col, text)) return fail();
                }
            }
        }
        row_cells_.clear();
        row_text_bytes_ = 0;
        row_ += rows_repeated_;
    }

    bool count_copies(uint64_t copies) {
        repeated_copies_ += copies;
        return repeated_copies_ <= kMaxRepeatedCopies;
    }

    void fail() {
        failed_ = true;
        XML_StopParser(parser_, XML_FALSE);
    }

    void fail_too_large() {
        too_large_ = true;
        fail();
    }

    XML_Parser parser_;
    SheetCollector cells_;
    std::string name_;
    bool found_ = false;
    bool failed_ = false;
    bool too_large_ = false;  // a cell's text is longer than a cell may be
    int table_depth_ = 0;

    uint64_t row_ = 0, rows_repeated_ = 1;
    uint64_t col_ = 0, columns_repeated_ = 1;
    std::vector<std::pair<uint32_t, std::string>> row_cells_;
    size_t row_text_bytes_ = 0;
    uint64_t repeated_copies_ = 0;

    bool in_cell_ = false;
    std::string value_type_;
    bool error_ = false;
    std::vector<std::pair<std::string_view, std::string>> attributes_;
    std::string shown_;  // the cell's paragraphs, as displayed
    int paragraphs_ = 0;
    int paragraph_depth_ = 0;
    int annotation_depth_ = 0;
    bool folding_space_ = false;
};

}  // namespace

SheetResult read_ods_first_sheet(const std::filesystem::path& path) {
    std::optional<ZipPackage> package = ZipPackage::open(path);
    if (!package) return workbook_failure(WorkbookError::cannot_open);
    XmlParser parser(true);
    FirstTableReader reader(parser.get());
    const PartOutcome outcome = parse_xml_part(*package, "content.xml", parser.get());
    if (outcome == PartOutcome::missing || (!reader.found() && outcome != PartOutcome::parsed)) {
        return workbook_failure(WorkbookError::cannot_open);
    }
    if (!reader.found()) return workbook_failure(WorkbookError::no_sheets);
    if (outcome == PartOutcome::too_large || reader.too_large()) {
        return workbook_failure(WorkbookError::too_large, reader.name());
    }
    if (outcome == PartOutcome::damaged || reader.failed()) {
        return workbook_failure(WorkbookError::sheet_unreadable, reader.name());
    }
    return std::move(reader.cells()).finish(reader.name());
}
