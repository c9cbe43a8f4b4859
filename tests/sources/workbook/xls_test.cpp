#include <gtest/gtest.h>

#include "sources/workbook/workbook.h"
#include "sources/workbook/xls_records.h"
#include "support/temp_dir.h"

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
