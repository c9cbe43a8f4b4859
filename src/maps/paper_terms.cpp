/*
 * Turns the raw fields of one paper into the pieces that maps count. The paper_ functions look a
 * field up under the names different sources give it and cut its text into trimmed views, which
 * point into that text and are not copies. Repeats are left in, so callers have to drop them.
 * cited_reference takes one such piece further, to a key that decides which references are the
 * same work and a label that is only shown.
 */
#include "maps/paper_terms.h"

#include <algorithm>

#include "core/text.h"
#include "duplicates/author_key.h"
#include "maps/folded_text.h"

namespace {

// Counted in bytes, not characters; the ellipsis that marks a cut label comes on top.
constexpr size_t kLongestReferenceLabel = 120;

// Appends the trimmed, non-empty pieces of `text` between separators.
void append_pieces(std::vector<std::string_view>& out, std::string_view text, std::string_view separators) {
    size_t start = 0;
    // The bound is inclusive so that a separator at the very end still leads to a last, empty
    // piece, which is then dropped. "a; ;b" gives "a" and "b".
    while (start <= text.size()) {
        size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = trim(text.substr(start, end - start));
        if (!piece.empty()) out.push_back(piece);
        start = end + 1;
    }
}

// "Brain Ischemia/diagnostic imaging/therapy" and "*Brain Ischemia" are the heading "Brain Ischemia".
std::string_view medical_heading(std::string_view heading) {
    // With no slash, find returns npos and the whole heading stays. A heading that holds nothing
    // but stars comes out empty, and the caller drops it.
    heading = heading.substr(0, heading.find('/'));
    while (heading.starts_with('*')) heading.remove_prefix(1);
    return trim(heading);
}

bool is_year(std::string_view text) {
    // Accepts 1000 to 2999, so a four-digit piece such as "0959" is not taken for a year.
    return text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           (text.starts_with("1") || text.starts_with("2"));
}

// The pieces of a reference between ", ".
std::vector<std::string_view> comma_pieces(std::string_view text) {
    // Empty pieces are kept, unlike in append_pieces, because cited_reference goes by position:
    // "A,,J" gives "A", "" and "J". There is at least one piece even for empty text, so pieces[0]
    // can be read unchecked.
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(',', start);
        pieces.push_back(trim(text.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return pieces;
}

// "M.C." or "M.-C." after a Scopus surname.
bool is_initials(std::string_view text) {
    // "M.C." passes; "Cuccurullo" fails on its lower-case letters and "USA" on the missing final
    // period.
    return !text.empty() && text.size() <= 12 && text.back() == '.' &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= 'A' && c <= 'Z') || c == '.' || c == '-' || c == ' '; });
}

// Only the label is shortened. Two long references that differ after the cut keep different keys
// and stay separate terms.
Term labelled(std::string key, std::string label) {
    Term term;
    term.key = std::move(key);
    if (label.size() > kLongestReferenceLabel) {
        // label[cut] is the first byte to go. If a two-byte character fills bytes 119 and 120, the
        // cut moves back to 119 and the whole character is dropped.
        size_t cut = kLongestReferenceLabel;
        while (cut > 0 && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
        label = label.substr(0, cut) + "…";
    }
    term.label = std::move(label);
    return term;
}

Term keyed(std::string_view author, std::string_view year, std::string_view source, std::string label) {
    return labelled(author_key(author) + '|' + std::string(year) + '|' + folded_text(source), std::move(label));
}

}  // namespace

std::vector<std::string_view> paper_keywords(const MapPaper& paper, KeywordFields fields) {
    std::vector<std::string_view> keywords;
    // A Scopus BibTeX record names author keywords "author_keywords" and index keywords "keywords".
    const bool bibtex_index = paper.has_field("author_keywords");
    if (fields != KeywordFields::index) {
        std::string_view author = paper.field({"Author Keywords", "author_keywords", "DE", "KW", "OT"});
        // Plain keywords count as author keywords only in a record without author_keywords; with
        // that field present they are read as index keywords below, so one text does not serve as
        // both.
        if (author.empty() && !bibtex_index) author = paper.field({"Keywords"});
        append_pieces(keywords, author, ";");
    }
    if (fields != KeywordFields::author) {
        const std::string_view headings = paper.field({"MH"});
        // When MH has text, the other index fields are not read at all.
        if (!headings.empty()) {
            std::vector<std::string_view> pieces;
            append_pieces(pieces, headings, ";");
            for (std::string_view heading : pieces) {
                if (std::string_view kept = medical_heading(heading); !kept.empty()) keywords.push_back(kept);
            }
        } else {
            std::string_view index = paper.field({"Index Keywords", "ID", "Keywords-Plus", "keywords_plus", "MeSH Terms"});
            if (index.empty() && bibtex_index) index = paper.field({"keywords"});
            append_pieces(keywords, index, ";");
        }
    }
    return keywords;
}

std::string_view paper_affiliations(const MapPaper& paper) {
    return paper.field({"Affiliations", "C1", "Affiliation", "AD"});
}

std::vector<std::string_view> paper_references(const MapPaper& paper) {
    std::vector<std::string_view> references;
    append_pieces(references, paper.field({"References", "CR", "Cited-References", "cited_references"}), ";\n");
    return references;
}

Term cited_reference(std::string_view reference) {
    reference = trim(reference);
    // The stricter form is tried first: "Aria M, 2017, J INFORMETR, V11, P959" has a year as its
    // second piece, so the first three pieces make the key and volume and page play no part.
    const std::vector<std::string_view> pieces = comma_pieces(reference);
    // Web of Science: "Author, Year, Source, ...".
    if (pieces.size() >= 3 && is_year(pieces[1])) {
        return keyed(pieces[0], pieces[1], pieces[2],
                     std::string(pieces[0]) + ", " + std::string(pieces[1]) + ", " + std::string(pieces[2]));
    }
    // Scopus: "Surname, I., Surname, I., Title (Year) Source, volume, pages".
    for (size_t open = reference.find('('); open != std::string_view::npos; open = reference.find('(', open + 1)) {
        // The length test comes first, which keeps both the look at open + 5 and the later
        // substr(open + 6) in range. Parentheses such as "(4)" are passed over, and the first one
        // that holds a year decides.
        if (open + 5 >= reference.size() || reference[open + 5] != ')' || !is_year(reference.substr(open + 1, 4))) continue;
        const std::string_view year = reference.substr(open + 1, 4);
        std::string_view source = trim(reference.substr(open + 6));
        // " Journal of Informetrics, 11 (4), pp. 959-975" is cut at its first comma to "Journal of
        // Informetrics".
        source = trim(source.substr(0, source.find(',')));
        std::string author(pieces[0]);
        // "Aria" followed by "M." becomes "Aria, M."; when the second piece is not initials, the
        // first stands alone.
        if (pieces.size() > 1 && is_initials(pieces[1])) author += ", " + std::string(pieces[1]);
        return keyed(author, year, source, author + " (" + std::string(year) + ") " + std::string(source));
    }
    // Neither form fits, so the whole folded text is the key and only references that fold to the
    // same text are counted together.
    return labelled(folded_text(reference), std::string(reference));
}
