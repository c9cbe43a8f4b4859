/*
 * Finds the country an address ends with by looking up its last words in a table of names. The
 * table and the folded index made from it are built on first use and only read afterwards. A text
 * with several affiliations loses its bracketed author names, is split at semicolons, and each
 * piece is cut into folded words whose longest matching ending decides the country. Table names
 * and addresses go through the same folding, so case and accents play no part in a match. The
 * results are views of the table's string literals, so they outlive the searched text.
 */
#include "maps/countries.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "core/text.h"
#include "maps/folded_text.h"

namespace {

struct CountryNames {
    // The spelling that lookups return, whichever of the names was matched.
    std::string_view country;
    // Further spellings that lead to the same country. The main name need not be repeated here,
    // because the index adds it by itself.
    std::vector<std::string_view> other_names;
};

// Names as the United Nations lists them in English, shortened where common
// usage is shorter, with the spellings bibliographic databases use.
const std::vector<CountryNames>& country_table() {
    // The index and the returned countries hold views of these literals, so a name added here must
    // also be text that lives as long as the program.
    static const std::vector<CountryNames> table = {
        {"Afghanistan", {}}, {"Albania", {}}, {"Algeria", {}}, {"Andorra", {}}, {"Angola", {}},
        {"Antigua and Barbuda", {"Antigua & Barbu"}}, {"Argentina", {}}, {"Armenia", {}}, {"Australia", {}},
        {"Austria", {}}, {"Azerbaijan", {}}, {"Bahamas", {}}, {"Bahrain", {}}, {"Bangladesh", {}},
        {"Barbados", {}}, {"Belarus", {}}, {"Belgium", {}}, {"Belize", {}}, {"Benin", {}}, {"Bhutan", {}},
        {"Bolivia", {}}, {"Bosnia and Herzegovina", {"Bosnia & Herceg", "Bosnia & Herzegovina", "Bosnia"}},
        {"Botswana", {}}, {"Brazil", {"Brasil"}}, {"Brunei", {"Brunei Darussalam"}}, {"Bulgaria", {}},
        {"Burkina Faso", {}}, {"Burundi", {}}, {"Cambodia", {}}, {"Cameroon", {}}, {"Canada", {}},
        {"Cape Verde", {"Cabo Verde"}}, {"Central African Republic", {"Cent Afr Republ"}}, {"Chad", {}},
        {"Chile", {}}, {"China", {"Peoples R China", "People's Republic of China", "PR China", "P.R. China"}},
        {"Colombia", {}}, {"Comoros", {}}, {"Congo", {"Rep Congo", "Republic of the Congo"}},
        {"Democratic Republic of the Congo", {"Dem Rep Congo", "DR Congo"}}, {"Costa Rica", {}},
        {"Côte d'Ivoire", {"Cote Ivoire", "Ivory Coast", "Cote d'Ivoire"}}, {"Croatia", {}}, {"Cuba", {}},
        {"Cyprus", {}}, {"Czech Republic", {"Czechia"}}, {"Denmark", {}}, {"Djibouti", {}}, {"Dominica", {}},
        {"Dominican Republic", {"Dominican Rep"}}, {"Ecuador", {}}, {"Egypt", {}}, {"El Salvador", {}},
        {"Equatorial Guinea", {"Equat Guinea"}}, {"Eritrea", {}}, {"Estonia", {}}, {"Eswatini", {"Swaziland"}},
        {"Ethiopia", {}}, {"Fiji", {}}, {"Finland", {}}, {"France", {}}, {"Gabon", {}}, {"Gambia", {}},
        {"Georgia", {"Rep Georgia"}}, {"Germany", {"Deutschland"}}, {"Ghana", {}}, {"Greece", {}},
        {"Grenada", {}}, {"Guatemala", {}}, {"Guinea", {}}, {"Guinea-Bissau", {"Guinea Bissau"}},
        {"Guyana", {}}, {"Haiti", {}}, {"Honduras", {}}, {"Hong Kong", {}}, {"Hungary", {}}, {"Iceland", {}},
        {"India", {}}, {"Indonesia", {}}, {"Iran", {"Islamic Republic of Iran"}}, {"Iraq", {}},
        {"Ireland", {"Irish Republic"}}, {"Israel", {}}, {"Italy", {"Italia"}}, {"Jamaica", {}}, {"Japan", {}},
        {"Jordan", {}}, {"Kazakhstan", {}}, {"Kenya", {}}, {"Kiribati", {}}, {"Kosovo", {}}, {"Kuwait", {}},
        {"Kyrgyzstan", {}}, {"Laos", {"Lao People's Democratic Republic", "Lao PDR"}}, {"Latvia", {}},
        {"Lebanon", {}}, {"Lesotho", {}}, {"Liberia", {}}, {"Libya", {}}, {"Liechtenstein", {}},
        {"Lithuania", {}}, {"Luxembourg", {}}, {"Macao", {"Macau"}}, {"Madagascar", {}}, {"Malawi", {}},
        {"Malaysia", {}}, {"Maldives", {}}, {"Mali", {}}, {"Malta", {}}, {"Marshall Islands", {"Marshall Isl"}},
        {"Mauritania", {}}, {"Mauritius", {}}, {"Mexico", {}}, {"Micronesia", {}}, {"Moldova", {}},
        {"Monaco", {}}, {"Mongolia", {}}, {"Montenegro", {}}, {"Morocco", {}}, {"Mozambique", {}},
        {"Myanmar", {"Burma"}}, {"Namibia", {}}, {"Nauru", {}}, {"Nepal", {}}, {"Netherlands", {"The Netherlands", "Holland"}},
        {"New Zealand", {}}, {"Nicaragua", {}}, {"Niger", {}}, {"Nigeria", {}},
        {"North Korea", {"North Korea", "Dem People's Republic of Korea", "DPR Korea"}},
        {"North Macedonia", {"Macedonia", "Republic of North Macedonia"}}, {"Norway", {}}, {"Oman", {}},
        {"Pakistan", {}}, {"Palau", {}}, {"Palestine", {"State of Palestine"}}, {"Panama", {}},
        {"Papua New Guinea", {"Papua N Guinea"}}, {"Paraguay", {}}, {"Peru", {}}, {"Philippines", {}},
        {"Poland", {}}, {"Portugal", {}}, {"Puerto Rico", {}}, {"Qatar", {}}, {"Romania", {}},
        {"Russia", {"Russian Federation", "USSR"}}, {"Rwanda", {}}, {"Saint Kitts and Nevis", {"St Kitts & Nevi"}},
        {"Saint Lucia", {"St Lucia"}}, {"Saint Vincent and the Grenadines", {"St Vincent"}}, {"Samoa", {}},
        {"San Marino", {}}, {"Sao Tome and Principe", {"Sao Tome & Prin"}}, {"Saudi Arabia", {}},
        {"Senegal", {}}, {"Serbia", {}}, {"Seychelles", {}}, {"Sierra Leone", {}}, {"Singapore", {}},
        {"Slovakia", {"Slovak Republic"}}, {"Slovenia", {}}, {"Solomon Islands", {}}, {"Somalia", {}},
        {"South Africa", {}}, {"South Korea", {"Korea", "Republic of Korea", "Korea, Republic of", "S Korea"}},
        {"South Sudan", {}}, {"Spain", {"España"}}, {"Sri Lanka", {}}, {"Sudan", {}}, {"Suriname", {}},
        {"Sweden", {}}, {"Switzerland", {}}, {"Syria", {"Syrian Arab Republic"}}, {"Taiwan", {}},
        {"Tajikistan", {}}, {"Tanzania", {"United Republic of Tanzania"}}, {"Thailand", {}},
        {"Timor-Leste", {"East Timor"}}, {"Togo", {}}, {"Tonga", {}}, {"Trinidad and Tobago", {"Trinid & Tobago"}},
        {"Tunisia", {}}, {"Turkey", {"Türkiye", "Turkiye"}}, {"Turkmenistan", {}}, {"Tuvalu", {}},
        {"Uganda", {}}, {"Ukraine", {}}, {"United Arab Emirates", {"U Arab Emirates", "UAE"}},
        {"United Kingdom", {"UK", "England", "Scotland", "Wales", "North Ireland", "Northern Ireland", "Great Britain"}},
        {"United States", {"USA", "United States of America", "U.S.A.", "US"}}, {"Uruguay", {}},
        {"Uzbekistan", {}}, {"Vanuatu", {}}, {"Vatican City", {"Vatican"}}, {"Venezuela", {}},
        {"Vietnam", {"Viet Nam"}}, {"Yemen", {}}, {"Zambia", {}}, {"Zimbabwe", {}},
    };
    return table;
}

// Caps how many trailing words a lookup joins: a table name with more words than this would never
// be found, so raise it along with any longer entry.
constexpr size_t kLongestName = 6;  // words in the longest name of the table

// Every name of the table, folded, to the country it names.
const std::unordered_map<std::string, std::string_view>& names_to_countries() {
    // The lambda runs once, on the first call, and C++ makes that initialisation safe when several
    // threads arrive together.
    static const auto index = [] {
        std::unordered_map<std::string, std::string_view> names;
        for (const CountryNames& entry : country_table()) {
            // emplace keeps an entry that is already there, so when two names fold to the same key
            // the earlier one wins. "Côte d'Ivoire" and its other spelling "Cote d'Ivoire" both
            // become "cote d'ivoire", and the second changes nothing.
            names.emplace(folded_text(entry.country), entry.country);
            for (std::string_view other : entry.other_names) names.emplace(folded_text(other), entry.country);
        }
        return names;
    }();
    return index;
}

// The affiliation's words, folded, without punctuation and postal codes.
std::vector<std::string> address_words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    // Closes the word gathered so far. Separators in a row, as in ", ", close an empty word, which
    // is dropped. In "MA 02115 USA." the digits drop "02115" and leave "ma" and "usa"; a postal
    // code written after the country is dropped too, so the country still comes last.
    auto finish = [&] {
        // Postal codes and e-mail addresses name no country.
        const bool skipped = std::any_of(word.begin(), word.end(), [](char c) { return (c >= '0' && c <= '9') || c == '@'; });
        if (!word.empty() && !skipped) words.push_back(folded_text(word));
        word.clear();
    };
    // An e-mail address is dropped whole, before its dots could split it into
    // words such as "org".
    std::string without_mail;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find_first_of(" \t", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view token = text.substr(start, end - start);
        // The space put back after each kept token stops its neighbours from running together.
        if (token.find('@') == std::string_view::npos) without_mail.append(token).push_back(' ');
        start = end + 1;
    }
    for (char c : without_mail) {
        // Hyphens and apostrophes do not split a word, so "Guinea-Bissau" and "Cote d'Ivoire" keep
        // the form they have as index keys.
        if (c == ' ' || c == ',' || c == '.' || c == '\t' || c == '(' || c == ')' || c == ':') {
            finish();
        } else {
            word += c;
        }
    }
    finish();
    // PubMed ends an address with "Electronic address: name@host".
    if (words.size() >= 2 && words.back() == "address" && words[words.size() - 2] == "electronic") words.resize(words.size() - 2);
    return words;
}

// Removes "[Smith, J; Doe, K]" groups, which name the authors of an address.
std::string without_bracketed_names(std::string_view text) {
    std::string out;
    // A depth instead of a flag, so that nested brackets are dropped up to the outermost closing
    // one. A bracket that is never closed drops the rest of the text, while a stray "]" at depth 0
    // is kept as text.
    int depth = 0;
    for (char c : text) {
        if (c == '[') ++depth;
        else if (c == ']' && depth > 0) --depth;
        else if (depth == 0) out += c;
    }
    return out;
}

}  // namespace

std::string_view affiliation_country(std::string_view affiliation) {
    const std::vector<std::string> words = address_words(affiliation);
    const auto& names = names_to_countries();
    std::string candidate;
    // The longest ending goes first because short names sit at the end of longer ones: "Papua New
    // Guinea" ends in "guinea", and "Dem People's Republic of Korea" in "republic of korea", which
    // means South Korea. "Dept X, Univ Y, Boston, MA 02115 USA." leaves seven words, so the tries
    // run from "x univ y boston ma usa" down to "usa", which gives "United States". An address
    // without words skips the loop.
    for (size_t count = std::min(kLongestName, words.size()); count > 0; --count) {
        candidate.clear();
        for (size_t i = words.size() - count; i < words.size(); ++i) {
            if (!candidate.empty()) candidate += ' ';
            candidate += words[i];
        }
        if (auto it = names.find(candidate); it != names.end()) return it->second;
    }
    // A country name followed by other words, as in "Spain Street, Boston", does not count.
    return {};
}

std::vector<std::string_view> affiliation_countries(std::string_view affiliations) {
    // This has to come before the split, since the names inside brackets are separated by
    // semicolons too: "[Smith, J; Doe, K] a" would break in the middle of its group.
    const std::string text = without_bracketed_names(affiliations);
    std::vector<std::string_view> countries;
    size_t start = 0;
    // After a final semicolon, or for an empty text, start equals the size; that piece is empty
    // and names no country, and start then moves past the size and ends the loop.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view country = affiliation_country(std::string_view(text).substr(start, end - start));
        // Countries stay in the order of their first mention, and affiliations without a known
        // country leave no gap.
        if (!country.empty() && std::find(countries.begin(), countries.end(), country) == countries.end()) {
            countries.push_back(country);
        }
        start = end + 1;
    }
    return countries;
}
