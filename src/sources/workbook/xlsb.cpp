// Binary workbooks (xlsb): the same zip package and relationships as xlsx, but
// the workbook, shared strings and sheets are streams of binary records.
#include <bit>
#include <cstring>
#include <vector>

#include "sources/workbook/binary_fields.h"
#include "sources/workbook/cell_text.h"
#include "sources/workbook/workbook_package.h"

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

    // After the last record: what kept the part from being read, if anything.
    std::expected<void, WorkbookError> outcome() const {
        if (too_large_) return std::unexpected(WorkbookError::too_large);
        if (damaged_) return std::unexpected(WorkbookError::sheet_unreadable);
        return {};
    }

private:
    bool fill() {
        const int64_t got = part_.read(buffer_.data(), buffer_.size());
        if (got == ZipPart::kTooLarge) too_large_ = true;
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
    bool too_large_ = false;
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
        units_.resize(count);
        std::memcpy(units_.data(), bytes_.data() + offset_, 2 * static_cast<size_t>(count));
        text = utf8_from_utf16(units_);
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
    std::u16string units_;
};

// The sheet entries of the workbook part in workbook order; nothing when damaged.
std::optional<std::vector<PackageSheet>> read_sheet_list(const ZipPackage& package, const std::string& workbook_part) {
    std::optional<ZipPart> part = package.open_part(workbook_part, kMaxListPartBytes);
    if (!part) return std::nullopt;
    RecordReader records(std::move(*part));
    std::vector<PackageSheet> sheets;
    uint32_t type = 0;
    while (records.next(type, [](uint32_t t) { return t == kSheetEntry; })) {
        if (type == kEndSheetList) break;
        if (type != kSheetEntry) continue;
        Fields fields(records.payload());
        uint32_t state = 0, tab = 0;
        PackageSheet entry;
        if (!fields.u32(state) || !fields.u32(tab) || !fields.wide_string(entry.relationship_id, true) ||
            !fields.wide_string(entry.name)) {
            return std::nullopt;
        }
        sheets.push_back(std::move(entry));
    }
    if (records.damaged()) return std::nullopt;
    return sheets;
}

// A part that is named but missing is damage.
SharedStrings read_shared_strings(const ZipPackage& package, const std::string& part_name) {
    std::optional<ZipPart> part = package.open_part(part_name);
    if (!part) return std::unexpected(WorkbookError::sheet_unreadable);
    RecordReader records(std::move(*part));
    std::vector<std::string> strings;
    std::string text;
    size_t text_bytes = 0;  // a sheet's limit holds for the strings its cells may name
    uint32_t type = 0;
    while (records.next(type, [](uint32_t t) { return t == kSharedStringItem; })) {
        if (type != kSharedStringItem) continue;
        Fields fields(records.payload());
        uint8_t flags = 0;
        if (!fields.u8(flags) || !fields.wide_string(text)) return std::unexpected(WorkbookError::sheet_unreadable);
        text_bytes += text.size();
        if (text_bytes > kMaxSheetTextBytes) return std::unexpected(WorkbookError::sheet_unreadable);
        strings.push_back(text_cell(text));
    }
    if (auto read = records.outcome(); !read) return std::unexpected(read.error());
    return strings;
}

bool is_cell_record(uint32_t type) { return type <= kFormulaError || type == kCellRichString; }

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

std::expected<void, WorkbookError> read_sheet_cells(const ZipPackage& package, const std::string& part_name,
                                                    SheetCollector& cells) {
    const auto unreadable = std::unexpected(WorkbookError::sheet_unreadable);
    std::optional<ZipPart> part = package.open_part(part_name);
    if (!part) return unreadable;
    RecordReader records(std::move(*part));
    uint32_t row = 0;
    uint32_t type = 0;
    auto keep = [](uint32_t t) { return t == kRowHeader || is_cell_record(t); };
    while (records.next(type, keep)) {
        if (type == kEndSheetData) break;
        if (type == kRowHeader) {
            if (!Fields(records.payload()).u32(row) || row >= kMaxSheetRows) return unreadable;
            continue;
        }
        if (!is_cell_record(type)) continue;
        uint32_t col = 0;
        if (!Fields(records.payload()).u32(col) || col >= kMaxSheetColumns) return unreadable;
        if (type == kCellSharedString) {
            uint32_t index = 0;
            if (!Fields(records.payload(), 8).u32(index) || !cells.add_shared(row, col, index)) return unreadable;
            continue;
        }
        std::optional<std::string> text = cell_record_text(type, records.payload());
        if (!text || !cells.add(row, col, std::move(*text))) return unreadable;
    }
    return records.outcome();
}

}  // namespace

SheetResult read_xlsb_first_sheet(const std::filesystem::path& path) {
    static constexpr PackageFormat kXlsb{"xl/workbook.bin", read_sheet_list, read_shared_strings, read_sheet_cells};
    return read_package_first_sheet(path, kXlsb);
}
