// Office Open XML workbooks (xlsx, xlsm): the workbook part lists the sheets in
// order, its relationships lead to each sheet's part, and the cells of the
// first worksheet are streamed from that part.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>

#include "core/text.h"
#include "sources/workbook/cell_text.h"
#include "sources/workbook/workbook_package.h"
#include "sources/workbook/xlsx_rows.h"
#include "sources/workbook/xml_part.h"

namespace {

// The <sheet> entries of the workbook part, in workbook order.
struct SheetListReader {
    std::vector<PackageSheet> sheets;
    // Kept so that end() can stop the parse from inside a callback.
    XML_Parser parser = nullptr;

    void start(const char* name, const char** attributes) {
        if (local_name(name) != "sheet") return;
        PackageSheet entry;
        // expat passes attributes as a flat array of name and value pointers closed by a null,
        // hence the step of two.
        for (const char** a = attributes; *a; a += 2) {
            // The relationship id is the namespaced "id"; the name has no namespace.
            if (std::strcmp(a[0], "name") == 0) entry.name = a[1];
            else if (std::strchr(a[0], kXmlNamespaceSeparator) && local_name(a[0]) == "id") entry.relationship_id = a[1];
        }
        sheets.push_back(std::move(entry));
    }

    void end(const char* name) {
        // Nothing after the list is needed. The stop is final (not resumable), and next_chunk()
        // reports such a stop as `parsed`.
        if (local_name(name) == "sheets") XML_StopParser(parser, XML_FALSE);
    }
};

// Needs the namespace-resolving parser, because only expanded names carry the separator that
// start() looks for in the relationship id. A missing, damaged or oversized part gives nullopt,
// while a part that lists no sheets gives an empty vector.
std::optional<std::vector<PackageSheet>> read_sheet_list(const ZipPackage& package, const std::string& workbook_part) {
    XmlParser parser(true);
    SheetListReader reader{{}, parser.get()};
    route_events(parser.get(), reader);
    if (parse_xml_part(package, workbook_part, parser.get(), kMaxListPartBytes) != PartOutcome::parsed) {
        return std::nullopt;
    }
    return std::move(reader.sheets);
}

// The shared string table, each string already trimmed as a text cell is.
struct SharedStringsReader {
    XML_Parser parser = nullptr;
    std::vector<std::string> strings;
    // Raw text of the open <si>. Rich text splits one string over several <t> elements, which are
    // joined here.
    std::string current;
    bool in_item = false;
    bool capturing = false;
    int phonetic_depth = 0;  // phonetic guides (<rPh>) are not part of the text
    size_t text_bytes = 0;
    bool too_long = false;          // one string is longer than a cell may be
    bool over_sheet_limit = false;  // all are more than a sheet may hold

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
            // Counted before trimming, so the total can exceed the bytes really kept in `strings`.
            text_bytes += current.size();
            if (text_bytes > kMaxSheetTextBytes) {
                over_sheet_limit = true;
                return stop();
            }
            // An empty item is pushed as well: cells refer to strings by position, so skipping one
            // would shift every later index.
            strings.push_back(text_cell(current));
            in_item = false;
        } else if (local == "t") {
            capturing = false;
        } else if (local == "rPh") {
            --phonetic_depth;
        }
    }

    void text(std::string_view characters) {
        if (!capturing) return;
        // expat may deliver one run of text in several calls, so the length is checked against
        // what has already gathered, and before it grows.
        if (!fits_in_cell(current.size(), characters.size())) {
            too_long = true;
            return stop();
        }
        current.append(characters);
    }

    void stop() {
        // expat can still deliver some callbacks after a stop; with both flags cleared, text in
        // them is ignored.
        capturing = in_item = false;
        XML_StopParser(parser, XML_FALSE);
    }
};

// A part that is named but missing holds no strings.
SharedStrings read_shared_strings(const ZipPackage& package, const std::string& part) {
    XmlParser parser(false);
    SharedStringsReader reader{parser.get()};
    route_events(parser.get(), reader);
    switch (parse_xml_part(package, part, parser.get())) {
        case PartOutcome::parsed:
            // A parse stopped by the reader also comes back as `parsed`, so its flags must be
            // looked at before the strings are accepted.
            if (reader.too_long) return std::unexpected(WorkbookError::too_large);
            if (reader.over_sheet_limit) return std::unexpected(WorkbookError::sheet_unreadable);
            [[fallthrough]];
        case PartOutcome::missing: return std::move(reader.strings);
        case PartOutcome::damaged: return std::unexpected(WorkbookError::sheet_unreadable);
        case PartOutcome::too_large: return std::unexpected(WorkbookError::too_large);
    }
    return std::unexpected(WorkbookError::sheet_unreadable);
}

// Reads a reference like "AB12" into 0-based coordinates within the largest sheet.
bool parse_cell_reference(const char* text, uint32_t& row, uint32_t& col) {
    // The letters are a base-26 number whose digits run from 1 to 26. For "AB12", A gives 1 and B
    // gives 1 * 26 + 2 = 28, so col is 27 and row is 11.
    uint32_t letters = 0, column = 0;
    for (; *text >= 'A' && *text <= 'Z'; ++text) {
        // Three letters reach at most 18278 and seven digits at most 9999999, so neither sum can
        // overflow before the range check below.
        if (++letters > 3) return false;
        column = column * 26 + static_cast<uint32_t>(*text - 'A' + 1);
    }
    uint32_t number = 0, digits = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        if (++digits > 7) return false;
        number = number * 10 + static_cast<uint32_t>(*text - '0');
    }
    // Lower-case letters, "$" marks and trailing characters all end up here as leftover text. The
    // outputs are written only after this check, so a rejected reference leaves row and col as
    // they were.
    if (*text != '\0' || letters == 0 || number == 0 || column > kMaxSheetColumns || number > kMaxSheetRows) return false;
    row = number - 1;
    col = column - 1;
    return true;
}

// The whole text must be digits: from_chars takes no leading space or sign for an unsigned number
// and reports overflow through ec. "12" gives row 11; "0" and an empty text are refused.
bool parse_row_number(const char* text, uint32_t& row) {
    uint32_t number = 0;
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, number);
    if (ec != std::errc() || ptr != end || number == 0 || number > kMaxSheetRows) return false;
    row = number - 1;
    return true;
}

enum class CellType { number, shared_string, inline_string, formula_string, boolean, error, iso_date };

// The first letter decides, except under 's', where exactly "s" is an index into the shared
// strings and anything longer is literal text. An empty or unknown type falls to number, which is
// also what start_cell() assumes when the attribute is absent.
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

// Streams the cells of one worksheet part to `Cells` (a SheetCollector, or
// RowAssembler for rows handed on as they come). Rows and cells may leave out
// their references, in which case they follow the previous ones.
template <class Cells>
class WorksheetReader {
public:
    // Registers its own address with the parser, so the reader must stay where it was built for as
    // long as the parser runs.
    WorksheetReader(Cells& cells, XML_Parser parser) : parser_(parser), cells_(cells) {
        route_events(parser, *this);
    }

    // The parser's events.
    void start(const char* name, const char** attributes) {
        const std::string_view local = local_name(name);
        if (!in_sheet_data_) {
            // Compiled in only when Cells has a state_range(). The element is seen only ahead of
            // <sheetData>, so the range is known before the first cell arrives. The attribute may
            // be absent, in which case a null pointer is passed on.
            if constexpr (requires(Cells& c, const char* ref) { c.state_range(ref); }) {
                if (local == "dimension") cells_.state_range(find_attribute(attributes, "ref"));
            }
            in_sheet_data_ = local == "sheetData";
            return;
        }
        // A <t> counts only inside an <is> and outside phonetic guides, whereas a <v> is captured
        // directly.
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
        if (!capturing_) return;
        // Checked before appending, so value_ stays within the cell limit even when expat splits
        // the text over many calls.
        if (!fits_in_cell(value_.size(), characters.size())) {
            too_large_ = true;
            return fail();
        }
        value_.append(characters);
    }

    std::expected<void, WorkbookError> outcome(PartOutcome part) const {
        // Text that is too long sets both flags, so too_large_ must be tested first or the cause
        // would be lost. The flags matter even when the part is `parsed`, since that is also the
        // result after fail() stops the parser.
        if (too_large_ || part == PartOutcome::too_large) return std::unexpected(WorkbookError::too_large);
        if (failed_ || part != PartOutcome::parsed) return std::unexpected(WorkbookError::sheet_unreadable);
        return {};
    }

private:

    // Without an "r" the row follows the previous one. After r="5", row_ is 4 and next_row_ is 5,
    // so an unnumbered row that follows is the sheet's row 6.
    void start_row(const char** attributes) {
        const char* r = find_attribute(attributes, "r");
        if (r) {
            if (!parse_row_number(r, row_)) return fail();
        } else {
            row_ = next_row_;
        }
        // parse_row_number() has already bounded a written number; this catches a counted row that
        // runs past the last one.
        if (row_ >= kMaxSheetRows) return fail();
        next_row_ = row_ + 1;
        next_col_ = 0;
    }

    void start_cell(const char** attributes) {
        type_ = CellType::number;
        // Position is the default. A reference on the cell replaces both coordinates, so it also
        // overrides the row number of the enclosing <row>.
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
        // Reached by a cell without a reference that follows one in the last column.
        if (cell_col_ >= kMaxSheetColumns) return fail();
        // The text of <v> and of <is> gathers in the same buffer, so it has to be emptied for each
        // cell.
        value_.clear();
        has_value_ = false;
    }

    void start_value() {
        capturing_ = true;
        has_value_ = true;
    }

    void finish_cell() {
        // Moved on before the early return, because an empty cell still takes up its column. After
        // a cell at C3, cell_col_ is 2 and a cell without a reference lands in column 3, which is
        // D.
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
                // The index must use up the whole trimmed text: "7" is accepted, while "7.0" stops
                // at the point and fails the sheet, as does a value of blanks only.
                const bool whole = ec == std::errc() && ptr == index_text.data() + index_text.size();
                if (!whole || !cells_.add_shared(cell_row_, cell_col_, index)) fail();
                // The collector looks up the string and stores it itself, so the common add()
                // below must not run as well.
                return;
            }
            case CellType::inline_string:
            case CellType::formula_string: text = text_cell(value_); break;
            case CellType::boolean: text = boolean_cell(value_); break;
            case CellType::error: text = error_text(trim(value_)); break;
            case CellType::iso_date: text = value_; break;
        }
        // A refusal from the collector ends the parse, and outcome() then reports the sheet as
        // unreadable.
        if (!cells_.add(cell_row_, cell_col_, std::move(text))) fail();
    }

    void fail() {
        failed_ = true;
        XML_StopParser(parser_, XML_FALSE);
    }

    XML_Parser parser_;
    Cells& cells_;
    bool failed_ = false;
    bool too_large_ = false;
    bool in_sheet_data_ = false;

    // All zero-based. The next_ values are where a row or cell without a reference goes.
    uint32_t row_ = 0, next_row_ = 0, next_col_ = 0;
    uint32_t cell_row_ = 0, cell_col_ = 0;
    CellType type_ = CellType::number;
    std::string value_;
    // Tells a cell that had a <v> or <is> from one that had neither.
    bool has_value_ = false;
    bool capturing_ = false;
    bool in_inline_ = false;
    int phonetic_depth_ = 0;
};

std::expected<void, WorkbookError> read_sheet_cells(const ZipPackage& package, const std::string& part,
                                                    SheetCollector& cells) {
    XmlParser parser(false);
    // Building the reader sets the parser's handlers, so it has to come before the parse on the
    // next line.
    WorksheetReader reader(cells, parser.get());
    return reader.outcome(parse_xml_part(package, part, parser.get()));
}

// Read whole or streamed, a workbook goes through this same table, so both ways find the first
// sheet and its strings with the same functions.
constexpr PackageFormat kXlsx{"xl/workbook.xml", read_sheet_list, read_shared_strings, read_sheet_cells};

// Gathers a worksheet's cells into rows of its used range, handing each row on
// once the next one begins. The first row fixes the columns, and only when the
// sheet stated the same columns as its used range (see XlsxRows).
class RowAssembler {
public:
    explicit RowAssembler(std::vector<std::string> shared_strings) : shared_strings_(std::move(shared_strings)) {}

    // Keeps only the columns: "B2:D10" gives {1, 3}. A single cell such as "B2" serves as both
    // ends. A range that is null, malformed or reversed leaves stated_columns_ unset, and then
    // finish_row() refuses the first row.
    void state_range(const char* ref) {
        if (!ref) return;
        const std::string_view text(ref);
        const size_t colon = text.find(':');
        uint32_t row = 0, first = 0, last = 0;
        const std::string start(text.substr(0, colon));
        const std::string end(colon == std::string_view::npos ? start : std::string(text.substr(colon + 1)));
        if (parse_cell_reference(start.c_str(), row, first) && parse_cell_reference(end.c_str(), row, last) &&
            first <= last) {
            stated_columns_ = {first, last};
        }
    }

    // Takes cells in document order. An empty text is dropped before it can open a row or widen
    // it, and the byte total runs over the whole sheet. False means that a limit was passed or
    // that the row just completed was refused.
    bool add(uint32_t row, uint32_t col, std::string text) {
        if (text.empty()) return true;
        text_bytes_ += text.size();
        if (text_bytes_ > kMaxSheetTextBytes) return false;
        // Must run before row_ is overwritten, since finish_row() works on the row that row_ still
        // names.
        if (in_row_ && row != row_ && !finish_row()) return false;
        in_row_ = true;
        row_ = row;
        cells_.emplace_back(col, std::move(text));
        return true;
    }

    bool add_shared(uint32_t row, uint32_t col, size_t index) {
        if (index >= shared_strings_.size()) return false;
        // Copies the string, because other cells may refer to the same index.
        return add(row, col, shared_strings_[index]);
    }

    // The end of the sheet: its last row is handed on too.
    bool finish() { return !in_row_ || finish_row(); }

    bool has_header() const { return has_header_; }
    const std::vector<std::string>& headers() const { return headers_; }
    std::deque<SourceRow>& ready() { return ready_; }

private:
    // Closes the row held in cells_: the first becomes the header, later ones are queued in
    // ready_. It runs only while in_row_ is set, which means at least one cell is held and front()
    // and back() are valid.
    bool finish_row() {
        in_row_ = false;
        // Cells of a row may come in any order. The sort is stable so that, of two cells in one
        // column, the later in the document stays last and wins in take_row_values().
        std::stable_sort(cells_.begin(), cells_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        const uint32_t first = cells_.front().first, last = cells_.back().first;
        if (!has_header_) {
            // An unset range never equals a pair. The refusal comes before has_header_ is set,
            // which is how XlsxRows::open() knows to give up.
            if (stated_columns_ != std::pair{first, last}) return false;  // read whole instead
            has_header_ = true;
            first_col_ = first;
            // Columns {1, 3} make a width of 3. Both first_col_ and width_ must be set before
            // take_row_values() uses them.
            width_ = static_cast<size_t>(last - first) + 1;
            headers_ = take_row_values();
        } else {
            // A row before the last one, or a cell outside the stated range,
            // would change rows already handed on.
            if (row_ <= last_row_ || first < first_col_ || last - first_col_ >= width_) return false;
            // Every row is as wide as the used range (see table_from_sheet).
            if (++rows_ > kMaxSheetCells / width_) return false;
            std::vector<std::string> values = take_row_values();
            // A row holding nothing but blanks is left out of the output, yet it has already
            // counted towards the cell limit and still moves last_row_ on.
            if (std::any_of(values.begin(), values.end(), [](const std::string& v) { return !trim(v).empty(); })) {
                ready_.push_back(SourceRow{uint64_t{row_} + 1, std::move(values)});  // the sheet's own row number
            }
        }
        last_row_ = row_;
        cells_.clear();
        return true;
    }

    // Lays the cells out over the full width, with empty strings in the gaps: with first_col_ 1
    // and width_ 3, cells in columns 1 and 3 fill slots 0 and 2. Columns must already be checked
    // against the range, as the index is not. The texts are moved out, so the caller clears cells_
    // afterwards.
    std::vector<std::string> take_row_values() {
        std::vector<std::string> values(width_);
        for (auto& [col, text] : cells_) values[col - first_col_] = std::move(text);
        return values;
    }

    std::vector<std::string> shared_strings_;
    std::optional<std::pair<uint32_t, uint32_t>> stated_columns_;
    std::vector<std::pair<uint32_t, std::string>> cells_;  // of the row being read
    uint32_t row_ = 0, last_row_ = 0, first_col_ = 0;
    bool in_row_ = false;
    bool has_header_ = false;
    // rows_ starts at 1 to count the header row.
    size_t width_ = 0, rows_ = 1, text_bytes_ = 0;
    std::vector<std::string> headers_;
    std::deque<SourceRow> ready_;
};

// Whether the worksheet part has a <dimension> element before its cells; only
// the start of the part is read.
bool states_used_range(const ZipPackage& package, const std::string& part) {
    struct Finder {
        XML_Parser parser = nullptr;
        bool found = false;
        void start(const char* name, const char**) {
            const std::string_view local = local_name(name);
            found = found || local == "dimension";
            // Stopping here keeps the check cheap however large the sheet is. A part without this
            // element is read to its end.
            if (local == "sheetData") XML_StopParser(parser, XML_FALSE);
        }
        // route_events() calls end() on its handler, so it has to exist.
        void end(const char*) {}
    };
    XmlParser parser(false);
    Finder finder{parser.get()};
    route_events(parser.get(), finder);
    // A missing or damaged part counts as not stating a range.
    return parse_xml_part(package, part, parser.get()) == PartOutcome::parsed && finder.found;
}

}  // namespace

SheetResult read_xlsx_first_sheet(const std::filesystem::path& path) {
    return read_package_first_sheet(path, kXlsx);
}

// Everything one streamed sheet needs, wired together by address: reader refers to rows and is
// registered with parser, and feed holds the parser. The object therefore lives on the heap and
// must not be moved. Member order matters too: parser and rows are built before reader and feed,
// and feed goes first on destruction, closing its part while the package is still open.
struct XlsxRows::State {
    State(std::string file, std::string sheet, std::vector<std::string> shared_strings, ZipPackage package,
          ZipPart part)
        : file(std::move(file)),
          sheet(std::move(sheet)),
          package(std::move(package)),
          rows(std::move(shared_strings)),
          reader(rows, parser.get()),
          feed(std::move(part), parser.get()) {}

    // Reads one more chunk of the sheet; false once it has ended (or failed).
    bool read_more() {
        // A parser that has finished or been stopped must not be fed again.
        if (ended) return false;
        std::optional<PartOutcome> outcome = feed.next_chunk();
        if (!outcome) return true;
        ended = true;
        // The reader's failure takes precedence. Only after a clean parse is the last row handed
        // on, since no later row comes to complete it, and that row can still be refused.
        if (auto read = reader.outcome(*outcome); !read) failure = read.error();
        else if (!rows.finish()) failure = WorkbookError::sheet_unreadable;
        return false;
    }

    std::string file, sheet;
    ZipPackage package;  // the part reads from it
    XmlParser parser{false};
    RowAssembler rows;
    WorksheetReader<RowAssembler> reader;
    XmlPartFeed feed;
    bool ended = false;
    std::optional<WorkbookError> failure;
};

XlsxRows::XlsxRows(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here because destroying the unique_ptr needs the complete State.
XlsxRows::~XlsxRows() = default;

// Returns null for whatever cannot be streamed, and cheap checks come before the shared strings
// are loaded. No row leaves this function, so the caller can still start again by reading the
// sheet whole.
std::unique_ptr<XlsxRows> XlsxRows::open(const std::filesystem::path& path) {
    std::optional<ZipPackage> package = ZipPackage::open(path);
    if (!package) return nullptr;
    auto worksheet = find_first_worksheet(*package, kXlsx);
    // A sheet that does not state its range is read whole: known before its strings are read.
    if (!worksheet || !states_used_range(*package, worksheet->part)) return nullptr;
    auto strings = read_worksheet_strings(*package, kXlsx, *worksheet);
    if (!strings) return nullptr;
    // Opened afresh, because states_used_range() read from a stream of its own.
    std::optional<ZipPart> part = package->open_part(worksheet->part);
    if (!part) return nullptr;
    // Moving the package only hands over the archive pointer, so the part opened from it just
    // above stays valid.
    auto state = std::make_unique<State>(display_name(path), std::move(worksheet->name), std::move(*strings),
                                         std::move(*package), std::move(*part));
    // The header is complete once a second row begins or, in a sheet of one row, when read_more()
    // finishes the sheet.
    while (!state->rows.has_header() && state->read_more()) {
    }
    // A failure in these first chunks also leads to null, even if the header was already found.
    if (!state->rows.has_header() || state->failure) return nullptr;
    // The constructor is private, so make_unique cannot call it.
    return std::unique_ptr<XlsxRows>(new XlsxRows(std::move(state)));
}

const std::vector<std::string>& XlsxRows::headers() const { return state_->rows.headers(); }

// One chunk may complete many rows or none, so chunks are read until a row is queued or the sheet
// ends.
Result<bool> XlsxRows::next(SourceRow& row) {
    State& state = *state_;
    while (state.rows.ready().empty() && state.read_more()) {
    }
    // Tested before the queue: rows completed in the same chunk as a failure are not handed out.
    if (state.failure) return fail(workbook_failure_sentence(state.file, {*state.failure, state.sheet}));
    if (state.rows.ready().empty()) return false;
    row = std::move(state.rows.ready().front());
    state.rows.ready().pop_front();
    return true;
}

double XlsxRows::share_done() const { return state_->feed.share_done(); }
