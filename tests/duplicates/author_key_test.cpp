/*
 * Tables of raw author text are run through splitting, key building and comparison, each checked
 * against a literal result. The steps are tested apart: a field becomes names, one name becomes a
 * key, and the first authors of two fields are compared. The loops use non-fatal checks that print
 * the input, so a failing row is named and the rows after it still run.
 */
#include <gtest/gtest.h>

#include "duplicates/author_key.h"

TEST(AuthorKey, SplitAuthors) {
    // The expected names are views of string literals, which outlive the table. Braces shield an
    // "and": "{Barnes and Noble}" stays one name.
    struct Case { std::string text; std::vector<std::string_view> names; };
    const std::vector<Case> cases = {
        {"Smith, J.; ; Doe, A.;[No author name available]; ", {"Smith, J.", "Doe, A."}},
        {"[No author name available]", {}},
        {"  ", {}},
        {"Smith, John and Doe, Jane", {"Smith, John", "Doe, Jane"}},
        {"Smith, John\nand {Barnes and Noble} and  Anderson, Sandy", {"Smith, John", "{Barnes and Noble}", "Anderson, Sandy"}},
        {"Sandy Anderson", {"Sandy Anderson"}},
        {"Doe, J.; Research and Development Unit", {"Doe, J.", "Research and Development Unit"}},  // ";" wins
        {"and Smith and", {"and Smith and"}},  // "and" only between names
        {"Osei-Kyei R., Tam V., Komac U., Ampratwum G.", {"Osei-Kyei R.", "Tam V.", "Komac U.", "Ampratwum G."}},
        {"Cai H., Lam N.S.N., Qiang Y.", {"Cai H.", "Lam N.S.N.", "Qiang Y."}},
        {"Sharifi A.", {"Sharifi A."}},
        {"Smith, J.", {"Smith, J."}},  // one inverted name, not a list
        {"Smith J., World Health Organization", {"Smith J., World Health Organization"}},  // not all initialled
    };
    for (const auto& c : cases) EXPECT_EQ(split_authors(c.text), c.names) << c.text;
}

TEST(AuthorKey, OnePersonUnderEveryUsualForm) {
    // A key is the surname in plain lower-case letters, its spaces and hyphens dropped, then the
    // initials: "Osei-Kyei R." gives "oseikyei r". With no given name there is no trailing space,
    // and blank text gives an empty key.
    struct Case { const char* name; const char* key; };
    const Case cases[] = {
        {"Tingley M.W.", "tingley mw"},        {"Tingley, Morgan W.", "tingley mw"},
        {"TINGLEY MW", "tingley mw"},          {"Morgan W. Tingley", "tingley mw"},
        {"M.W. Tingley", "tingley mw"},        {"Tingley M W", "tingley mw"},
        {"HUTTO R.L.", "hutto rl"},            {"Hutto, Richard L.", "hutto rl"},
        {"Rumble, Mark A.", "rumble ma"},      {"Rumble M.A.", "rumble ma"},
        {"Le Quintrec, M.", "lequintrec m"},   {"J. van der Berg", "vanderberg j"},
        {"Osei-Kyei R.", "oseikyei r"},        {"Lam N.S.N.", "lam nsn"},
        {"Jean-Paul Sartre", "sartre jp"},     {"Sartre, J.-P.", "sartre jp"},
        {"M\u00FCller, J\u00FCrgen", "muller j"}, {"MULLER J.", "muller j"},
        {"\u00C9mile Durkheim", "durkheim e"}, {"\u0141ukasz Nowak", "nowak l"},
        {"Zuber J, Loirat C", "zuber j"},     // a list in "Surname Initials" form: its first name
        {"Smith, John, Jr.", "smith j"},       {"Aristotle", "aristotle"},
        {"SMITH, JA", "smith ja"},             {"M\u00F8ller-Hansen K.", "mollerhansen k"},
        {"  ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(author_key(c.name), c.key) << c.name;
}

TEST(AuthorKey, SamePersonWhenInitialsAgreeAsFarAsBothGo) {
    // Surnames must be equal, and initials are compared up to the shorter set: "m" agrees with
    // "mw", "ma" does not, and no initials agree with any.
    struct Case { const char* a; const char* b; bool same; };
    const Case cases[] = {
        {"Tingley M.W.", "Tingley, Morgan W.", true}, {"Tingley M.", "Tingley, Morgan W.", true},
        {"Tingley", "Tingley M.W.", true},            {"Tingley M.A.", "Tingley M.W.", false},
        {"Tingley M.W.", "Tangley M.W.", false},      {"Zuber, J and Le Quintrec, M", "Zuber J, Loirat C", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(same_person(first_author(c.a), first_author(c.b)), c.same) << c.a << " / " << c.b;
    }
}
