/*
 * Splits a workbook stream into records, then decodes fields and strings that may spread over
 * several of them. read_substream produces the record list, ContinuedReader::continued gathers one
 * record and its continuations as pieces, and string() drives the smaller reads over them. Those
 * reads share one cursor, piece_ and pos_, which only moves forward, so fields must be read in
 * stored order. Records and pieces are views into the caller's stream, which must outlive them.
 */
#include "sources/workbook/xls_records.h"

#include <algorithm>

#include "core/text.h"

BiffSubstream read_substream(std::string_view stream, size_t offset) {
    BiffSubstream substream;
    int depth = 0;
    size_t pos = offset;
    // Testing pos first keeps the unsigned subtraction from wrapping when the offset lies beyond
    // the stream.
    while (pos <= stream.size() && stream.size() - pos >= 4) {
        const uint16_t type = read_u16(stream, pos);
        const uint16_t length = read_u16(stream, pos + 2);
        if (stream.size() - pos - 4 < length) break;
        const BiffRecord record{type, stream.substr(pos + 4, length)};
        pos += 4 + static_cast<size_t>(length);

        // A substream that does not open with a BOF yields no records and stays incomplete.
        if (depth == 0 && type != biff::bof) break;
        if (type == biff::bof) {
            ++depth;
        } else if (type == biff::eof) {
            --depth;
            if (depth == 0) {
                substream.records.push_back(record);
                substream.complete = true;
                break;
            }
            // A nested EOF has just brought depth back to 1, so without this it would be recorded
            // as one of the outer substream's records.
            continue;
        }
        if (depth == 1) substream.records.push_back(record);
    }
    return substream;
}

bool starts_with_biff8_bof(const BiffSubstream& substream, uint16_t kind) {
    if (substream.records.empty()) return false;
    const BiffRecord& bof = substream.records.front();
    return bof.type == biff::bof && bof.data.size() >= 4 && read_u16(bof.data, 0) == biff::version_biff8 &&
           read_u16(bof.data, 2) == kind;
}

ContinuedReader::ContinuedReader(std::vector<std::string_view> pieces) : pieces_(std::move(pieces)) {}

ContinuedReader ContinuedReader::continued(const std::vector<BiffRecord>& records, size_t first) {
    std::vector<std::string_view> pieces{records[first].data};
    for (size_t i = first + 1; i < records.size() && records[i].type == biff::continue_record; ++i) {
        pieces.push_back(records[i].data);
    }
    return ContinuedReader(std::move(pieces));
}

bool ContinuedReader::at_end() const {
    for (size_t p = piece_; p < pieces_.size(); ++p) {
        const size_t used = p == piece_ ? pos_ : 0;
        if (pieces_[p].size() > used) return false;
    }
    return true;
}

bool ContinuedReader::next_piece() {
    if (piece_ + 1 >= pieces_.size()) return false;
    ++piece_;
    pos_ = 0;
    return true;
}

std::optional<uint32_t> ContinuedReader::u8() {
    if (piece_ >= pieces_.size()) return std::nullopt;
    // A loop, because a continuation record may be empty.
    while (pos_ == pieces_[piece_].size()) {
        if (!next_piece()) return std::nullopt;
    }
    return static_cast<uint8_t>(pieces_[piece_][pos_++]);
}

std::optional<uint32_t> ContinuedReader::u16() {
    auto low = u8();
    auto high = u8();
    if (!low || !high) return std::nullopt;
    return *low | *high << 8;
}

std::optional<uint32_t> ContinuedReader::u32() {
    auto low = u16();
    auto high = u16();
    if (!low || !high) return std::nullopt;
    return *low | *high << 16;
}

bool ContinuedReader::skip(uint64_t count) {
    if (piece_ >= pieces_.size()) return count == 0;
    while (count > 0) {
        // No flag byte is consumed at a boundary here, unlike in characters().
        if (pos_ == pieces_[piece_].size() && !next_piece()) return false;
        const uint64_t take = std::min<uint64_t>(count, pieces_[piece_].size() - pos_);
        pos_ += take;
        count -= take;
    }
    return true;
}

std::optional<std::string> ContinuedReader::characters(uint32_t count, bool wide) {
    std::u16string units;
    for (uint32_t i = 0; i < count; ++i) {
        if (piece_ >= pieces_.size()) return std::nullopt;
        // Checked only when another character is due, so a string ending exactly at a boundary
        // leaves the next piece untouched. The flag can change the width midway: of 5 characters,
        // 3 may be stored in 6 bytes and the other 2, after a flag of 0, in one byte each.
        if (pos_ == pieces_[piece_].size()) {
            if (!next_piece() || pieces_[piece_].empty()) return std::nullopt;
            wide = (pieces_[piece_][pos_++] & 0x01) != 0;
        }
        const std::string_view piece = pieces_[piece_];
        const size_t width = wide ? 2 : 1;
        // A two-byte character split between pieces is rejected.
        if (piece.size() - pos_ < width) return std::nullopt;
        units.push_back(wide ? read_u16(piece, pos_) : static_cast<uint8_t>(piece[pos_]));
        pos_ += width;
    }
    return utf8_from_utf16(units);
}

std::optional<std::string> ContinuedReader::string(int length_bytes) {
    const auto count = length_bytes == 1 ? u8() : u16();
    const auto flags = u8();
    if (!count || !flags) return std::nullopt;
    uint32_t runs = 0;
    uint32_t phonetic_bytes = 0;
    if (*flags & 0x08) {
        const auto value = u16();
        if (!value) return std::nullopt;
        runs = *value;
    }
    if (*flags & 0x04) {
        const auto value = u32();
        if (!value) return std::nullopt;
        phonetic_bytes = *value;
    }
    auto text = characters(*count, (*flags & 0x01) != 0);
    // Skipping the trailing data leaves the cursor at the next string, which consecutive reads
    // rely on; 3 runs take 12 bytes.
    if (!text || !skip(uint64_t{runs} * 4) || !skip(phonetic_bytes)) return std::nullopt;
    return text;
}
