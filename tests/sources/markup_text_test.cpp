#include <gtest/gtest.h>

#include "sources/character_references.h"
#include "sources/tex_text.h"

TEST(TexText, DecodesWhatExportsWrite) {
    struct Case { const char* raw; const char* text; };
    for (auto [raw, text] : {
             // Grouping braces go without leaving a space; white space folds and is trimmed.
             Case{"{The {DNA} Story}", "The DNA Story"}, Case{"A {b}", "A b"}, Case{"Cross-{D}omain", "Cross-Domain"},
             Case{"Right-{Wing},", "Right-Wing,"}, Case{"  two\n\t lines  ", "two lines"},
             // Accents bare, braced, inside a group, after a lettered command's space, on dotless i and j.
             Case{"Avalia{\\c{c}}{\\~a}o", "Avalia\u00E7\u00E3o"}, Case{"Caf\\'e", "Caf\u00E9"}, Case{"\\'{e}", "\u00E9"},
             Case{"{\\\"o}", "\u00F6"}, Case{"\\c c", "\u00E7"}, Case{"\\v{s}", "\u0161"}, Case{"\\H{o}", "\u0151"},
             Case{"\\k{a}", "\u0105"}, Case{"\\r{a}", "\u00E5"}, Case{"\\u{g}", "\u011F"}, Case{"\\={a}", "\u0101"},
             Case{"\\.{z}", "\u017C"}, Case{"\\d{s}", "\u1E63"}, Case{"\\b{b}", "\u1E07"}, Case{"\\^o", "\u00F4"},
             Case{"\\`a", "\u00E0"}, Case{"\\'{\\i}", "\u00ED"}, Case{"\\^\\j", "\u0135"},
             // Escaped specials and named letters; the space after a command word only ends it.
             Case{"RENEWABLE \\& SUSTAINABLE", "RENEWABLE & SUSTAINABLE"}, Case{"50\\% \\$ \\# \\_ \\{x\\}", "50% $ # _ {x}"},
             Case{"Stra\\ss e", "Stra\u00DFe"}, Case{"{\\o}ster {\\AE}r{\\oe} \\aa{}s \\L{}\\l", "\u00F8ster \u00C6r\u0153 \u00E5s \u0141\u0142"},
             // Punctuation.
             Case{"pp. 1--10", "pp. 1\u201310"}, Case{"yes---no", "yes\u2014no"}, Case{"``quoted''", "\u201Cquoted\u201D"},
             Case{"a~b", "a\u00A0b"}, Case{"it's a-b `x'", "it's a-b `x'"},
             // Other commands stay as written, with their group.
             Case{"see \\emph{this}", "see \\emph{this}"}, Case{"\\url{a_b}", "\\url{a_b}"}, Case{"x\\", "x\\"},
             Case{"\\'", "\\'"}, Case{"\\c{}", "\\c"}}) {
        EXPECT_EQ(bibtex_value_text(raw), text) << raw;
    }
}

TEST(CharacterReferences, DecodesTheFiveNamesAndNumbers) {
    struct Case { const char* raw; const char* text; };
    for (auto [raw, text] : {Case{"Memory &amp; Cognition", "Memory & Cognition"}, Case{"&lt;i&gt;&quot;&apos;", "<i>\"'"},
                             Case{"&#233;t&#xE9;&#X1F600;", "\u00E9t\u00E9\U0001F600"}, Case{"&amp;amp;", "&amp;"},
                             Case{"AT&T", "AT&T"}, Case{"&nbsp; &copy;", "&nbsp; &copy;"}, Case{"&#0; &#xD800; &#x110000;", "&#0; &#xD800; &#x110000;"},
                             Case{"&#; &#x; &#12a;", "&#; &#x; &#12a;"}, Case{"trailing &", "trailing &"}, Case{"", ""}}) {
        std::string value = raw;
        decode_character_references(value);
        EXPECT_EQ(value, text) << raw;
    }
}
