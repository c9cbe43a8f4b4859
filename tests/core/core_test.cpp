/*
 * Checks the small helpers for text, time, ids and digests by comparing their results with fixed
 * expected values. The cases are picked at the edges: letters whose lower case depends on context
 * or grows in length, broken UTF-8, fractions of a second, and a digest read before its input is
 * complete.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "core/clock.h"
#include "core/digest.h"
#include "core/ids.h"
#include "core/text.h"

TEST(Text, UnicodeLowerUsesFullCaseMapping) {
    EXPECT_EQ(unicode_lower("THE ACCOUNTING REVIEW"), "the accounting review");
    // One character becomes two: a plain i followed by a combining dot.
    EXPECT_EQ(unicode_lower("\u0130stanbul"), "i\u0307stanbul");          // dotted capital I
    // The same capital sigma would become a different small letter in the middle of a word.
    EXPECT_EQ(unicode_lower("\u039F\u0394\u039F\u03A3"), "\u03BF\u03B4\u03BF\u03C2");  // final sigma
    EXPECT_EQ(unicode_lower("\u00C9CONOMIE"), "\u00E9conomie");
}

TEST(Text, AlphanumericCoversLetterAndOtherNumbers) {
    EXPECT_TRUE(is_unicode_alphanumeric(U'a'));
    EXPECT_TRUE(is_unicode_alphanumeric(U'\u00E9'));
    EXPECT_TRUE(is_unicode_alphanumeric(U'\u2166'));  // Roman numeral seven, Nl
    EXPECT_TRUE(is_unicode_alphanumeric(U'\u00BD'));  // one half, No
    EXPECT_TRUE(is_unicode_alphanumeric(U'\u0663'));  // Arabic-Indic three, Nd
    EXPECT_FALSE(is_unicode_alphanumeric(U'&'));
    EXPECT_FALSE(is_unicode_alphanumeric(U' '));
}

TEST(Text, Utf8CheckAndRepair) {
    EXPECT_TRUE(is_valid_utf8("plain ascii and \u00E9\u65E5"));
    // 0xC3 announces a two-byte character, but the text ends there.
    EXPECT_FALSE(is_valid_utf8("bad \xC3"));
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // a surrogate
    // The literal is split because a b straight after \xFF would be read as another hex digit.
    EXPECT_EQ(utf8_lossy("a\xFF" "b"), "a\uFFFD" "b");
    // Two bytes of an unfinished three-byte character give one replacement mark, not two.
    EXPECT_EQ(utf8_lossy("a\xE2\x82"), "a\uFFFD");
}

TEST(Text, TrimRemovesUnicodeWhiteSpace) {
    EXPECT_EQ(trim("\u00A0 \t value \u3000\n"), "value");
    EXPECT_EQ(trim("   "), "");
    EXPECT_TRUE(ascii_iequals("Source Title", "source title"));
    // Only ASCII letters are matched across case, so the accented pair differs.
    EXPECT_FALSE(ascii_iequals("Sourc\u00E9 Title", "SOURC\u00C9 TITLE"));
}

TEST(Clock, WritesOnlyTheFractionThatIsPresent) {
    using namespace std::chrono;
    sys_time<nanoseconds> base = sys_days{2026y / 3 / 1} + 9h + 30min;
    struct Case { nanoseconds extra; const char* text; };
    for (auto [extra, text] : {Case{0ns, "2026-03-01T09:30:00+00:00"},
                               Case{123ms, "2026-03-01T09:30:00.123+00:00"},
                               Case{123456us, "2026-03-01T09:30:00.123456+00:00"},
                               Case{123456789ns, "2026-03-01T09:30:00.123456789+00:00"},
                               Case{100ms, "2026-03-01T09:30:00.100+00:00"}}) {
        // The fraction has 0, 3, 6 or 9 digits, so 100ms is written .100 and not .1.
        EXPECT_EQ(format_rfc3339(time_point_cast<system_clock::duration>(base + extra)), text);
    }
}

TEST(Ids, UuidV4AndDigest) {
    std::string id = new_uuid_v4();
    // The fixed 4 is the UUID version, and the digit from 8, 9, a or b carries the variant.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    EXPECT_NE(id, new_uuid_v4());
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    Sha256 pieces;
    pieces.update("a");
    pieces.update("bc");
    EXPECT_EQ(pieces.hex(), sha256_hex("abc"));
    // Asking again gives the same digest, and bytes fed after it still count.
    EXPECT_EQ(pieces.hex(), sha256_hex("abc"));
    pieces.update("d");
    EXPECT_EQ(pieces.hex(), sha256_hex("abcd"));
}
