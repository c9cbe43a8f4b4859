// Office Open XML workbooks (xlsx, xlsm): the workbook part lists the sheets in
// order, its relationships lead to each sheet's part, and the cells of the
// first worksheet are streamed from that part.
#include <charconv>
#include <cstring>

#include "core/text.h"
#include "sources/workbook/cell_text.h"
#include "sources/workbook/workbook_package.h"
#include "sources/workbook/xml_part.h"

namespace {

// The <sheet> entries of the workbook part, in workbook order.
struct SheetListReader {
    std::vector<PackageSheet> sheets;
    XML_Parser parser = nullptr;

    void start(const char* name, const char** attributes) {
        if (local_name(name) != "sheet") return;
        PackageSheet entry;
        for (const char** a = attributes; *a; a += 2) {
            // The relationship id is the namespaced "id"; the name has no namespace.
            if (std::strcmp(a[0], "name") == 0) entry.name = a[1];
            else if (std::strchr(a[0], kXmlNamespaceSeparator) && local_name(a[0]) == "id") entry.relationship_id = a[1];
        }
        sheets.push_back(std::move(entry));
    }

    void end(const char* name) {
        if (local_name(name) == "sheets") XML_StopParser(parser, XML_FALSE);
    }
};

std::optional<std::vector<PackageSheet>> read_sheet_list(const ZipPackage& package, const std::string& workbook_part) {
    XmlParser parser(true);
    SheetListReader reader{{}, parser.get()};
    route_events(parser.get(), reader);
    if (parse_xml_part(package, workbook_part, parser.get()) != PartOutcome::parsed) return std::nullopt;
    return std::move(reader.sheets);
}

// The shared string table, each string already trimmed as a text cell is.
struct SharedStringsReader {
    std::vector<std::string> strings;
    std::string current;
    bool in_item = false;
    bool capturing = false;
    int phonetic_depth = 0;  // phonetic guides (<rPh>) are not part of the text

    void start(const char* name, const char**) {
        const std::string_view local = local_name(name);
        if (local == "si") {
            in_item = true;
            current.clear();
        } else if (local == "t") {
            capturing = in_item && phonetic_depth == 0;
        } else if (local == "rPh") {
            ++phonetic_depth;
        }
    }

    void end(const char* name) {
        const std::string_view local = local_name(name);
        if (local == "si") {
            strings.push_back(text_cell(current));
            in_item = false;
        } else if (local == "t") {
            capturing = false;
        } else if (local == "rPh") {
            --phonetic_depth;
        }
    }

    void text(std::string_view characters) {
        if (capturing) current.append(characters);
    }
};

// A part that is named but missing holds no strings.
std::optional<std::vector<std::string>> read_shared_strings(const ZipPackage& package, const std::string& part) {
    SharedStringsReader reader;
    XmlParser parser(false);
    route_events(parser.get(), reader);
    if (parse_xml_part(package, part, parser.get()) == PartOutcome::damaged) return std::nullopt;
    return std::move(reader.strings);
}

// Reads a reference like "AB12" into 0-based coordinates within the largest sheet.
bool parse_cell_reference(const char* text, uint32_t& row, uint32_t& col) {
    uint32_t letters = 0, column = 0;
    for (; *text >= 'A' && *text <= 'Z'; ++text) {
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

bool parse_row_number(const char* text, uint32_t& row) {
    uint32_t number = 0;
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, number);
    if (ec != std::errc() || ptr != end || number == 0 || number > kMaxSheetRows) return false;
    row = number - 1;
    return true;
}

enum class CellType { number, shared_string, inline_string, formula_string, boolean, error, iso_date };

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

// A stored value that is not what its type says is kept as written.
std::string number_cell(std::string_view stored) {
    return stored_number_text(stored).value_or(std::string(trim(stored)));
}

std::string boolean_cell(std::string_view stored) {
    return stored_boolean_text(stored).value_or(std::string(trim(stored)));
}

// Streams the cells of one worksheet part. Rows and cells may leave out their
// references, in which case they follow the previous ones.
class WorksheetReader {
public:
    WorksheetReader(SheetCollector& cells, XML_Parser parser) : parser_(parser), cells_(cells) {
        route_events(parser, *this);
    }

    bool failed() const { return failed_; }

    // The parser's events.
    void start(const char* name, const char** attributes) {
        const std::string_view local = local_name(name);
        if (!in_sheet_data_) {
            in_sheet_data_ = local == "sheetData";
            return;
        }
        if (local == "c") start_cell(attributes);
        else if (local == "v") start_value();
        else if (local == "t") capturing_ = in_inline_ && phonetic_depth_ == 0;
        else if (local == "is") in_inline_ = has_value_ = true;
        else if (local == "rPh") ++phonetic_depth_;
        else if (local == "row") start_row(attributes);
    }

    void end(const char* name) {
        if (!in_sheet_data_) return;
        const std::string_view local = local_name(name);
        if (local == "v" || local == "t") capturing_ = false;
        else if (local == "c") finish_cell();
        else if (local == "is") in_inline_ = false;
        else if (local == "rPh") --phonetic_depth_;
        else if (local == "sheetData") XML_StopParser(parser_, XML_FALSE);  // nothing after it is needed
    }

    void text(std::string_view characters) {
        if (capturing_) value_.append(characters);
    }

private:

    void start_row(const char** attributes) {
        const char* r = find_attribute(attributes, "r");
        if (r) {
            if (!parse_row_number(r, row_)) return fail();
        } else {
            row_ = next_row_;
        }
        if (row_ >= kMaxSheetRows) return fail();
        next_row_ = row_ + 1;
        next_col_ = 0;
    }

    void start_cell(const char** attributes) {
        type_ = CellType::number;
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
        if (cell_col_ >= kMaxSheetColumns) return fail();
        value_.clear();
        has_value_ = false;
    }

    void start_value() {
        capturing_ = true;
        has_value_ = true;
    }

    void finish_cell() {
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

    void fail() {
        failed_ = true;
        XML_StopParser(parser_, XML_FALSE);
    }

    XML_Parser parser_;
    SheetCollector& cells_;
    bool failed_ = false;
    bool in_sheet_data_ = false;

    uint32_t row_ = 0, next_row_ = 0, next_col_ = 0;
    uint32_t cell_row_ = 0, cell_col_ = 0;
    CellType type_ = CellType::number;
    std::string value_;
    bool has_value_ = false;
    bool capturing_ = false;
    bool in_inline_ = false;
    int phonetic_depth_ = 0;
};

bool read_sheet_cells(const ZipPackage& package, const std::string& part, SheetCollector& cells) {
    XmlParser parser(false);
    WorksheetReader reader(cells, parser.get());
    return parse_xml_part(package, part, parser.get()) == PartOutcome::parsed && !reader.failed();
}

}  // namespace

SheetResult read_xlsx_first_sheet(const std::filesystem::path& path) {
    static constexpr PackageFormat kXlsx{"xl/workbook.xml", read_sheet_list, read_shared_strings, read_sheet_cells};
    return read_package_first_sheet(path, kXlsx);
}
