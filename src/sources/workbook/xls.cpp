// Legacy binary workbooks (.xls): a BIFF8 "Workbook" stream inside an OLE2
// compound file. libgsf opens the container; the records are read here.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>

#include "core/text.h"
#include "sources/workbook/cell_text.h"
#include "sources/workbook/workbook.h"
#include "sources/workbook/xls_records.h"

namespace {

struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Names in the container are case-insensitive. Some writers name the BIFF8 stream
// "Book", as Excel 5 did; an actual Excel 5 stream is turned away by its BOF.
GsfInput* open_workbook_stream(GsfInfile* container) {
    for (const char* name : {"Workbook", "Book"}) {
        for (int i = 0; i < gsf_infile_num_children(container); ++i) {
            const char* child = gsf_infile_name_by_index(container, i);
            if (child && ascii_iequals(child, name)) return gsf_infile_child_by_index(container, i);
        }
    }
    return nullptr;
}

// Reads in chunks so that memory follows the bytes actually delivered, never the
// size the container claims.
std::optional<std::string> read_all(GsfInput* input) {
    std::string bytes;
    while (gsf_input_remaining(input) > 0) {
        const size_t chunk = static_cast<size_t>(std::min<gsf_off_t>(gsf_input_remaining(input), 1 << 16));
        const size_t old_size = bytes.size();
        bytes.resize(old_size + chunk);
        if (!gsf_input_read(input, chunk, reinterpret_cast<guint8*>(bytes.data() + old_size))) return std::nullopt;
    }
    return bytes;
}

// The container library reports damaged files on stderr as well as by its results;
// the results are all this reader needs, and stderr belongs to the command line.
class QuietContainerLibrary {
public:
    QuietContainerLibrary() {
        const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
        for (size_t i = 0; i < std::size(domains); ++i) {
            handlers_[i] = g_log_set_handler(domains[i], levels, ignore, nullptr);
        }
    }
    ~QuietContainerLibrary() {
        for (size_t i = 0; i < std::size(domains); ++i) g_log_remove_handler(domains[i], handlers_[i]);
    }
    QuietContainerLibrary(const QuietContainerLibrary&) = delete;
    QuietContainerLibrary& operator=(const QuietContainerLibrary&) = delete;

private:
    static void ignore(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}
    static constexpr const char* domains[] = {nullptr, "libgsf", "libgsf:msole"};
    guint handlers_[std::size(domains)] = {};
};

std::optional<std::string> read_workbook_stream(const std::filesystem::path& path) {
    static const bool initialised = (gsf_init(), true);
    (void)initialised;
    const QuietContainerLibrary quiet;

    GError* error = nullptr;
    GObjectPtr<GsfInput> file(gsf_input_stdio_new(path.c_str(), &error));
    g_clear_error(&error);
    if (!file) return std::nullopt;
    GObjectPtr<GsfInfile> container(gsf_infile_msole_new(file.get(), &error));
    g_clear_error(&error);
    if (!container) return std::nullopt;
    GObjectPtr<GsfInput> stream(open_workbook_stream(container.get()));
    if (!stream) return std::nullopt;
    return read_all(stream.get());
}

struct SheetEntry {
    uint32_t offset = 0;  // of the sheet's BOF in the workbook stream
    uint8_t kind = 0;     // 0 worksheet, 1 macro sheet, 2 chart, 6 module
    std::string name;
};

constexpr uint8_t worksheet_entry = 0;

std::optional<SheetEntry> parse_boundsheet(std::string_view data) {
    if (data.size() < 6) return std::nullopt;
    ContinuedReader reader({data.substr(6)});
    auto name = reader.string(1);
    if (!name) return std::nullopt;
    return SheetEntry{read_u32(data, 0), static_cast<uint8_t>(data[5]), std::move(*name)};
}

// Every string the worksheets refer to by index, trimmed as a text cell is. The count the file states only
// bounds the loop; the data decides how many strings there are.
std::optional<std::vector<std::string>> read_shared_strings(const std::vector<BiffRecord>& records, size_t index) {
    std::vector<std::string> strings;
    if (records[index].data.size() < 8) return std::nullopt;
    const uint32_t unique = read_u32(records[index].data, 4);
    ContinuedReader reader = ContinuedReader::continued(records, index);
    if (!reader.skip(8)) return std::nullopt;
    while (strings.size() < unique && !reader.at_end()) {
        auto text = reader.string(2);
        if (!text) return std::nullopt;
        strings.push_back(text_cell(*text));
    }
    return strings;
}

constexpr uint32_t column_limit = 256;

// Charges the value cells of one worksheet substream to a SheetCollector.
class CellCollector {
public:
    explicit CellCollector(SheetCollector& cells) : cells_(cells) {}

    // False when the record is damaged or the sheet is over a limit.
    bool add(const std::vector<BiffRecord>& records, size_t index) {
        const BiffRecord& record = records[index];
        const std::string_view data = record.data;
        if (record.type == biff::string) return add_formula_string(records, index);
        if (record.type == biff::mulrk) return add_mulrk(data);
        if (!is_single_cell(record.type)) return true;

        formula_awaiting_string_.reset();
        if (data.size() < 6) return false;
        const uint32_t row = read_u16(data, 0);
        const uint32_t col = read_u16(data, 2);
        if (col >= column_limit) return false;
        switch (record.type) {
            case biff::label_sst: {
                if (data.size() < 10) return false;
                return cells_.add_shared(row, col, read_u32(data, 6));
            }
            case biff::label:
            case biff::rstring: {
                ContinuedReader reader({data.substr(6)});
                auto text = reader.string(2);
                return text && put(row, col, text_cell(*text));
            }
            case biff::number:
                return data.size() >= 14 && put(row, col, number_text(read_f64(data, 6)));
            case biff::rk:
                return data.size() >= 10 && put(row, col, number_text(rk_value(read_u32(data, 6))));
            case biff::boolerr:
                if (data.size() < 8) return false;
                return put(row, col, data[7] ? error_text_from_code(static_cast<uint8_t>(data[6]))
                                             : boolean_text(data[6] != 0));
            case biff::formula:
                return data.size() >= 14 && add_formula(row, col, data.substr(6, 8));
        }
        return true;
    }

private:
    static bool is_single_cell(uint16_t type) {
        switch (type) {
            case biff::label_sst:
            case biff::label:
            case biff::rstring:
            case biff::number:
            case biff::rk:
            case biff::boolerr:
            case biff::formula:
                return true;
        }
        return false;
    }

    bool put(uint32_t row, uint32_t col, std::string text) { return cells_.add(row, col, std::move(text)); }

    // Row, first column, then six bytes (format index and RK) per cell, then the last column.
    bool add_mulrk(std::string_view data) {
        formula_awaiting_string_.reset();
        if (data.size() < 6 || (data.size() - 6) % 6 != 0) return false;
        const uint32_t row = read_u16(data, 0);
        const uint32_t first = read_u16(data, 2);
        const uint32_t last = read_u16(data, data.size() - 2);
        const size_t count = (data.size() - 6) / 6;
        if (last < first || last - first + 1 != count || last >= column_limit) return false;
        for (size_t i = 0; i < count; ++i) {
            if (!put(row, first + static_cast<uint32_t>(i), number_text(rk_value(read_u32(data, 4 + i * 6 + 2))))) {
                return false;
            }
        }
        return true;
    }

    // The cached result of a formula: a double, or a tagged value marked by 0xFFFF
    // in its last two bytes. A text result follows in the next STRING record.
    bool add_formula(uint32_t row, uint32_t col, std::string_view value) {
        if (read_u16(value, 6) != 0xFFFF) return put(row, col, number_text(read_f64(value, 0)));
        switch (static_cast<uint8_t>(value[0])) {
            case 0: formula_awaiting_string_ = SheetCell{row, col, {}}; return true;
            case 1: return put(row, col, boolean_text(value[2] != 0));
            case 2: return put(row, col, error_text_from_code(static_cast<uint8_t>(value[2])));
        }
        return true;  // an empty text result
    }

    bool add_formula_string(const std::vector<BiffRecord>& records, size_t index) {
        if (!formula_awaiting_string_) return true;
        SheetCell cell = std::move(*formula_awaiting_string_);
        formula_awaiting_string_.reset();
        ContinuedReader reader = ContinuedReader::continued(records, index);
        auto text = reader.string(2);
        return text && put(cell.row, cell.col, text_cell(*text));
    }

    SheetCollector& cells_;
    std::optional<SheetCell> formula_awaiting_string_;
};

// False when the worksheet substream is damaged or over a limit.
bool read_sheet_cells(std::string_view stream, uint32_t offset, SheetCollector& cells) {
    if (offset >= stream.size()) return false;
    const BiffSubstream sheet = read_substream(stream, offset);
    if (!sheet.complete || !starts_with_biff8_bof(sheet, biff::worksheet_kind)) return false;
    CellCollector collector(cells);
    for (size_t i = 0; i < sheet.records.size(); ++i) {
        if (!collector.add(sheet.records, i)) return false;
    }
    return true;
}

}  // namespace

SheetResult read_xls_first_sheet(const std::filesystem::path& path) {
    const auto stream = read_workbook_stream(path);
    if (!stream) return workbook_failure(WorkbookError::cannot_open);
    const BiffSubstream globals = read_substream(*stream, 0);
    if (!starts_with_biff8_bof(globals, biff::globals_kind)) return workbook_failure(WorkbookError::cannot_open);

    std::optional<SheetEntry> first_worksheet;
    std::optional<size_t> shared_strings_index;
    for (size_t i = 0; i < globals.records.size(); ++i) {
        const BiffRecord& record = globals.records[i];
        if (record.type == biff::filepass) return workbook_failure(WorkbookError::cannot_open);  // encrypted
        if (record.type == biff::sst && !shared_strings_index) shared_strings_index = i;
        if (record.type == biff::boundsheet) {
            auto entry = parse_boundsheet(record.data);
            if (!entry) return workbook_failure(WorkbookError::cannot_open);
            if (entry->kind == worksheet_entry && !first_worksheet) first_worksheet = std::move(entry);
        }
    }
    if (!first_worksheet) {
        return workbook_failure(globals.complete ? WorkbookError::no_sheets : WorkbookError::cannot_open);
    }

    const std::string& name = first_worksheet->name;
    if (!globals.complete) return workbook_failure(WorkbookError::sheet_unreadable, name);
    std::vector<std::string> shared_strings;
    if (shared_strings_index) {
        auto strings = read_shared_strings(globals.records, *shared_strings_index);
        if (!strings) return workbook_failure(WorkbookError::sheet_unreadable, name);
        shared_strings = std::move(*strings);
    }
    SheetCollector cells(std::move(shared_strings));
    if (!read_sheet_cells(*stream, first_worksheet->offset, cells)) {
        return workbook_failure(WorkbookError::sheet_unreadable, name);
    }
    return std::move(cells).finish(name);
}
