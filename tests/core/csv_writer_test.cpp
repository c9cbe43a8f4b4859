/*
 * Checks the exact bytes written for single CSV fields and for whole records, both of which are
 * appended to a string the caller owns.
 */
#include <gtest/gtest.h>

#include "core/csv_writer.h"

TEST(CsvWriter, QuotesOnlyWhatMustBeQuoted) {
    struct Case {
        std::string_view field;
        std::string_view written;
    };
    const Case cases[] = {
        {"plain text", "plain text"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},
        {"tab\tstays", "tab\tstays"},
        {" spaces kept ", " spaces kept "},
    };
    for (const Case& c : cases) {
        std::string out;
        append_csv_field(out, c.field);
        EXPECT_EQ(out, c.written) << c.field;
    }
}

TEST(CsvWriter, RecordsEndWithOneLineFeed) {
    std::string out;
    append_csv_record(out, {"id", "title"});
    append_csv_record(out, {"1", "A, B"});
    // Two empty fields still need their separator, giving a comma and a line feed.
    append_csv_record(out, {"", ""});
    EXPECT_EQ(out, "id,title\n1,\"A, B\"\n,\n");
}
