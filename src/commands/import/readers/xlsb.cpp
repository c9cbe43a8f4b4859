// Binary workbooks (xlsb): the same zip package and relationships as xlsx, but
// the workbook, shared strings and sheets are streams of binary records.
#include <bit>
#include <cstring>
#include <vector>

#include "commands/import/readers/cell_text.h"
#include "commands/import/readers/package_relationships.h"
#include "commands/import/readers/workbook.h"
#include "core/text.h"

namespace {

// Record types used here.
constexpr uint32_t kRowHeader = 0;
constexpr uint32_t kCellBlank = 1;
constexpr uint32_t kCellRk = 2;
constexpr uint32_t kCellError = 3;
constexpr uint32_t kCellBool = 4;
constexpr uint32_t kCellReal = 5;
constexpr uint32_t kCellString = 6;
constexpr uint32_t kCellSharedString = 7;
constexpr uint32_t kFormulaString = 8;
constexpr uint32_t kFormulaNumber = 9;
constexpr uint32_t kFormulaBool = 10;
constexpr uint32_t kFormulaError = 11;
constexpr uint32_t kSharedStringItem = 19;
constexpr uint32_t kCellRichString = 62;
constexpr uint32_t kEndSheetData = 146;
constexpr uint32_t kEndSheetList = 144;
constexpr uint32_t kSheetEntry = 156;

// The records kept are small (a cell, a sheet entry, one shared string); a
// larger one is damage, and it is only ever read as far as its bytes exist.
constexpr size_t kMaxKeptRecord = 4 << 20;

// Reads a part's records one after another. A record is a type and a size,
// each written in 7-bit groups (the high bit says another group follows), then
// the payload.
class RecordReader {
public:
    explicit RecordReader(ZipPart part) : part_(std::move(part)), buffer_(64 * 1024) {}

    // Moves to the next record, keeping its payload when `keep(type)`; false at
    // the end of the part or when it is damaged.
    template <class Keep>
    bool next(uint32_t& type, Keep keep) {
        uint8_t byte = 0;
        if (!read_byte(byte)) return false;  // a clean end, or damage noted by read_byte
        type = byte & 0x7F;
        if (byte & 0x80) {
            if (!require_byte(byte)) return false;
            type |= static_cast<uint32_t>(byte & 0x7F) << 7;
        }
        size_t size = 0;
        for (int shift = 0; shift < 28; shift += 7) {
            if (!require_byte(byte)) return false;
            size |= static_cast<size_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80)) break;
        }
        payload_.clear();
        if (!keep(type)) return skip(size);
        if (size > kMaxKeptRecord) return note_damage();
        return take(size);
    }

    std::string_view payload() const { return payload_; }
    bool damaged() const { return damaged_; }

private:
    bool fill() {
        const int64_t got = part_.read(buffer_.data(), buffer_.size());
        if (got < 0) damaged_ = true;
        position_ = 0;
        end_ = got > 0 ? static_cast<size_t>(got) : 0;
        return end_ > 0;
    }

    bool read_byte(uint8_t& byte) {
        if (position_ == end_ && !fill()) return false;
        byte = static_cast<uint8_t>(buffer_[position_++]);
        return true;
    }

    // A byte inside a record: its absence means the part was cut short.
    bool require_byte(uint8_t& byte) { return read_byte(byte) || note_damage(); }

    bool skip(size_t size) {
        while (size > 0) {
            if (position_ == end_ && !fill()) return note_damage();
            const size_t step = std::min(size, end_ - position_);
            position_ += step;
            size -= step;
        }
        return true;
    }

    bool take(size_t size) {
        while (size > 0) {
            if (position_ == end_ && !fill()) return note_damage();
            const size_t step = std::min(size, end_ - position_);
            payload_.append(buffer_.data() + position_, step);
            position_ += step;
            size -= step;
        }
        return true;
    }

    bool note_damage() {
        damaged_ = true;
        return false;
    }

    ZipPart part_;
    std::vector<char> buffer_;
    size_t position_ = 0, end_ = 0;
    std::string payload_;
    bool damaged_ = false;
};

// Little-endian fields of one payload, read with bounds checks.
class Fields {
public:
    explicit Fields(std::string_view bytes, size_t offset = 0) : bytes_(bytes), offset_(offset) {}

    bool u8(uint8_t& value) { return fixed(&value, 1); }
    bool u32(uint32_t& value) { return fixed(&value, 4); }
    bool f64(double& value) { return fixed(&value, 8); }

    // A character count and that many UTF-16 code units, as UTF-8. A nullable
    // string may be absent, written as the count 0xFFFFFFFF; it then reads as empty.
    bool wide_string(std::string& text, bool nullable = false) {
        uint32_t count = 0;
        if (!u32(count)) return false;
        text.clear();
        if (nullable && count == 0xFFFFFFFF) return true;
        if (count > (bytes_.size() - offset_) / 2) return false;
        const unsigned char* units = reinterpret_cast<const unsigned char*>(bytes_.data() + offset_);
        for (uint32_t k = 0; k < count; ++k) {
            char32_t unit = units[2 * k] | (units[2 * k + 1] << 8);
            if (unit >= 0xD800 && unit < 0xDC00 && k + 1 < count) {
                const char32_t low = units[2 * k + 2] | (units[2 * k + 3] << 8);
                if (low >= 0xDC00 && low < 0xE000) {
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    ++k;
                }
            }
            if (unit >= 0xD800 && unit < 0xE000) unit = 0xFFFD;  // a lone surrogate
            append_utf8(text, unit);
        }
        offset_ += 2 * static_cast<size_t>(count);
        return true;
    }

private:
    bool fixed(void* value, size_t size) {
        static_assert(std::endian::native == std::endian::little);
        if (bytes_.size() - offset_ < size) return false;
        std::memcpy(value, bytes_.data() + offset_, size);
        offset_ += size;
        return true;
    }

    std::string_view bytes_;
    size_t offset_;
};

struct SheetEntry {
    std::string name;
    std::string relationship_id;
};

// The sheet entries of the workbook part in workbook order; nothing when damaged.
std::optional<std::vector<SheetEntry>> read_sheet_list(const ZipPackage& package, const std::string& workbook_part) {
    std::optional<ZipPart> part = package.open_part(workbook_part);
    if (!part) return std::nullopt;
    RecordReader records(std::move(*part));
    std::vector<SheetEntry> sheets;
    uint32_t type = 0;
    while (records.next(type, [](uint32_t t) { return t == kSheetEntry; })) {
        if (type == kEndSheetList) break;
        if (type != kSheetEntry) continue;
        Fields fields(records.payload());
        uint32_t state = 0, tab = 0;
        SheetEntry entry;
        if (!fields.u32(state) || !fields.u32(tab) || !fields.wide_string(entry.relationship_id, true) ||
            !fields.wide_string(entry.name)) {
            return std::nullopt;
        }
        sheets.push_back(std::move(entry));
    }
    if (records.damaged()) return std::nullopt;
    return sheets;
}

// Nothing when the part is damaged; an empty table when the workbook has none.
std::optional<std::vector<std::string>> read_shared_strings(const ZipPackage& package,
                                                            const std::vector<Relationship>& relationships) {
    const Relationship* relationship = find_relationship_by_kind(relationships, "sharedStrings");
    if (!relationship) return std::vector<std::string>{};
    std::optional<ZipPart> part = package.open_part(relationship->target);
    if (!part) return std::nullopt;
    RecordReader records(std::move(*part));
    std::vector<std::string> strings;
    std::string text;
    uint32_t type = 0;
    while (records.next(type, [](uint32_t t) { return t == kSharedStringItem; })) {
        if (type != kSharedStringItem) continue;
        Fields fields(records.payload());
        uint8_t flags = 0;
        if (!fields.u8(flags) || !fields.wide_string(text)) return std::nullopt;
        strings.push_back(text_cell(text));
    }
    if (records.damaged()) return std::nullopt;
    return strings;
}

bool is_cell_record(uint32_t type) { return type <= kFormulaError || type == kCellRichString; }

// An RK number: a 30-bit integer or the top 30 bits of a double, optionally
// to be divided by 100.
double rk_value(uint32_t rk) {
    double value = 0;
    if (rk & 0x2) {
        value = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
        value = std::bit_cast<double>(bits);
    }
    return (rk & 0x1) ? value / 100 : value;
}

// The text of one cell record (after its 8-byte cell header); nothing when the
// record is damaged. Shared string cells are not read here.
std::optional<std::string> cell_record_text(uint32_t type, std::string_view payload) {
    Fields fields(payload, 8);
    switch (type) {
        case kCellBlank: return std::string();
        case kCellRk: {
            uint32_t rk = 0;
            if (!fields.u32(rk)) return std::nullopt;
            return number_text(rk_value(rk));
        }
        case kCellReal:
        case kFormulaNumber: {
            double value = 0;
            if (!fields.f64(value)) return std::nullopt;
            return number_text(value);
        }
        case kCellError:
        case kFormulaError: {
            uint8_t code = 0;
            if (!fields.u8(code)) return std::nullopt;
            return error_text_from_code(code);
        }
        case kCellBool:
        case kFormulaBool: {
            uint8_t flag = 0;
            if (!fields.u8(flag)) return std::nullopt;
            return boolean_text(flag != 0);
        }
        case kCellString:
        case kFormulaString: {
            std::string text;
            if (!fields.wide_string(text)) return std::nullopt;
            return text_cell(text);
        }
        case kCellRichString: {
            uint8_t flags = 0;
            std::string text;
            if (!fields.u8(flags) || !fields.wide_string(text)) return std::nullopt;
            return text_cell(text);
        }
        default: return std::nullopt;
    }
}

// The cells of one worksheet part; nothing when it is damaged.
std::optional<SheetCollector> read_sheet_cells(ZipPart part, std::vector<std::string> shared_strings) {
    RecordReader records(std::move(part));
    SheetCollector cells(std::move(shared_strings));
    uint32_t row = 0;
    uint32_t type = 0;
    auto keep = [](uint32_t t) { return t == kRowHeader || is_cell_record(t); };
    while (records.next(type, keep)) {
        if (type == kEndSheetData) break;
        if (type == kRowHeader) {
            if (!Fields(records.payload()).u32(row) || row >= kMaxSheetRows) return std::nullopt;
            continue;
        }
        if (!is_cell_record(type)) continue;
        uint32_t col = 0;
        if (!Fields(records.payload()).u32(col) || col >= kMaxSheetColumns) return std::nullopt;
        if (type == kCellSharedString) {
            uint32_t index = 0;
            if (!Fields(records.payload(), 8).u32(index) || !cells.add_shared(row, col, index)) return std::nullopt;
            continue;
        }
        std::optional<std::string> text = cell_record_text(type, records.payload());
        if (!text || !cells.add(row, col, std::move(*text))) return std::nullopt;
    }
    if (records.damaged()) return std::nullopt;
    return cells;
}

std::unexpected<WorkbookFailure> failure(WorkbookError kind, std::string sheet = {}) {
    return std::unexpected(WorkbookFailure{kind, std::move(sheet)});
}

}  // namespace

SheetResult read_xlsb_first_sheet(const std::filesystem::path& path) {
    std::optional<ZipPackage> package = ZipPackage::open(path);
    if (!package) return failure(WorkbookError::cannot_open);
    const std::string workbook_part = main_document_part(*package, "xl/workbook.bin");
    const auto sheets = read_sheet_list(*package, workbook_part);
    const auto relationships = read_relationships(*package, workbook_part);
    if (!sheets || !relationships) return failure(WorkbookError::cannot_open);

    // As in xlsx, chart and dialog sheets are passed over for the first worksheet.
    for (const SheetEntry& sheet : *sheets) {
        const Relationship* relationship = find_relationship_by_id(*relationships, sheet.relationship_id);
        if (!relationship) return failure(WorkbookError::sheet_unreadable, sheet.name);
        if (!relationship_is(*relationship, "worksheet")) continue;

        auto shared_strings = read_shared_strings(*package, *relationships);
        std::optional<ZipPart> part = package->open_part(relationship->target);
        if (!shared_strings || !part) return failure(WorkbookError::sheet_unreadable, sheet.name);
        std::optional<SheetCollector> cells = read_sheet_cells(std::move(*part), std::move(*shared_strings));
        if (!cells) return failure(WorkbookError::sheet_unreadable, sheet.name);
        return std::move(*cells).finish(sheet.name);
    }
    return failure(WorkbookError::no_sheets);
}
