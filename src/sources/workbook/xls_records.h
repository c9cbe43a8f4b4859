#pragma once
// The record layer of a legacy binary workbook stream (BIFF8): records framed as
// type, length and data; little-endian fields; and Unicode strings, which may run
// on from one record into the CONTINUE records after it.
//
// Every length and count comes from the file and is checked against the bytes
// that are really there before it is used; nothing is reserved by a claim.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sources/workbook/binary_fields.h"

namespace biff {

constexpr uint16_t bof = 0x0809;
constexpr uint16_t eof = 0x000A;
constexpr uint16_t continue_record = 0x003C;
constexpr uint16_t boundsheet = 0x0085;
constexpr uint16_t filepass = 0x002F;
constexpr uint16_t sst = 0x00FC;
constexpr uint16_t label_sst = 0x00FD;
constexpr uint16_t label = 0x0204;
constexpr uint16_t rstring = 0x00D6;
constexpr uint16_t number = 0x0203;
constexpr uint16_t rk = 0x027E;
constexpr uint16_t mulrk = 0x00BD;
constexpr uint16_t boolerr = 0x0205;
constexpr uint16_t formula = 0x0006;
constexpr uint16_t string = 0x0207;

constexpr uint16_t version_biff8 = 0x0600;
constexpr uint16_t globals_kind = 0x0005;
constexpr uint16_t worksheet_kind = 0x0010;

}  // namespace biff

struct BiffRecord {
    uint16_t type = 0;
    std::string_view data;
};

struct BiffSubstream {
    std::vector<BiffRecord> records;  // from its BOF to its EOF, both included
    bool complete = false;            // false when the stream ended or broke off before the EOF
};

// The records of the substream whose BOF starts at `offset`. The substreams nested
// in it (charts embedded in a worksheet) are left out. When a record runs past the
// end of the stream, the records before it are kept and `complete` is false.
BiffSubstream read_substream(std::string_view stream, size_t offset);

// True when the substream starts with a BIFF8 BOF of the given kind.
bool starts_with_biff8_bof(const BiffSubstream& substream, uint16_t kind);

// Reads data that continues over record boundaries. Fields and skipped bytes run
// straight on into the next piece; string characters that cross a boundary are
// resumed after a fresh high-byte flag at the start of the next piece.
class ContinuedReader {
public:
    explicit ContinuedReader(std::vector<std::string_view> pieces);

    // The data of records[first] and of the CONTINUE records right after it.
    static ContinuedReader continued(const std::vector<BiffRecord>& records, size_t first);

    bool at_end() const;
    std::optional<uint32_t> u8();
    std::optional<uint32_t> u16();
    std::optional<uint32_t> u32();
    bool skip(uint64_t count);

    // A string as the format stores it: a character count of `length_bytes` (1 or 2),
    // a flag byte, the formatting-run count and phonetic size when the flags say so,
    // the characters (8-bit or UTF-16LE), then the runs and phonetic data, skipped.
    // Decoded to UTF-8; nothing when the data ends first.
    std::optional<std::string> string(int length_bytes);

private:
    bool next_piece();
    std::optional<std::string> characters(uint32_t count, bool wide);

    std::vector<std::string_view> pieces_;
    size_t piece_ = 0;
    size_t pos_ = 0;
};
