/*
 * Builds workbooks in the xlsx, xlsb, ods and xls formats, byte by byte where needed, and checks
 * what read_workbook and open_source make of them. Package builders return the parts as name and
 * content pairs, which the fixture zips into a temporary directory; legacy files are either
 * assembled from binary records or made by patching single places of a sample. The tests then
 * compare the header, the cell texts and the sheet row numbers, or the exact error sentence. One
 * group checks that rows streamed through a Source equal those of the whole sheet, and the last
 * ones that damaged files and files claiming or unpacking to huge sizes are refused.
 */
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <functional>
#include <random>

#include "sources/source.h"
#include "sources/workbook/workbook.h"
#include "sources/workbook/xml_part.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::vector<std::string>>;
using Parts = std::vector<std::pair<std::string, std::string>>;

// The header row followed by the data rows, after checking that the data rows
// come in the order of their sheet rows.
Rows table_rows(const SourceTable& table) {
    Rows rows{table.headers};
    for (size_t k = 0; k < table.rows.size(); ++k) {
        // The numbers have to rise strictly; an equal pair would mean that one sheet row was
        // handed on twice.
        if (k > 0) {
            EXPECT_LT(table.rows[k - 1].number, table.rows[k].number);
        }
        rows.push_back(table.rows[k].cells);
    }
    return rows;
}

// The sheet row numbers of the data rows.
std::vector<uint64_t> row_numbers(const SourceTable& table) {
    // The header row's number is not in here, so the list is one shorter than what table_rows
    // returns.
    std::vector<uint64_t> numbers;
    for (const auto& row : table.rows) numbers.push_back(row.number);
    return numbers;
}

// GoogleTest builds a new fixture object for each test, and with it a new directory, so two tests
// may use the same file name.
class WorkbookFiles : public ::testing::Test {
protected:
    fs::path write_file(const std::string& name, const std::string& bytes) { return dir_.write(name, bytes); }

    fs::path write_zip(const std::string& name, const Parts& parts) {
        const fs::path path = dir_.path() / name;
        int error = 0;
        // The two flags together create the archive or empty one that is already there, so nothing
        // of an earlier file of that name remains.
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        EXPECT_NE(archive, nullptr);
        for (const auto& [part, content] : parts) {
            // With a last argument of 0 libzip neither copies nor frees the bytes; it reads them
            // when the archive is closed. The loop therefore has to bind references into `parts`,
            // because a copy made per round would be gone by then.
            zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
            EXPECT_GE(zip_file_add(archive, part.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
        }
        // Here the compression and writing take place, so errors from the parts may surface only
        // at this call.
        EXPECT_EQ(zip_close(archive), 0);
        return path;
    }

    // A legacy workbook: `stream` as the "Workbook" stream of a compound file.
    fs::path write_xls(const std::string& name, const std::string& stream) {
        // libgsf has to be initialised before its types are used.
        gsf_init();
        const fs::path path = dir_.path() / name;
        GError* error = nullptr;
        GsfOutput* file = gsf_output_stdio_new(path.c_str(), &error);
        EXPECT_NE(file, nullptr);
        GsfOutfile* container = gsf_outfile_msole_new(file);
        // FALSE makes the child a stream; TRUE would make it a folder inside the container.
        GsfOutput* workbook = gsf_outfile_new_child(container, "Workbook", FALSE);
        EXPECT_TRUE(gsf_output_write(workbook, stream.size(), reinterpret_cast<const guint8*>(stream.data())));
        // The child is closed before the container, and the container before the file below it:
        // closing the container writes the directory that makes its streams findable.
        gsf_output_close(workbook);
        g_object_unref(workbook);
        gsf_output_close(GSF_OUTPUT(container));
        g_object_unref(container);
        g_object_unref(file);
        return path;
    }

    // Owns the directory that the writers above put their files in, so the returned paths are good
    // for the length of one test.
    TempDir dir_;
};

// Overwrites two bytes in place, low byte first, as the legacy format stores numbers: 0x0600
// becomes 00 06. The string must already reach past pos + 1, because nothing is appended.
void put_u16(std::string& bytes, size_t pos, uint16_t value) {
    bytes[pos] = static_cast<char>(value & 0xFF);
    bytes[pos + 1] = static_cast<char>(value >> 8);
}

// The low half goes first, so 0xFFFFFF00 is stored as 00 FF FF FF.
void put_u32(std::string& bytes, size_t pos, uint32_t value) {
    put_u16(bytes, pos, static_cast<uint16_t>(value));
    put_u16(bytes, pos + 2, static_cast<uint16_t>(value >> 16));
}

// Where the pattern starts; the patched samples each hold it a known number of times.
std::vector<size_t> find_all(const std::string& bytes, std::string_view pattern) {
    std::vector<size_t> found;
    // The search resumes one byte after each hit and not behind it, so overlapping matches are
    // found as well.
    for (size_t pos = bytes.find(pattern); pos != std::string::npos; pos = bytes.find(pattern, pos + 1)) {
        found.push_back(pos);
    }
    return found;
}

// A patch is meaningful only at one known place, so any other number of hits fails the test. The 0
// returned when there is no hit merely lets the caller go on without reading outside the string.
size_t find_once(const std::string& bytes, std::string_view pattern) {
    const auto found = find_all(bytes, pattern);
    EXPECT_EQ(found.size(), 1u) << "pattern count";
    return found.empty() ? 0 : found.front();
}

// The directory entry of the container whose name is "Workbook" (UTF-16, 128-byte entries).
size_t workbook_directory_entry(const std::string& bytes) {
    // Eight letters of two bytes each and a two-byte terminator make 18. The length is passed
    // explicitly, since the literal would otherwise end at its first zero byte.
    const std::string name("W\0o\0r\0k\0b\0o\0o\0k\0\0\0", 18);
    for (size_t pos = 0; pos + 128 <= bytes.size(); pos += 128) {
        // The byte at 64 holds the length of the name in bytes, terminator included. Checking it
        // as well keeps a chance run of the same bytes from being taken for the entry.
        if (bytes.compare(pos, name.size(), name) == 0 && bytes[pos + 64] == 18) return pos;
    }
    ADD_FAILURE() << "no Workbook directory entry";
    return 0;
}

// BOUNDSHEET: stream offset (4), visibility (1), sheet type (1), name length (1), flags (1), name.
size_t sheet_type_byte(const std::string& bytes, std::string_view name) {
    // The pattern starts at the name length, so the byte before it is the sheet type. The type is
    // the sixth byte of the record, which is why callers subtract 5 more to reach the stream
    // offset.
    return find_once(bytes, std::string(1, static_cast<char>(name.size())) + '\0' + std::string(name)) - 1;
}

// One record of a legacy workbook stream: type, length, data.
std::string biff(uint16_t type, const std::string& data) {
    // Four bytes of header come before the data: biff(0x000A, "") is 0A 00 00 00. The length field
    // has 16 bits, so data may not exceed 65,535 bytes; longer content has to be split by the
    // caller.
    std::string out(4, '\0');
    put_u16(out, 0, type);
    put_u16(out, 2, static_cast<uint16_t>(data.size()));
    return out + data;
}

// Opens a part of the stream: kind 0x0005 is used for the workbook's own records and 0x0010 for a
// sheet. Fields not set here stay zero.
std::string biff_bof(uint16_t kind) {
    std::string data(16, '\0');
    put_u16(data, 0, 0x0600);
    put_u16(data, 2, kind);
    return biff(0x0809, data);
}

// A small .xls whose sheet "Data" has `cells` cells of 14 bytes, each naming
// the one shared string of 65,535 characters: tens of GB if each were a copy.
std::string xls_one_long_string_everywhere(uint32_t cells) {
    const std::string characters(65535, 'x');
    // The first count is of the cells using the table, the second of the distinct strings, here
    // one.
    std::string sst(8, '\0');
    put_u32(sst, 0, cells);
    put_u32(sst, 4, 1);
    // The string opens with its length of 65,535 and a zero byte for one byte per character. Just
    // 60,000 characters follow, as 65,535 with the 11 bytes before them would overflow the
    // record's 16-bit length.
    sst += std::string("\xFF\xFF\x00", 3) + characters.substr(0, 60000);
    // The remaining 5,535 characters go into a continuation record, which has to begin with the
    // one-byte character flag again.
    const std::string continued = biff(0x003C, std::string(1, '\0') + characters.substr(60000));
    // Four bytes for the stream offset, not yet known, then visibility and sheet type, both zero.
    std::string sheet_entry(6, '\0');
    // The literal is split because "\x00Data" would let the hex escape run on into the letters D
    // and a.
    sheet_entry += std::string("\x04\x00" "Data", 6);
    const std::string eof = biff(0x000A, "");
    // The offset in sheet_entry is still zero here, which is harmless because its value does not
    // change the size. The sum is 20 + 16 + 60,015 + 5,540 + 4 = 65,595, the position at which the
    // sheet's opening record starts.
    const size_t globals_size = biff_bof(0x0005).size() + biff(0x0085, sheet_entry).size() + biff(0x00FC, sst).size() +
                                continued.size() + eof.size();
    put_u32(sheet_entry, 0, static_cast<uint32_t>(globals_size));
    // sheet_entry is wrapped again here, after the offset has been filled in. The order has to be
    // the one summed above, or the offset would miss the sheet.
    std::string stream = biff_bof(0x0005) + biff(0x0085, sheet_entry) + biff(0x00FC, sst) + continued + eof;
    stream += biff_bof(0x0010);
    // Cells fill rows of 256 columns: the last of 60,000, number 59,999, lands in row 234 and
    // column 95, counted from 0. The bytes left zero include the string index, so every cell names
    // string 0.
    for (uint32_t i = 0; i < cells; ++i) {
        std::string cell(10, '\0');
        put_u16(cell, 0, static_cast<uint16_t>(i / 256));
        put_u16(cell, 2, static_cast<uint16_t>(i % 256));
        stream += biff(0x00FD, cell);
    }
    return stream + eof;
}

// --- package builders ---------------------------------------------------------------------------

const std::string kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves as the namespace of the r:id attribute and as the stem of the relationship types, to
// which a kind such as "/worksheet" is appended.
const std::string kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// One sheet of a package under construction. The name is put into the XML as it stands, so it must
// not hold characters that would need escaping.
struct Sheet {
    std::string name;
    std::string kind;     // the relationship kind: "worksheet", "chartsheet"
    std::string content;  // the sheet part
};

// `before_data` goes in front of sheetData, the place where a <dimension> element belongs.
std::string worksheet(const std::string& rows, const std::string& before_data = "") {
    return "<?xml version=\"1.0\"?><worksheet xmlns=\"" + kMainNs + "\">" + before_data + "<sheetData>" + rows +
           "</sheetData></worksheet>";
}

std::string shared_strings(const std::string& items) {
    return "<?xml version=\"1.0\"?><sst xmlns=\"" + kMainNs + "\">" + items + "</sst>";
}

// A package with the sheets in this order, and a shared string part when `strings` is given.
Parts xlsx_package(const std::vector<Sheet>& sheets, const std::string& strings = "") {
    // `list` and `rels` grow side by side, as the workbook part names a sheet by an id that only
    // the relationships tie to a part.
    std::string list, rels;
    Parts parts{{"_rels/.rels",
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId1\" Type=\"" + kRelNs + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                 "</Relationships>"}};
    for (size_t k = 0; k < sheets.size(); ++k) {
        const std::string id = "rId" + std::to_string(k + 1);
        // The kind also names the folder: a chart sheet in first place becomes
        // chartsheets/sheet1.xml. The number is the position among all sheets, so a worksheet
        // behind it is worksheets/sheet2.xml.
        const std::string part = sheets[k].kind + "s/sheet" + std::to_string(k + 1) + ".xml";
        list += "<sheet name=\"" + sheets[k].name + "\" sheetId=\"" + std::to_string(k + 1) + "\" r:id=\"" + id + "\"/>";
        // This target is relative to the xl folder, while the shared strings below use an absolute
        // one, so the reader has to resolve both forms.
        rels += "<Relationship Id=\"" + id + "\" Type=\"" + kRelNs + "/" + sheets[k].kind + "\" Target=\"" + part + "\"/>";
        parts.emplace_back("xl/" + part, sheets[k].content);
    }
    // Without strings neither the part nor its relationship is written, so the reader also meets
    // packages that have no string table.
    if (!strings.empty()) {
        rels += "<Relationship Id=\"rIdS\" Type=\"" + kRelNs + "/sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>";
        parts.emplace_back("xl/sharedStrings.xml", strings);
    }
    parts.emplace_back("xl/workbook.xml", "<?xml version=\"1.0\"?><workbook xmlns=\"" + kMainNs + "\" xmlns:r=\"" +
                                              kRelNs + "\"><sheets>" + list + "</sheets></workbook>");
    parts.emplace_back("xl/_rels/workbook.xml.rels",
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                           rels + "</Relationships>");
    return parts;
}

// The sheet is always called "Data", the name that the expected error sentences quote.
Parts one_sheet_xlsx(const std::string& rows, const std::string& strings = "") {
    return xlsx_package({{"Data", "worksheet", worksheet(rows)}}, strings);
}

// The caller's XML must use the namespace prefixes declared here: office, table, text and calcext.
Parts ods_package(const std::string& tables) {
    return {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
            {"content.xml",
             "<?xml version=\"1.0\"?><office:document-content"
             " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
             " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
             " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
             " xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\">"
             "<office:body><office:spreadsheet>" + tables + "</office:spreadsheet></office:body></office:document-content>"}};
}

// One record of a binary workbook part: the type and size in 7-bit groups, then the payload.
std::string record(uint32_t type, const std::string& payload = "") {
    // Seven bits go into each byte, and the top bit says that another follows. Type 156 becomes 9C
    // 01, and a payload of 300 bytes gets the size AC 02.
    std::string out;
    out += static_cast<char>((type & 0x7F) | (type > 0x7F ? 0x80 : 0));
    if (type > 0x7F) out += static_cast<char>(type >> 7);
    size_t size = payload.size();
    // The body runs at least once, so an empty payload still gets its size byte of 0.
    do {
        out += static_cast<char>((size & 0x7F) | (size > 0x7F ? 0x80 : 0));
        size >>= 7;
    } while (size > 0);
    return out + payload;
}

// Copies the value in the machine's own byte order, which has to be little-endian to match the
// format.
std::string u32(uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

// The count is of UTF-16 units, not characters: U+1F600 gives a count of 2 and four bytes of text.
std::string wide(const std::u16string& text) {
    return u32(static_cast<uint32_t>(text.size())) + std::string(reinterpret_cast<const char*>(text.data()), 2 * text.size());
}

// The eight bytes that open a cell record: the column, counted from 0, and four zero bytes. The
// value follows directly behind them.
std::string cell(uint32_t col) { return u32(col) + u32(0); }

// An xlsb package whose first sheet holds `sheet_records` (between the sheet data records).
Parts xlsb_package(const std::string& sheet_records, const std::vector<std::u16string>& strings = {}) {
    // Both counts are written as 0 however many strings follow, so a reader that trusted them
    // would find no strings.
    std::string string_records = record(159, u32(0) + u32(0));
    for (const auto& text : strings) string_records += record(19, std::string(1, '\0') + wide(text));
    string_records += record(160);
    const std::string sheet_entry = u32(0) + u32(1) + wide(u"rId1") + wide(u"Records");
    // The relationships have to stay the second part: the case of the record longer than its part
    // takes them from here by index 1. Unlike the xlsx builder, this one writes no _rels/.rels.
    return {{"xl/workbook.bin", record(131) + record(143) + record(156, sheet_entry) + record(144) + record(132)},
            {"xl/_rels/workbook.bin.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"" + kRelNs + "/worksheet\" Target=\"worksheets/sheet1.bin\"/>"
             "<Relationship Id=\"rId2\" Type=\"" + kRelNs + "/sharedStrings\" Target=\"sharedStrings.bin\"/>"
             "</Relationships>"},
            {"xl/sharedStrings.bin", string_records},
            {"xl/worksheets/sheet1.bin", record(129) + record(145) + sheet_records + record(146) + record(130)}};
}

// --- the real samples ---------------------------------------------------------------------------

struct SampleCase {
    std::string file;
    Rows rows;  // header first
};

// The first row serves as the header even when it holds data, so "1" is compared as a header here.
// 42663 is the serial number of 20 October 2016, the day that the ods sample stores as ISO text.
const Rows kDatatypes = {{"1"}, {"1.5"}, {"ab"}, {"false"}, {"test"}, {"42663"}};

TEST(WorkbookSamples, FirstSheetCellTexts) {
    // Numbers are handed on as stored. The two date samples differ by 1,462 in their first column,
    // the distance between the 1900 and 1904 date systems, and the reader does not even this out.
    const std::vector<SampleCase> cases = {
        {"calamine__issues.xlsx", kDatatypes},
        {"calamine__issues.xlsb", kDatatypes},
        // OpenDocument stores the date as ISO text, which is kept as stored.
        {"calamine__issues.ods", {{"1"}, {"1.5"}, {"ab"}, {"false"}, {"test"}, {"2016-10-20T00:00:00"}}},
        {"calamine__date.xlsx", {{"44197", "15"}, {"44198", "16"}, {"10.6320601851852", "17"}}},
        {"calamine__date_1904.xlsx", {{"42735", "15"}, {"42736", "16"}, {"10.6320601851852", "17"}}},
        {"calamine__errors.xlsx",
         {{"#DIV/0!"}, {"#NAME?"}, {"#VALUE!"}, {"#NULL!"}, {"#REF!"}, {"#NUM!"}, {"#N/A"}}},
        {"calamine__any_sheets.xlsx",
         {{"1", "2"},
          {"3", "4"},
          {"5", "6"},
          {"This workbook contains 4 sheets: Visible, Hidden, VeryHidden and Chart", ""}}},
        {"calamine__issue3.xlsm", {{"1", "a"}}},
        {"calamine__whitespace_trim.xlsx",
         {{"trimmed value", "value with tabs", "", "clean text"},
          {"line1\nline2", "line1\nline2", "", ""},
          {"\u65E5\u671F \u65F6\u95F4", "", "", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Sample files are read whole with read_workbook; going through a Source is tested further
        // down.
        auto table = read_workbook(sample_path(c.file));
        ASSERT_TRUE(table) << table.error().sentence;
        EXPECT_EQ(table_rows(*table), c.rows);
    }
}

// --- cell kinds in built workbooks --------------------------------------------------------------

TEST_F(WorkbookFiles, XlsxCellKinds) {
    // String 0 has spaces to trim, string 1 is split into formatted runs that have to be joined;
    // the phonetic guide in rPh is no part of the text.
    const std::string strings = shared_strings(
        "<si><t> plain </t></si>"
        "<si><r><t>rich </t></r><r><t>runs</t></r><rPh sb=\"0\" eb=\"1\"><t>guide</t></rPh></si>");
    const std::string rows =
        "<row r=\"1\">"
        "<c r=\"A1\"><v>2019.0</v></c>"
        "<c r=\"B1\"><v>3.25</v></c>"
        "<c r=\"C1\"><v>1E-3</v></c>"
        "<c r=\"D1\"><v>1e20</v></c>"
        "<c r=\"E1\"><v>-0.1</v></c>"
        "<c r=\"F1\" t=\"s\"><v>0</v></c>"
        "<c r=\"G1\" t=\"s\"><v>1</v></c>"
        "<c r=\"H1\" t=\"b\"><v>1</v></c>"
        "<c r=\"I1\" t=\"e\"><v>#DATA!</v></c>"
        "<c r=\"J1\" t=\"d\"><v>2021-01-02T10:00:00</v></c>"
        "<c r=\"K1\" t=\"inlineStr\"><is><r><t xml:space=\"preserve\">in </t></r><r><t>line</t></r></is></c>"
        "<c r=\"L1\" t=\"str\"><f>A1&amp;\"\"</f><v>2019</v></c>"
        "<c r=\"M1\" s=\"3\"/>"
        "<c r=\"N1\"><f>NOW()</f></c>"
        "<c r=\"O1\"><v>45000.5</v></c>"
        "</row>";
    auto table = read_workbook(write_zip("kinds.xlsx", one_sheet_xlsx(rows, strings)));
    ASSERT_TRUE(table) << table.error().sentence;
    // Numbers come out in plain digits, without a needless ".0" or an exponent: 2019.0 gives 2019,
    // 1E-3 gives 0.001 and 1e20 is written out in full. M1 has a style only and N1 a formula
    // without a stored result; both are empty cells, kept because O1 stands to their right.
    EXPECT_EQ(table->headers,
              (std::vector<std::string>{"2019", "3.25", "0.001", "100000000000000000000", "-0.1", "plain",
                                        "rich runs", "true", "#DATA!", "2021-01-02T10:00:00", "in line", "2019", "",
                                        "", "45000.5"}));
}

TEST_F(WorkbookFiles, XlsxCellsWithoutReferencesFollowThePreviousOnes) {
    const std::string rows =
        "<row><c><v>1</v></c><c><v>2</v></c></row>"
        "<row r=\"3\"><c r=\"B3\"><v>3</v></c><c><v>4</v></c></row>"
        "<row><c><v>5</v></c></row>";
    auto table = read_workbook(write_zip("plain.xlsx", one_sheet_xlsx(rows)));
    ASSERT_TRUE(table) << table.error().sentence;
    // A cell without a reference takes the column after the previous one and a row without a
    // number the next row, so the cell behind B3 is C3 and the last row is 4. The rows are then
    // filled up to the common width A to C.
    EXPECT_EQ(table_rows(*table), (Rows{{"1", "2", ""}, {"", "3", "4"}, {"5", "", ""}}));
    // Row 1 is the header and row 2 does not exist; the rows behind the gap keep their sheet
    // numbers.
    EXPECT_EQ(row_numbers(*table), (std::vector<uint64_t>{3, 4}));
}

TEST_F(WorkbookFiles, XlsxFirstWorksheetComesAfterALeadingChartSheet) {
    const std::string chart = "<chartsheet xmlns=\"" + kMainNs + "\"/>";
    // The order of the sheet list decides, not the part names: the chart is passed over, "Records"
    // is the first worksheet, and "Later" must not be read.
    const Parts parts = xlsx_package({{"Chart", "chartsheet", chart},
                                      {"Records", "worksheet", worksheet("<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>")},
                                      {"Later", "worksheet", worksheet("<row r=\"1\"><c r=\"A1\"><v>8</v></c></row>")}});
    auto table = read_workbook(write_zip("charts.xlsx", parts));
    ASSERT_TRUE(table) << table.error().sentence;
    EXPECT_EQ(table->headers, std::vector<std::string>{"7"});
}

// The header and rows a Source hands on, with the rows' sheet numbers.
struct SourceRows {
    Rows rows;
    std::vector<uint64_t> numbers;
};

// Pulls the sheet row by row as an import would, so an error may come after rows have already been
// handed on; those are then dropped along with the result.
Result<SourceRows> rows_through_source(const fs::path& path) {
    Source source = TRY(open_source(path));
    // The header is the first element of `rows` and has no number, to match what table_rows and
    // row_numbers return for a whole sheet.
    SourceRows out{{source.headers()}, {}};
    SourceRow row;
    while (TRY(source.next_row(row))) {
        out.rows.push_back(row.cells);
        out.numbers.push_back(row.number);
    }
    return out;
}

TEST_F(WorkbookFiles, XlsxRowsHandedOnWhileReadingAreTheRowsOfTheWholeSheet) {
    const std::string strings = shared_strings("<si><t>Title</t></si><si><t> shared </t></si>");
    // The header fills A and B, and the rows after it have B only, so an empty A has to be
    // supplied in each of them.
    std::string many_rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>";
    for (int r = 2; r <= 4000; ++r) {
        const std::string n = std::to_string(r);
        many_rows += "<row r=\"" + n + "\"><c r=\"B" + n + "\" t=\"s\"><v>1</v></c></row>";
    }
    struct Case {
        std::string name;
        std::string stated_range;  // the <dimension> element, if any
        std::string rows;
    };
    // What is expected is not written out but taken from the whole reading of the same file. In
    // the first case C1, A1, B1 have to come out as Title, 2, 3, and row 4 is missing from the
    // sheet; in the second the columns start at B, so row 4 reads as an empty cell and 3.
    const std::vector<Case> cases{
        {"stated range, cells out of order in a row, a blank row, a gap", "<dimension ref=\"A1:C5\"/>",
         "<row r=\"1\"><c r=\"C1\"><v>3</v></c><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>2</v></c></row>"
         "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"C2\"><v>5</v></c></row>"
         "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>  </t></is></c></row>"
         "<row r=\"5\"><c r=\"B5\"><v>7</v></c></row>"},
        {"range starting past column A", "<dimension ref=\"B2:C4\"/>",
         "<row r=\"2\"><c r=\"B2\"><v>1</v></c><c r=\"C2\"><v>2</v></c></row>"
         "<row r=\"4\"><c r=\"C4\"><v>3</v></c></row>"},
        {"many rows", "<dimension ref=\"A1:B4000\"/>", many_rows},
        {"no stated range", "", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"B2\"><v>2</v></c></row>"},
        {"first row narrower than the stated range", "<dimension ref=\"A1:C3\"/>",
         "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row><row r=\"3\"><c r=\"C3\"><v>3</v></c></row>"},
        {"a later cell outside the stated range, found before any row is handed on", "<dimension ref=\"B1:C3\"/>",
         "<row r=\"1\"><c r=\"B1\"><v>1</v></c><c r=\"C1\"><v>2</v></c></row><row r=\"2\"><c r=\"A2\"><v>3</v></c></row>"},
        {"rows out of order, found before any row is handed on", "<dimension ref=\"A1:A3\"/>",
         "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"3\"><c r=\"A3\"><v>3</v></c></row>"
         "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path =
            write_zip("sheet.xlsx", xlsx_package({{"Data", "worksheet", worksheet(c.rows, c.stated_range)}}, strings));
        // Reading the sheet whole lets the width come from all its cells, so this result does not
        // depend on the stated range and can serve as the yardstick.
        auto whole = read_workbook(path);
        ASSERT_TRUE(whole) << whole.error().sentence;
        auto streamed = rows_through_source(path);
        ASSERT_TRUE(streamed) << streamed.error().sentence;
        EXPECT_EQ(streamed->rows, table_rows(*whole));
        // Equal cells are not enough: the numbers show that blank rows and gaps are skipped alike
        // in both ways of reading.
        EXPECT_EQ(streamed->numbers, row_numbers(*whole));
    }
}

TEST_F(WorkbookFiles, XlsxSheetBreakingItsStatedRangeAfterRowsWereHandedOnIsNotRead) {
    // Rows already handed on cannot be widened or reordered, so the sheet is refused.
    std::string rows;
    // 4,000 rows are enough for handing on to have begun before the offending last row is met. The
    // short sheets of the test above break their range in the same ways but are still read.
    for (int r = 1; r <= 4000; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><c r=\"B" + n + "\"><v>" + n + "</v></c></row>";
    }
    const std::vector<std::pair<std::string, std::string>> cases{
        {"a cell left of the range", "<row r=\"4001\"><c r=\"A4001\"><v>1</v></c></row>"},
        {"a cell right of the range", "<row r=\"4001\"><c r=\"C4001\"><v>1</v></c></row>"},
        {"a row before the last", "<row r=\"7\"><c r=\"B7\"><v>1</v></c></row>"},
    };
    for (const auto& [name, last_row] : cases) {
        SCOPED_TRACE(name);
        // The file is overwritten in each round, which works because it is read to its failure
        // within that round.
        const fs::path path = write_zip(
            "broken.xlsx", xlsx_package({{"Data", "worksheet", worksheet(rows + last_row, "<dimension ref=\"B1:B4000\"/>")}}));
        // Opening may still succeed; the error then comes out of next_row and is passed on by the
        // helper.
        auto streamed = rows_through_source(path);
        ASSERT_FALSE(streamed);
        EXPECT_EQ(streamed.error().sentence, "broken.xlsx: worksheet \u201CData\u201D could not be read.");
    }
}

TEST_F(WorkbookFiles, OdsCellKinds) {
    const std::string table_xml =
        "<table:table table:name=\"Records\">"
        "<table:table-row>"
        "<table:table-cell office:value-type=\"float\" office:value=\"2019\"><text:p>2,019</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"percentage\" office:value=\"0.25\"><text:p>25%</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"currency\" office:value=\"3.5\"><text:p>$3.50</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\"><text:p>two<text:s text:c=\"3\"/>words</text:p>"
        "<text:p>a<text:tab/>b<text:line-break/><text:span>c <text:span>d</text:span></text:span></text:p>"
        "<office:annotation><text:p>a comment</text:p></office:annotation></table:table-cell>"
        "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\"><text:p>TRUE</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"date\" office:date-value=\"2021-01-02\"><text:p>01/02/21</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"time\" office:time-value=\"PT255H10M10S\"><text:p>255:10:10</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"float\" office:value=\"0\" calcext:value-type=\"error\"><text:p>#DIV/0!</text:p></table:table-cell>"
        "<table:table-cell><text:p>  folded \n  text  </text:p></table:table-cell>"
        "</table:table-row>"
        "</table:table>"
        "<table:table table:name=\"Other\"><table:table-row><table:table-cell office:value-type=\"float\" office:value=\"9\"/>"
        "</table:table-row></table:table>";
    auto table = read_workbook(write_zip("kinds.ods", ods_package(table_xml)));
    ASSERT_TRUE(table) << table.error().sentence;
    // The typed value wins over the displayed text: 2019 and not "2,019", 0.25 and not "25%". An
    // error cell is the exception, since its stored value is 0 and only its text says #DIV/0!.
    // Within a string, text:s with a count of 3 gives three spaces, paragraphs are joined by a
    // line break, and the annotation is left out; in the cell without a type white space is
    // folded.
    EXPECT_EQ(table->headers,
              (std::vector<std::string>{"2019", "0.25", "3.5", "two   words\na\tb\nc d", "true", "2021-01-02",
                                        "PT255H10M10S", "#DIV/0!", "folded text"}));
}

TEST_F(WorkbookFiles, OdsRepeatedCellsAndRowsAreRealCellsAndEmptyRepeatsCostNothing) {
    const std::string table_xml =
        "<table:table table:name=\"Records\">"
        "<table:table-row><table:table-cell table:number-columns-repeated=\"2\"/>"
        "<table:table-cell office:value-type=\"string\" table:number-columns-repeated=\"2\"><text:p>x</text:p></table:table-cell>"
        "<table:table-cell table:number-columns-repeated=\"16380\"/></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell table:number-columns-repeated=\"2\"/>"
        "<table:table-cell office:value-type=\"float\" office:value=\"1\"/></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"3\"><table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>"
        "<table:table-row><table:covered-table-cell table:number-columns-repeated=\"3\"/>"
        "<table:table-cell office:value-type=\"float\" office:value=\"2\"/></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"1048000\"><table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>"
        "</table:table>";
    auto table = read_workbook(write_zip("repeats.ods", ods_package(table_xml)));
    ASSERT_TRUE(table) << table.error().sentence;
    // The used range runs from C to D. In the first row two empty cells stand before the two x,
    // and in row 7 three covered cells before the 2, so the 2 falls into D. The value row repeated
    // twice yields two real rows.
    EXPECT_EQ(table_rows(*table), (Rows{{"x", "x"}, {"1", ""}, {"1", ""}, {"", "2"}}));
    // Rows keep the sheet's own numbers across the empty ones dropped.
    EXPECT_EQ(row_numbers(*table), (std::vector<uint64_t>{2, 3, 7}));
}

TEST_F(WorkbookFiles, XlsbCellRecords) {
    // Takes the eight raw bytes of a double, so a little-endian machine is needed here as well.
    auto number = [](double value) { return std::string(reinterpret_cast<const char*>(&value), 8); };
    // Rows and columns are counted from 0. In a packed number the two low bits are flags, 2 for a
    // whole number and 1 for hundredths, and the value sits above them: (325 << 2) | 3 is 1303 and
    // reads as 3.25. The -7 is shifted as an unsigned value so that its sign bits are kept.
    const std::string records =
        record(0, u32(0)) +
        record(2, cell(0) + u32((2019u << 2) | 0x2)) +          // a whole RK number
        record(2, cell(1) + u32((325u << 2) | 0x3)) +           // a whole RK number in hundredths
        record(2, cell(2) + u32(static_cast<uint32_t>(-7) << 2 | 0x2)) +
        record(5, cell(3) + number(0.1)) +
        record(3, cell(4) + std::string(1, '\x2A')) +
        record(4, cell(5) + std::string(1, '\1')) +
        record(6, cell(6) + wide(u"  inline  ")) +
        record(7, cell(7) + u32(1)) +
        record(62, cell(8) + std::string(1, '\1') + wide(u"rich\u00E9") + u32(0)) +
        record(9, cell(9) + number(1e15) + std::string(6, '\0')) +
        record(1, cell(10)) +                                    // blank: outside the used range
        record(0, u32(2)) + record(7, cell(0) + u32(0));
    auto table = read_workbook(write_zip("records.xlsb", xlsb_package(records, {u" shared ", u"\U0001F600"})));
    ASSERT_TRUE(table) << table.error().sentence;
    // The blank record in column 10 does not widen the sheet, so both rows have ten cells. The
    // second comes from row index 2, which is sheet row 3.
    EXPECT_EQ(table_rows(*table),
              (Rows{{"2019", "3.25", "-7", "0.1", "#N/A", "true", "inline", "\U0001F600", "rich\u00E9",
                     "1000000000000000"},
                    {"shared", "", "", "", "", "", "", "", "", ""}}));
}

// --- damaged and hostile files ------------------------------------------------------------------

// Every kind of broken workbook, whether damaged or built to exhaust memory, in one table.
TEST_F(WorkbookFiles, DamagedAndHostileFilesGiveTheirSentence) {
    // Two kinds of failure are told apart: the container or the workbook's list of sheets cannot
    // be used, or one named sheet cannot be read. The second sentence quotes the sheet, so the
    // expected name has to match the builder or the sample.
    const std::string cannot_open = " could not be opened as an Excel workbook.";
    const std::string xls_unreadable = ": worksheet \u201Cdatatypes\u201D could not be read.";
    const std::string reads_as_sample;  // the patched file still reads like its sample
    const std::string data_unreadable = ": worksheet \u201CData\u201D could not be read.";
    const std::string records_unreadable = ": worksheet \u201CRecords\u201D could not be read.";
    const std::string one_row = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    const std::string xlsx = read_bytes(sample_path("calamine__issues.xlsx"));
    const std::string xlsb = read_bytes(sample_path("calamine__issues.xlsb"));
    const std::string xls = read_bytes(sample_path("calamine__issues.xls"));
    // The unpatched sample is read first, as the yardstick for patches that must change nothing.
    const auto xls_table = read_workbook(sample_path("calamine__issues.xls"));
    ASSERT_TRUE(xls_table);
    // The sample's string table record: type 0x00FC and a length of 27. Counted from here, the
    // length is at +2, the two counts at +4 and +8, and the first string's length at +12; the
    // patches below rely on these distances.
    const std::string sst_header("\xFC\x00\x1B\x00", 4);
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string random(64 * 1024, '\0');
    for (char& c : random) c = static_cast<char>(rng());

    Parts no_workbook = one_sheet_xlsx(one_row);
    // The relationships still point to the part that is removed, so the reader follows a link to
    // nothing.
    std::erase_if(no_workbook, [](const auto& part) { return part.first == "xl/workbook.xml"; });
    Parts missing_sheet_part = one_sheet_xlsx(one_row);
    std::erase_if(missing_sheet_part, [](const auto& part) { return part.first == "xl/worksheets/sheet1.xml"; });

    struct Case {
        std::string name;
        fs::path path;
        std::string sentence;  // after the file name
    };
    // The .xls sample patched in one place.
    auto xls_case = [&](const std::string& name, const std::function<std::string(std::string)>& patch,
                        const std::string& sentence) { return Case{name, write_file(name + ".xls", patch(xls)), sentence}; };
    // Several cases sit just past a bound. XFE is the column after the last, XFD. A row repeated
    // 1,000,000 times stays within a sheet's rows, but at 50 cells each it claims 50,000,000
    // cells. In the overlong xlsb record the size bytes FF FF FF 7F mean 268,435,455 bytes, of
    // which eight follow. The short xlsb number has two of its eight bytes.
    const std::vector<Case> cases = {
        {"empty xlsx", write_file("empty.xlsx", ""), cannot_open},
        {"empty ods", write_file("empty.ods", ""), cannot_open},
        {"random xlsx", write_file("random.xlsx", random), cannot_open},
        {"random xlsm", write_file("random.xlsm", random), cannot_open},
        {"random xlsb", write_file("random.xlsb", random), cannot_open},
        {"random xls", write_file("random.xls", random), cannot_open},
        {"random ods", write_file("random.ods", random), cannot_open},
        {"xls naming one long shared string in every cell",
         write_xls("long_strings.xls", xls_one_long_string_everywhere(60000)), ": worksheet \u201CData\u201D could not be read."},
        {"truncated zip", write_file("cut.xlsx", xlsx.substr(0, xlsx.size() / 2)), cannot_open},
        {"truncated xlsb", write_file("cut.xlsb", xlsb.substr(0, xlsb.size() - 100)), cannot_open},
        {"zip without a workbook part", write_zip("bare.xlsx", no_workbook), cannot_open},
        {"ods without content", write_zip("bare.ods", {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}}),
         cannot_open},
        {"no sheets", write_zip("nosheets.xlsx", xlsx_package({})), " contains no worksheets."},
        {"only a chart sheet",
         write_zip("chart.xlsx", xlsx_package({{"Chart", "chartsheet", "<chartsheet xmlns=\"" + kMainNs + "\"/>"}})),
         " contains no worksheets."},
        {"ods without tables", write_zip("notables.ods", ods_package("")), " contains no worksheets."},
        {"empty first sheet", write_zip("blank.xlsx", one_sheet_xlsx("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t> </t></is></c></row>")),
         " is empty."},
        {"sheet part missing", write_zip("nopart.xlsx", missing_sheet_part), data_unreadable},
        {"malformed sheet XML", write_zip("malformed.xlsx", one_sheet_xlsx("<row r=\"1\"><c r=\"A1\"><v>1</c></row>")),
         data_unreadable},
        {"shared string index out of range",
         write_zip("sst.xlsx", one_sheet_xlsx("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>",
                                             shared_strings("<si><t>only</t></si>"))),
         data_unreadable},
        {"cell beyond the last column", write_zip("wide.xlsx", one_sheet_xlsx("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>")),
         data_unreadable},
        {"xlsb shared string index out of range",
         write_zip("sst.xlsb", xlsb_package(record(0, u32(0)) + record(7, cell(0) + u32(3)), {u"only"})),
         records_unreadable},
        {"xlsb cell record cut short", write_zip("short.xlsb", xlsb_package(record(0, u32(0)) + record(5, cell(0) + "\1\2"))),
         records_unreadable},
        {"xlsb record longer than its part",
         write_zip("long.xlsb", {{"xl/workbook.bin", record(156, u32(0) + u32(1) + wide(u"rId1") + wide(u"Records"))},
                                 {"xl/_rels/workbook.bin.rels", xlsb_package("")[1].second},
                                 {"xl/worksheets/sheet1.bin", record(145) + "\x05\xFF\xFF\xFF\x7F" + cell(0)}}),
         records_unreadable},
        {"ods row repeated beyond the last row",
         write_zip("rows.ods", ods_package("<table:table table:name=\"Records\"><table:table-row table:number-rows-repeated=\"4000000000\">"
                                           "<table:table-cell office:value-type=\"float\" office:value=\"1\"/>"
                                           "</table:table-row></table:table>")),
         records_unreadable},
        {"ods repeats claiming tens of millions of cells",
         write_zip("copies.ods", ods_package("<table:table table:name=\"Records\"><table:table-row table:number-rows-repeated=\"1000000\">"
                                             "<table:table-cell office:value-type=\"float\" office:value=\"1\" table:number-columns-repeated=\"50\"/>"
                                             "</table:table-row></table:table>")),
         records_unreadable},
        {"ods run of spaces beyond any cell",
         write_zip("spaces.ods", ods_package("<table:table table:name=\"Records\"><table:table-row><table:table-cell office:value-type=\"string\">"
                                             "<text:p>a<text:s text:c=\"2000000000\"/>b</text:p></table:table-cell>"
                                             "</table:table-row></table:table>")),
         records_unreadable},
        xls_case("empty", [](std::string) { return std::string(); }, cannot_open),
        xls_case("text", [](std::string) { return std::string("Title,Year\nA,2020\n"); }, cannot_open),
        xls_case("random",
         [](std::string) {
             std::mt19937 random(7);
             std::string bytes(8192, '\0');
             for (char& c : bytes) c = static_cast<char>(random());
             return bytes;
         },
         cannot_open),
        xls_case("truncated", [](std::string b) { return b.substr(0, 20000); }, cannot_open),
        xls_case("no_workbook_stream",
         [](std::string b) {
             // The stream itself stays intact; only its name changes, so the reader has nothing to
             // find under "Workbook".
             b[workbook_directory_entry(b)] = 'X';
             return b;
         },
         cannot_open),
        xls_case("encrypted",  // the WRITEACCESS record turned into FILEPASS
         [](std::string b) {
             // The pattern is the record's type and its length of 112. Only the type is replaced,
             // so the records behind it still line up.
             put_u16(b, find_once(b, std::string("\x5C\x00\x70\x00", 4)), 0x002F);
             return b;
         },
         cannot_open),
        xls_case("no_worksheets",  // every sheet marked as a chart
         [](std::string b) {
             // All five sheets have to be changed: one left as a worksheet would be picked as the
             // first.
             for (const char* name : {"datatypes", "Sheet1", "issue2", "issue5", "issue6"}) b[sheet_type_byte(b, name)] = 2;
             return b;
         },
         " contains no worksheets."),
        xls_case("sheet_offset_outside_stream",
         [](std::string b) {
             // Five bytes back from the sheet type is the sheet's stream offset; the value written
             // lies far beyond the end of the file.
             put_u32(b, sheet_type_byte(b, "datatypes") - 5, 0xFFFFFF00);
             return b;
         },
         xls_unreadable),
        xls_case("sheet_offset_not_at_a_sheet",
         [](std::string b) {
             // This offset lies inside the stream but not at the opening record of a sheet, so a
             // check of the bounds alone would let it pass.
             put_u32(b, sheet_type_byte(b, "datatypes") - 5, 0x0100);
             return b;
         },
         xls_unreadable),
        xls_case("record_past_stream_end",  // the shared string table's length
         [&](std::string b) {
             // The claimed 65,535 bytes run past the end of the stream.
             put_u16(b, find_once(b, sst_header) + 2, 0xFFFF);
             return b;
         },
         xls_unreadable),
        xls_case("shared_string_running_past_its_record",  // the first string's length
         [&](std::string b) {
             // 32,767 characters are claimed in a record of 27 bytes, so the string would run on
             // into the records behind it.
             put_u16(b, find_once(b, sst_header) + 12, 0x7FFF);
             return b;
         },
         xls_unreadable),
        xls_case("shared_string_index_out_of_range",  // the cell "test" at A5
         [](std::string b) {
             // The pattern is a string cell of ten bytes in row 4 and column 0, counted from 0,
             // which is A5. Four bytes of header, row, column and format come before the index,
             // hence + 10.
             put_u32(b, find_once(b, std::string("\xFD\x00\x0A\x00\x04\x00\x00\x00", 8)) + 10, 0xFFFFFFFF);
             return b;
         },
         xls_unreadable),
        xls_case("shared_string_count_claims_2^31",
         [&](std::string b) {
             // Only the counts are false; the strings are all there. The reader has to go by what
             // it finds and must not reserve space for 2^31 entries.
             const size_t sst = find_once(b, sst_header);
             put_u32(b, sst + 4, 0x80000000);
             put_u32(b, sst + 8, 0x80000000);
             return b;
         },
         reads_as_sample),
        xls_case("dimensions_claim_the_whole_sheet",
         [](std::string b) {
             const auto found = find_all(b, std::string("\x00\x02\x0E\x00", 4));
             // One such record for each of the five sheets; another count would mean that the
             // pattern also hit other bytes.
             EXPECT_EQ(found.size(), 5u);
             for (size_t pos : found) {
                 // Raises the row bound at + 8 and the column bound at + 14 to the full size of a
                 // legacy sheet, 65,536 by 256. The result must still have the size given by the
                 // cells present.
                 put_u32(b, pos + 8, 65536);
                 put_u16(b, pos + 14, 256);
             }
             return b;
         },
         reads_as_sample),
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = read_workbook(c.path);
        if (c.sentence.empty()) {
            ASSERT_TRUE(table) << table.error().sentence;
            // The header and the number of rows are compared, which is enough to notice a table
            // widened or lengthened by a false claim.
            EXPECT_EQ(table->headers, xls_table->headers);
            EXPECT_EQ(table->rows.size(), xls_table->rows.size());
            continue;
        }
        ASSERT_FALSE(table);
        // Sentences start with the file's name without its directory, so no temporary path may
        // show up in them.
        EXPECT_EQ(table.error().sentence, c.path.filename().string() + c.sentence);
    }
}

// A few kilobytes of zip can unpack to gigabytes: a cell's text, a tag and a
// part are each refused once over their limit, while they stream in.
TEST_F(WorkbookFiles, TextTagsAndPartsBeyondTheirLimitsAreRefusedWhileStreaming) {
    // The two texts differ by one byte, which fixes the limit as the largest size still allowed.
    const std::string too_long(kMaxCellTextBytes + 1, 'a');
    const std::string longest(kMaxCellTextBytes, 'a');
    const std::string too_large =
        " is too large to read (more than 2 GB unpacked, or more than 4 MB of text in one cell).";
    // The text goes into the XML as it is, so the callers use letters that need no escaping.
    const auto inline_cell = [](const std::string& text) {
        return "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + text + "</t></is></c></row>";
    };
    const auto ods_cell = [](const std::string& inside, const std::string& attributes = "") {
        return "<table:table table:name=\"Records\"><table:table-row><table:table-cell office:value-type=\"string\"" +
               attributes + ">" + inside + "</table:table-cell></table:table-row></table:table>";
    };
    std::string spaces;  // runs of spaces, each as long as a run may be
    // Each round adds a run within the length allowed for one, and the loop ends only when the
    // runs together exceed the cell limit. The sum is thus the sole reason for refusing the cell.
    for (size_t k = 0; k * 32'767 <= kMaxCellTextBytes; ++k) spaces += "x<text:s text:c=\"32767\"/>";
    Parts padded_relationships = one_sheet_xlsx(inline_cell("x"));
    for (auto& [name, content] : padded_relationships) {
        // 16 is the length of "</Relationships>", so the spaces land before the closing tag. White
        // space there keeps the XML well formed, which leaves the size as the only thing wrong
        // with the part.
        if (name == "xl/_rels/workbook.xml.rels") content.insert(content.size() - 16, std::string(kMaxListPartBytes, ' '));
    }

    struct Case {
        std::string name;
        fs::path path;
        std::string sentence;  // after the file name; empty when the file reads
    };
    // All files are written while this table is built and read afterwards, so their names have to
    // differ.
    const std::vector<Case> cases = {
        {"xlsx inline text one byte over", write_zip("inline.xlsx", one_sheet_xlsx(inline_cell(too_long))),
         ": worksheet \u201CData\u201D" + too_large},
        {"xlsx inline text at the limit", write_zip("longest.xlsx", one_sheet_xlsx(inline_cell(longest))), ""},
        {"xlsx shared string one byte over",
         write_zip("shared.xlsx", one_sheet_xlsx("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
                                                 shared_strings("<si><t>" + too_long + "</t></si>"))),
         ": worksheet \u201CData\u201D" + too_large},
        {"xlsx relationships unpacking beyond a listing part",
         write_zip("relationships.xlsx", padded_relationships), " could not be opened as an Excel workbook."},
        {"ods paragraph text one byte over", write_zip("text.ods", ods_package(ods_cell("<text:p>" + too_long + "</text:p>"))),
         ": worksheet \u201CRecords\u201D" + too_large},
        {"ods runs of spaces adding up beyond a cell",
         write_zip("spaces.ods", ods_package(ods_cell("<text:p>" + spaces + "</text:p>"))),
         ": worksheet \u201CRecords\u201D" + too_large},
        {"ods string value one byte over",
         write_zip("value.ods", ods_package(ods_cell("", " office:string-value=\"" + too_long + "\""))),
         ": worksheet \u201CRecords\u201D" + too_large},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = read_workbook(c.path);
        if (c.sentence.empty()) {
            ASSERT_TRUE(table) << table.error().sentence;
            // The longest text allowed has to come back complete, not cut.
            EXPECT_EQ(table->headers, std::vector<std::string>{longest});
            continue;
        }
        ASSERT_FALSE(table);
        EXPECT_EQ(table.error().sentence, c.path.filename().string() + c.sentence);
    }
}

TEST_F(WorkbookFiles, SizeClaimsInsideTheFileAreIgnored) {
    // The used range comes from the cells present, never from the dimension the sheet claims.
    const Parts claimed = xlsx_package(
        {{"Data", "worksheet",
          worksheet("<row r=\"2\"><c r=\"B2\"><v>1</v></c></row>", "<dimension ref=\"A1:XFD1048576\"/>")}},
        "<sst xmlns=\"" + kMainNs + "\" count=\"4000000000\" uniqueCount=\"4000000000\"><si><t>a</t></si></sst>");
    auto table = read_workbook(write_zip("claims.xlsx", claimed));
    ASSERT_TRUE(table) << table.error().sentence;
    // One cell at B2 gives a table of a header and no rows, starting neither at A1 nor at the
    // claimed size. The string table claims 4,000,000,000 entries and holds one.
    EXPECT_EQ(table_rows(*table), (Rows{{"1"}}));

    // Real cells far apart on many rows would make every row as wide as the sheet.
    std::string rows;
    // Two cells per row, in A and in XFD, make every row 16,384 cells wide: 3,100 rows would come
    // to 50,790,400 cells, although only 6,200 are present.
    for (int r = 1; r <= 3100; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>1</v></c><c r=\"XFD" + n + "\"><v>2</v></c></row>";
    }
    auto wide = read_workbook(write_zip("sparse.xlsx", one_sheet_xlsx(rows)));
    // Here the cells are real and the claim is not at fault, so the sheet is refused for the size
    // its own cells lead to.
    ASSERT_FALSE(wide);
    EXPECT_EQ(wide.error().sentence, "sparse.xlsx: worksheet \u201CData\u201D could not be read.");
}

}  // namespace
