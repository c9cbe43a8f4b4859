#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>

#include "commands/import/readers/workbook.h"
#include "commands/import/readers/xls_records.h"
#include "support/temp_dir.h"

namespace {

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put_u16(std::string& bytes, size_t pos, uint16_t value) {
    bytes[pos] = static_cast<char>(value & 0xFF);
    bytes[pos + 1] = static_cast<char>(value >> 8);
}

void put_u32(std::string& bytes, size_t pos, uint32_t value) {
    put_u16(bytes, pos, static_cast<uint16_t>(value));
    put_u16(bytes, pos + 2, static_cast<uint16_t>(value >> 16));
}

// Where the pattern starts; the patched samples each hold it a known number of times.
std::vector<size_t> find_all(const std::string& bytes, std::string_view pattern) {
    std::vector<size_t> found;
    for (size_t pos = bytes.find(pattern); pos != std::string::npos; pos = bytes.find(pattern, pos + 1)) {
        found.push_back(pos);
    }
    return found;
}

size_t find_once(const std::string& bytes, std::string_view pattern) {
    const auto found = find_all(bytes, pattern);
    EXPECT_EQ(found.size(), 1u) << "pattern count";
    return found.empty() ? 0 : found.front();
}

// The directory entry of the container whose name is "Workbook" (UTF-16, 128-byte entries).
size_t workbook_directory_entry(const std::string& bytes) {
    const std::string name("W\0o\0r\0k\0b\0o\0o\0k\0\0\0", 18);
    for (size_t pos = 0; pos + 128 <= bytes.size(); pos += 128) {
        if (bytes.compare(pos, name.size(), name) == 0 && bytes[pos + 64] == 18) return pos;
    }
    ADD_FAILURE() << "no Workbook directory entry";
    return 0;
}

// BOUNDSHEET: stream offset (4), visibility (1), sheet type (1), name length (1), flags (1), name.
size_t sheet_type_byte(const std::string& bytes, std::string_view name) {
    return find_once(bytes, std::string(1, static_cast<char>(name.size())) + '\0' + std::string(name)) - 1;
}

}  // namespace

TEST(XlsReader, ReadsEveryCellKindOfTheFirstSheet) {
    auto table = read_workbook(sample_path("calamine__issues.xls"));
    ASSERT_TRUE(table) << table.error().sentence;
    EXPECT_EQ(table->headers, std::vector<std::string>{"1"});
    // A number, a formula with a text result, a formula with a boolean result, a
    // shared string, and a date kept as its serial number.
    const std::vector<std::string> expected{"1.5", "ab", "false", "test", "42663"};
    ASSERT_EQ(table->rows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(table->rows[i].number, i + 2);
        EXPECT_EQ(table->rows[i].cells, std::vector<std::string>{expected[i]});
    }
}

TEST(XlsReader, ReadsAnExportWithSharedStringsSpanningSeveralRecords) {
    auto table = read_workbook(sample_path("coauthor_networks__savedrecs.xls"));
    ASSERT_TRUE(table) << table.error().sentence;
    ASSERT_EQ(table->headers.size(), 72u);
    EXPECT_EQ(table->headers[0], "Publication Type");
    EXPECT_EQ(table->headers[8], "Article Title");
    EXPECT_EQ(table->headers[46], "Publication Year");
    EXPECT_EQ(table->headers[71], "Web of Science Record");
    ASSERT_EQ(table->rows.size(), 18u);
    EXPECT_EQ(table->rows.back().number, 19u);
    const auto& first = table->rows.front().cells;
    ASSERT_EQ(first.size(), 72u);
    EXPECT_EQ(first[1], "Staples, TL");
    EXPECT_EQ(first[9], "ROYAL SOCIETY OPEN SCIENCE");
    EXPECT_EQ(first[46], "2023");  // a numeric cell
    EXPECT_EQ(first[56], "10.1098/rsos.221550");
    EXPECT_EQ(first[70], "WOS:000969064200001");
    // Every shared string was found: each row has its title and accession number.
    for (const auto& row : table->rows) {
        EXPECT_FALSE(row.cells[8].empty()) << row.number;
        EXPECT_TRUE(row.cells[70].starts_with("WOS:")) << row.number;
    }
}

TEST(XlsReader, HostileFilesFailWithTheirMessageOrReadAsTheOriginal) {
    const std::string original = file_bytes(sample_path("calamine__issues.xls"));
    const auto expected_table = read_workbook(sample_path("calamine__issues.xls"));
    ASSERT_TRUE(expected_table);
    const std::string cannot_open = " could not be opened as an Excel workbook.";
    const std::string unreadable = ": worksheet \u201Cdatatypes\u201D could not be read.";
    const std::string sst_header("\xFC\x00\x1B\x00", 4);

    struct Case {
        const char* name;
        std::function<std::string(std::string)> make;
        std::string message;  // empty: the file reads like the unmodified sample
    };
    const std::vector<Case> cases{
        {"empty", [](std::string) { return std::string(); }, cannot_open},
        {"text", [](std::string) { return std::string("Title,Year\nA,2020\n"); }, cannot_open},
        {"random",
         [](std::string) {
             std::mt19937 random(7);
             std::string bytes(8192, '\0');
             for (char& c : bytes) c = static_cast<char>(random());
             return bytes;
         },
         cannot_open},
        {"truncated", [](std::string b) { return b.substr(0, 20000); }, cannot_open},
        {"no_workbook_stream",
         [](std::string b) {
             b[workbook_directory_entry(b)] = 'X';
             return b;
         },
         cannot_open},
        {"encrypted",  // the WRITEACCESS record turned into FILEPASS
         [](std::string b) {
             put_u16(b, find_once(b, std::string("\x5C\x00\x70\x00", 4)), 0x002F);
             return b;
         },
         cannot_open},
        {"no_worksheets",  // every sheet marked as a chart
         [](std::string b) {
             for (const char* name : {"datatypes", "Sheet1", "issue2", "issue5", "issue6"}) b[sheet_type_byte(b, name)] = 2;
             return b;
         },
         " contains no worksheets."},
        {"sheet_offset_outside_stream",
         [](std::string b) {
             put_u32(b, sheet_type_byte(b, "datatypes") - 5, 0xFFFFFF00);
             return b;
         },
         unreadable},
        {"sheet_offset_not_at_a_sheet",
         [](std::string b) {
             put_u32(b, sheet_type_byte(b, "datatypes") - 5, 0x0100);
             return b;
         },
         unreadable},
        {"record_past_stream_end",  // the shared string table's length
         [&](std::string b) {
             put_u16(b, find_once(b, sst_header) + 2, 0xFFFF);
             return b;
         },
         unreadable},
        {"shared_string_running_past_its_record",  // the first string's length
         [&](std::string b) {
             put_u16(b, find_once(b, sst_header) + 12, 0x7FFF);
             return b;
         },
         unreadable},
        {"shared_string_index_out_of_range",  // the cell "test" at A5
         [](std::string b) {
             put_u32(b, find_once(b, std::string("\xFD\x00\x0A\x00\x04\x00\x00\x00", 8)) + 10, 0xFFFFFFFF);
             return b;
         },
         unreadable},
        {"shared_string_count_claims_2^31",
         [&](std::string b) {
             const size_t sst = find_once(b, sst_header);
             put_u32(b, sst + 4, 0x80000000);
             put_u32(b, sst + 8, 0x80000000);
             return b;
         },
         ""},
        {"dimensions_claim_the_whole_sheet",
         [](std::string b) {
             const auto found = find_all(b, std::string("\x00\x02\x0E\x00", 4));
             EXPECT_EQ(found.size(), 5u);
             for (size_t pos : found) {
                 put_u32(b, pos + 8, 65536);
                 put_u16(b, pos + 14, 256);
             }
             return b;
         },
         ""},
    };

    const TempDir dir;
    for (const auto& c : cases) {
        const std::string file = std::string(c.name) + ".xls";
        const auto table = read_workbook(dir.write(file, c.make(original)));
        if (c.message.empty()) {
            ASSERT_TRUE(table) << c.name << ": " << table.error().sentence;
            EXPECT_EQ(table->headers, expected_table->headers) << c.name;
            EXPECT_EQ(table->rows.size(), expected_table->rows.size()) << c.name;
        } else {
            ASSERT_FALSE(table) << c.name;
            EXPECT_EQ(table.error().sentence, file + c.message) << c.name;
        }
    }
}

TEST(XlsRecords, StringsResumeAcrossRecordsWithTheirOwnWidthFlag) {
    // Five characters, flags: wide, rich text (2 runs), phonetic data (3 bytes).
    // "ab" is stored wide; the record ends; the next one restarts the characters
    // as 8-bit ("c\xE9" is c, e-acute), then the runs and phonetic data follow,
    // themselves split across a third record, then a plain string "z".
    const std::string first("\x05\x00\x0D\x02\x00\x03\x00\x00\x00" "a\0b\0", 13);
    const std::string second("\x00" "c\xE9" "d" "\1\2\3\4\5\6", 10);
    const std::string third("\7\x08" "\x09\x0A\x0B" "\x01\x00\x00" "z", 9);
    ContinuedReader reader({first, second, third});
    EXPECT_EQ(reader.string(2), "abc\u00E9d");
    EXPECT_EQ(reader.string(2), "z");
    EXPECT_TRUE(reader.at_end());
    EXPECT_EQ(reader.string(2), std::nullopt);

    // A wide character cut in half by the end of the data, and an unpaired surrogate.
    EXPECT_EQ(ContinuedReader({std::string("\x01\x00\x01\x41", 4)}).string(2), std::nullopt);
    EXPECT_EQ(ContinuedReader({std::string("\x02\x01\x00\xD8\x41\x00", 6)}).string(1), "\uFFFDA");
}

TEST(XlsRecords, RkNumbers) {
    EXPECT_EQ(rk_value(0x3FF00000), 1.0);            // the high bits of a double
    EXPECT_EQ(rk_value(0x3FF00001), 0.01);           // ... divided by 100
    EXPECT_EQ(rk_value((12345u << 2) | 2), 12345.0);  // an integer
    EXPECT_EQ(rk_value((12345u << 2) | 3), 123.45);   // ... divided by 100
    EXPECT_EQ(rk_value(static_cast<uint32_t>(-5 << 2) | 2), -5.0);
}
