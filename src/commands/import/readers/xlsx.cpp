// Office Open XML workbooks (xlsx, xlsm): the workbook part lists the sheets in
// order, its relationships lead to each sheet's part, and the cells of the
// first worksheet are streamed from that part.
#include <charconv>
#include <cmath>
#include <cstring>

#include "commands/import/readers/cell_text.h"
#include "commands/import/readers/package_relationships.h"
#include "commands/import/readers/workbook.h"
#include "commands/import/readers/xml_part.h"
#include "core/text.h"

namespace {

struct SheetEntry {
    std::string name;
    std::string relationship_id;
};

// The <sheet> entries of the workbook part, in workbook order.
struct SheetListReader {
    // Entries stay in the order their tags appear, and read_xlsx_first_sheet depends on that order
    // to decide which sheet is first.
    std::vector<SheetEntry> sheets;
    // Not owned. It is kept here because Expat hands the handlers only the user data pointer, and
    // on_end needs the parser to stop it.
    XML_Parser parser = nullptr;

    static void on_start(void* data, const char* name, const char** attributes) {
        auto* reader = static_cast<SheetListReader*>(data);
        if (local_name(name) != "sheet") return;
        SheetEntry entry;
        // Expat passes attributes as a flat array of name and value pairs ending in a null
        // pointer, hence the step of two. An attribute that is absent leaves its field empty, and
        // the entry is still added.
        for (const char** a = attributes; *a; a += 2) {
            // The relationship id is the namespaced "id"; the name has no namespace.
            if (std::strcmp(a[0], "name") == 0) entry.name = a[1];
            else if (std::strchr(a[0], kXmlNamespaceSeparator) && local_name(a[0]) == "id") entry.relationship_id = a[1];
        }
        reader->sheets.push_back(std::move(entry));
    }

    static void on_end(void* data, const char* name) {
        auto* reader = static_cast<SheetListReader*>(data);
        // The list is complete at the closing tag, so the rest of the part is not parsed.
        // parse_xml_part reports this deliberate stop as parsed.
        if (local_name(name) == "sheets") XML_StopParser(reader->parser, XML_FALSE);
    }
};

std::optional<std::vector<SheetEntry>> read_sheet_list(const ZipPackage& package, const std::string& workbook_part) {
    SheetListReader reader;
    // Namespace handling matters here because on_start tells the relationship id from a plain "id"
    // attribute by the separator in its name.
    XmlParser parser(true);
    reader.parser = parser.get();
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(parser.get(), &SheetListReader::on_start, &SheetListReader::on_end);
    if (parse_xml_part(package, workbook_part, parser.get()) != PartOutcome::parsed) return std::nullopt;
    return std::move(reader.sheets);
}

// The shared string table, each string already trimmed as a text cell is.
struct SharedStringsReader {
    std::vector<std::string> strings;
    // Text of the item being read. Expat may deliver one run in several pieces, and a rich text
    // item has several <t> elements, so everything is appended here until </si>.
    std::string current;
    bool in_item = false;
    bool capturing = false;
    int phonetic_depth = 0;  // phonetic guides (<rPh>) are not part of the text

    static void on_start(void* data, const char* name, const char**) {
        auto* reader = static_cast<SharedStringsReader*>(data);
        const std::string_view local = local_name(name);
        if (local == "si") {
            reader->in_item = true;
            reader->current.clear();
        } else if (local == "t") {
            // Text counts only inside an item and outside a phonetic guide. Whitespace between
            // elements is never collected, because capturing is off there.
            reader->capturing = reader->in_item && reader->phonetic_depth == 0;
        } else if (local == "rPh") {
            ++reader->phonetic_depth;
        }
    }

    static void on_end(void* data, const char* name) {
        auto* reader = static_cast<SharedStringsReader*>(data);
        const std::string_view local = local_name(name);
        if (local == "si") {
            // An item without text is stored too. Cells refer to strings by position, so skipping
            // one would shift every later index.
            reader->strings.push_back(text_cell(reader->current));
            reader->in_item = false;
        } else if (local == "t") {
            reader->capturing = false;
        } else if (local == "rPh") {
            --reader->phonetic_depth;
        }
    }

    static void on_text(void* data, const char* text, int length) {
        auto* reader = static_cast<SharedStringsReader*>(data);
        if (reader->capturing) reader->current.append(text, static_cast<size_t>(length));
    }
};

// Nothing when the part is damaged; an empty table when the workbook has none.
std::optional<std::vector<std::string>> read_shared_strings(const ZipPackage& package,
                                                            const std::vector<Relationship>& relationships) {
    const Relationship* part = find_relationship_by_kind(relationships, "sharedStrings");
    if (!part) return std::vector<std::string>{};
    SharedStringsReader reader;
    XmlParser parser(false);
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(parser.get(), &SharedStringsReader::on_start, &SharedStringsReader::on_end);
    XML_SetCharacterDataHandler(parser.get(), &SharedStringsReader::on_text);
    if (parse_xml_part(package, part->target, parser.get()) == PartOutcome::damaged) return std::nullopt;
    return std::move(reader.strings);
}

// Reads a reference like "AB12" into 0-based coordinates within the largest sheet.
bool parse_cell_reference(const char* text, uint32_t& row, uint32_t& col) {
    uint32_t letters = 0, column = 0;
    for (; *text >= 'A' && *text <= 'Z'; ++text) {
        // Capping the letters at three and the digits at seven keeps both sums far inside 32 bits,
        // so the range check below sees true values.
        if (++letters > 3) return false;
        column = column * 26 + static_cast<uint32_t>(*text - 'A' + 1);
    }
    uint32_t number = 0, digits = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        if (++digits > 7) return false;
        number = number * 10 + static_cast<uint32_t>(*text - '0');
    }
    if (*text != '\0' || letters == 0 || number == 0 || column > kMaxSheetColumns || number > kMaxSheetRows) return false;
    row = number - 1;
    col = column - 1;
    return true;
}

// Converts a 1-based row number to 0-based, so "5" gives 4. The whole text has to be digits:
// from_chars stops at the first other character, which the comparison of ptr with end catches. On
// failure row is left alone.
bool parse_row_number(const char* text, uint32_t& row) {
    uint32_t number = 0;
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, number);
    if (ec != std::errc() || ptr != end || number == 0 || number > kMaxSheetRows) return false;
    row = number - 1;
    return true;
}

enum class CellType { number, shared_string, inline_string, formula_string, boolean, error, iso_date };

// Mostly the first letter decides. Only "s" needs the full comparison, since a shared string index
// and a formula's literal text both start with it. An empty or unknown type is read as a number,
// which is also what start_cell assumes when the attribute is absent.
CellType cell_type(const char* t) {
    switch (t[0]) {
        case 's': return std::strcmp(t, "s") == 0 ? CellType::shared_string : CellType::formula_string;  // "str"
        case 'i': return CellType::inline_string;
        case 'b': return CellType::boolean;
        case 'e': return CellType::error;
        case 'd': return CellType::iso_date;
        default: return CellType::number;
    }
}

// Parses the stored text and lets number_text format the value, so "1.50" is formatted from 1.5.
// Text that is not wholly a number, or is out of range like "1e999", is kept trimmed as it stands.
// The isfinite test is needed because from_chars also accepts "inf" and "nan".
std::string number_cell(std::string_view stored) {
    const std::string_view digits = trim(stored);
    double value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || ptr != digits.data() + digits.size() || !std::isfinite(value)) return std::string(digits);
    return number_text(value);
}

// Accepts both the digit and the word spelling; any other value is passed on trimmed, not
// rejected.
std::string boolean_cell(std::string_view stored) {
    const std::string_view value = trim(stored);
    if (value == "1" || value == "true") return boolean_text(true);
    if (value == "0" || value == "false") return boolean_text(false);
    return std::string(value);
}

// Streams the cells of one worksheet part. Rows and cells may leave out their
// references, in which case they follow the previous ones.
class WorksheetReader {
public:
    WorksheetReader(std::vector<std::string> shared_strings, XML_Parser parser)
        : parser_(parser), cells_(std::move(shared_strings)) {
        // The parser keeps this raw pointer, so the reader must stay at the same address and
        // outlive the parse.
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &WorksheetReader::on_start, &WorksheetReader::on_end);
        XML_SetCharacterDataHandler(parser, &WorksheetReader::on_text);
    }

    // Has to be checked after parsing: fail() stops the parser the same way as a normal end does,
    // and parse_xml_part reports both as parsed.
    bool failed() const { return failed_; }
    SheetCollector& cells() { return cells_; }

private:
    static void on_start(void* data, const char* name, const char** attributes) {
        auto* reader = static_cast<WorksheetReader*>(data);
        const std::string_view local = local_name(name);
        // Everything before <sheetData>, such as column widths and views, is ignored. The flag is
        // never reset, since the closing tag ends the parse.
        if (!reader->in_sheet_data_) {
            reader->in_sheet_data_ = local == "sheetData";
            return;
        }
        if (local == "c") reader->start_cell(attributes);
        else if (local == "v") reader->start_value();
        else if (local == "t") reader->capturing_ = reader->in_inline_ && reader->phonetic_depth_ == 0;
        else if (local == "is") reader->in_inline_ = reader->has_value_ = true;
        else if (local == "rPh") ++reader->phonetic_depth_;
        else if (local == "row") reader->start_row(attributes);
    }

    static void on_end(void* data, const char* name) {
        auto* reader = static_cast<WorksheetReader*>(data);
        if (!reader->in_sheet_data_) return;
        const std::string_view local = local_name(name);
        if (local == "v" || local == "t") reader->capturing_ = false;
        else if (local == "c") reader->finish_cell();
        else if (local == "is") reader->in_inline_ = false;
        else if (local == "rPh") --reader->phonetic_depth_;
        else if (local == "sheetData") XML_StopParser(reader->parser_, XML_FALSE);  // nothing after it is needed
    }

    static void on_text(void* data, const char* text, int length) {
        auto* reader = static_cast<WorksheetReader*>(data);
        if (reader->capturing_) reader->value_.append(text, static_cast<size_t>(length));
    }

    // With r="5" row_ becomes 4 and next_row_ 5, so a following row without a reference is row 6
    // of the sheet. Columns start again at the first one in each row.
    void start_row(const char** attributes) {
        const char* r = find_attribute(attributes, "r");
        if (r) {
            if (!parse_row_number(r, row_)) return fail();
        } else {
            row_ = next_row_;
        }
        // Reached when a row without a reference follows the last permitted one; parse_row_number
        // has already checked explicit numbers.
        if (row_ >= kMaxSheetRows) return fail();
        next_row_ = row_ + 1;
        next_col_ = 0;
    }

    void start_cell(const char** attributes) {
        type_ = CellType::number;
        // The position starts as the one after the previous cell, and a reference replaces both
        // row and column. After "C5", a cell without a reference lands in D.
        cell_row_ = row_;
        cell_col_ = next_col_;
        for (const char** a = attributes; *a; a += 2) {
            const char* key = a[0];
            if (key[0] == 'r' && key[1] == '\0') {
                if (!parse_cell_reference(a[1], cell_row_, cell_col_)) return fail();
            } else if (key[0] == 't' && key[1] == '\0') {
                type_ = cell_type(a[1]);
            }
        }
        // Guards the implied position, which can run one past the last column. Explicit references
        // are already within range.
        if (cell_col_ >= kMaxSheetColumns) return fail();
        value_.clear();
        has_value_ = false;
    }

    void start_value() {
        capturing_ = true;
        has_value_ = true;
    }

    void finish_cell() {
        // Done before the early return, so that an empty cell still takes up its column and later
        // cells without references do not shift left.
        next_col_ = cell_col_ + 1;
        // A styled empty cell, or a formula without a stored result.
        if (!has_value_ || value_.empty()) return;
        std::string text;
        switch (type_) {
            case CellType::number: text = number_cell(value_); break;
            case CellType::shared_string: {
                const std::string_view index_text = trim(value_);
                size_t index = 0;
                auto [ptr, ec] = std::from_chars(index_text.data(), index_text.data() + index_text.size(), index);
                // The index must be the entire text: "12" is accepted, while "12a" and "-1" fail
                // the sheet, as does an index that the collector refuses.
                const bool whole = ec == std::errc() && ptr == index_text.data() + index_text.size();
                if (!whole || !cells_.add_shared(cell_row_, cell_col_, index)) fail();
                return;
            }
            case CellType::inline_string:
            case CellType::formula_string: text = text_cell(value_); break;
            case CellType::boolean: text = boolean_cell(value_); break;
            case CellType::error: text = error_text(trim(value_)); break;
            case CellType::iso_date: text = value_; break;
        }
        if (!cells_.add(cell_row_, cell_col_, std::move(text))) fail();
    }

    // Expat may still deliver a callback after the stop, for example the end of an empty element.
    // The flag is never cleared, so such a late call cannot hide the failure.
    void fail() {
        failed_ = true;
        XML_StopParser(parser_, XML_FALSE);
    }

    XML_Parser parser_;
    SheetCollector cells_;
    bool failed_ = false;
    bool in_sheet_data_ = false;

    // All positions are 0-based. The next_ values are where a row or cell without a reference
    // goes.
    uint32_t row_ = 0, next_row_ = 0, next_col_ = 0;
    uint32_t cell_row_ = 0, cell_col_ = 0;
    CellType type_ = CellType::number;
    std::string value_;
    // Tells a cell that had a <v> or <is> element from one that had neither.
    bool has_value_ = false;
    bool capturing_ = false;
    bool in_inline_ = false;
    int phonetic_depth_ = 0;
};

// The sheet name stays empty for failures that concern the workbook as a whole.
std::unexpected<WorkbookFailure> failure(WorkbookError kind, std::string sheet = {}) {
    return std::unexpected(WorkbookFailure{kind, std::move(sheet)});
}

}  // namespace

// Finds the workbook part, matches its sheets to their relationships and streams the first
// worksheet into a SheetCollector. The shared strings are read only once a worksheet has been
// found.
SheetResult read_xlsx_first_sheet(const std::filesystem::path& path) {
    std::optional<ZipPackage> package = ZipPackage::open(path);
    if (!package) return failure(WorkbookError::cannot_open);
    const std::string workbook_part = main_document_part(*package, "xl/workbook.xml");
    const auto sheets = read_sheet_list(*package, workbook_part);
    const auto relationships = read_relationships(*package, workbook_part);
    if (!sheets || !relationships) return failure(WorkbookError::cannot_open);

    // Chart sheets, dialog sheets and macro sheets hold no cells: the first
    // worksheet is the first entry whose part is a worksheet.
    for (const SheetEntry& sheet : *sheets) {
        const Relationship* part = find_relationship_by_id(*relationships, sheet.relationship_id);
        // Without its relationship the kind of this entry is unknown, so it cannot be skipped as a
        // chart sheet would be; reading fails and names the sheet.
        if (!part) return failure(WorkbookError::sheet_unreadable, sheet.name);
        if (!relationship_is(*part, "worksheet")) continue;

        auto shared_strings = read_shared_strings(*package, *relationships);
        if (!shared_strings) return failure(WorkbookError::sheet_unreadable, sheet.name);
        XmlParser parser(false);
        WorksheetReader reader(std::move(*shared_strings), parser.get());
        if (parse_xml_part(*package, part->target, parser.get()) != PartOutcome::parsed || reader.failed()) {
            return failure(WorkbookError::sheet_unreadable, sheet.name);
        }
        return std::move(reader.cells()).finish(sheet.name);
    }
    // Reached when the list is empty or when none of its entries is a worksheet.
    return failure(WorkbookError::no_sheets);
}
