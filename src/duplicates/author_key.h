#pragma once
// One name per person: how an author named in a record is told apart from
// others. Two name forms are one person when their surnames and initials agree
// once case and diacritics are set aside: "Tingley M.W.", "Tingley, Morgan W."
// and "TINGLEY MW" are one author. The Summary, its tables, the possible-duplicates
// queue and every author count read names through this one module.
#include <string>
#include <string_view>
#include <vector>

/// The names of an authors text, as views into it: split at every ";", or,
/// when there is none, at the word "and" between names outside braces (how
/// BibTeX lists authors), or, for one name left that is a list of names each
/// ending in an initial ("Osei-Kyei R., Tam V.", as Scopus CSVs list them), at
/// its commas; each piece trimmed; empty pieces and
/// "[No author name available]" dropped. Case and characters are kept.
std::vector<std::string_view> split_authors(std::string_view authors);

/// A name's surname and initials, each folded: lower case, diacritics removed,
/// letters and digits only ("Le Quintrec" gives "lequintrec", "Jean-Paul W."
/// gives "jpw"). Reads "Surname, Given", "Surname Initials" and "Given Surname".
struct AuthorName {
    std::string surname;
    std::string initials;
};
AuthorName author_name(std::string_view name);

/// The key of one person: surname, a space, initials ("tingley mw"); the
/// surname alone for a name without initials; empty when it has no surname.
std::string author_key(std::string_view name);

/// The author name of the first author of an authors text.
AuthorName first_author(std::string_view authors);

/// Whether two names may be one person: the same surname, and initials of which
/// one begins the other ("m" and "mw" agree, "mw" and "ma" do not). Names
/// without initials agree with any initials of the same surname.
bool same_person(const AuthorName& a, const AuthorName& b);

/// The form of a name shown for a person seen under several forms: the fuller
/// of the two (more characters), the one seen first on a tie.
bool fuller_name(std::string_view candidate, std::string_view shown);
