// The dataset as BibTeX: one entry per paper under a key made from its first
// author, year and title, values escaped so that TeX and BibTeX readers give
// back the text as stored.
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <unordered_map>
#include <unordered_set>

#include "commands/project/citation_fields.h"
#include "commands/project/export_file.h"
#include "commands/project/exports.h"
#include "core/text.h"

namespace {

std::string_view entry_type(WorkKind kind) {
    switch (kind) {
        case WorkKind::journal_article: return "article";
        case WorkKind::conference_paper: return "inproceedings";
        case WorkKind::book: return "book";
        case WorkKind::chapter: return "incollection";
        case WorkKind::thesis: return "phdthesis";
        case WorkKind::report: return "techreport";
        case WorkKind::generic: return "misc";
    }
    return "misc";
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_alnum(char c) { return is_ascii_letter(c) || (c >= '0' && c <= '9'); }

// Whether the braces of `text` pair up, so that they can be written as \{ and \}.
bool braces_balanced(std::string_view text) {
    int64_t depth = 0;
    for (char c : text) {
        if (c == '{') ++depth;
        else if (c == '}' && --depth < 0) return false;
    }
    return depth == 0;
}

// Whether `text` holds TeX commands (a backslash before a letter), as values
// read from BibTeX files keep markup such as \textit{...}.
bool holds_tex_commands(std::string_view text) {
    for (size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at + 1)) {
        if (at + 1 < text.size() && is_ascii_letter(text[at + 1])) return true;
    }
    return false;
}

}  // namespace

void append_bibtex_text(std::string& out, std::string_view text) {
    static constexpr auto kSpecial = [] {
        std::array<bool, 256> special{};
        for (char c : std::string_view("\\{}&%$#_~\r\n\t-`'")) special[static_cast<unsigned char>(c)] = true;
        return special;
    }();
    text = trim(text);
    // BibTeX counts every brace, escaped or not, to find the end of a value;
    // markup is written as stored, so that TeX reads it as markup again.
    // Both are looked at only for text that holds a brace or a backslash.
    bool looked = false, balanced = false, markup = false;
    size_t copied = 0;  // ordinary characters are copied in runs
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!kSpecial[static_cast<unsigned char>(c)]) continue;
        out.append(text.data() + copied, i - copied);
        copied = i + 1;
        if (!looked && (c == '\\' || c == '{' || c == '}')) {
            looked = true;
            balanced = braces_balanced(text);
            markup = balanced && holds_tex_commands(text);
        }
        switch (c) {
            case '\\':
                if (markup && i + 1 < text.size() && is_ascii_letter(text[i + 1])) out += c;
                else out += "\\textbackslash{}";
                break;
            case '{': out += markup ? "{" : balanced ? "\\{" : "\\textbraceleft{}"; break;
            case '}': out += markup ? "}" : balanced ? "\\}" : "\\textbraceright{}"; break;
            case '~': out += "\\textasciitilde{}"; break;
            case '\r': case '\n': case '\t': out += ' '; break;
            case '-': case '`': case '\'':
                // "--", "``" and "''" are ligatures (dashes, quotation marks); an empty group keeps them apart.
                if (i > 0 && text[i - 1] == c) out += "{}";
                out += c;
                break;
            default:  // & % $ # _
                out += '\\';
                out += c;
        }
    }
    out.append(text.data() + copied, text.size() - copied);
}

namespace {

void field(std::string& out, std::string_view name, std::string_view value) {
    if (trim(value).empty()) return;
    out.append(",\n  ").append(name).append(" = {");
    append_bibtex_text(out, value);
    out.push_back('}');
}

// DOIs and addresses are read verbatim by BibTeX's successors: only what
// would end the value or the line is escaped.
void verbatim_field(std::string& out, std::string_view name, std::string_view value) {
    value = trim(value);
    if (value.empty()) return;
    if (value.find_first_of("{}\\\r\n\t") != std::string_view::npos) return field(out, name, value);
    out.append(",\n  ").append(name).append(" = {").append(value).push_back('}');
}

// ASCII letters and digits of `text`, accents dropped ("Müller" gives "Muller").
std::string ascii_folded(std::string_view text) {
    std::string out;
    const icu::Normalizer2* nfd = nullptr;
    for (size_t pos = 0; pos < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            if (is_ascii_alnum(static_cast<char>(c))) out.push_back(static_cast<char>(c));
            ++pos;
            continue;
        }
        const char32_t cp = next_code_point(text, pos);
        UErrorCode status = U_ZERO_ERROR;
        if (!nfd) nfd = icu::Normalizer2::getNFDInstance(status);
        if (U_FAILURE(status) || !nfd) continue;
        std::string decomposed;
        nfd->normalize(icu::UnicodeString(static_cast<UChar32>(cp)), status).toUTF8String(decomposed);
        for (char d : decomposed) {
            if (is_ascii_alnum(d)) out.push_back(d);
        }
    }
    return out;
}

// The surname of a name written "Surname, Given", "Surname G." or "Given Surname".
std::string_view surname(std::string_view name) {
    if (size_t comma = name.find(','); comma != std::string_view::npos) return trim(name.substr(0, comma));
    const size_t last_space = name.rfind(' ');
    if (last_space == std::string_view::npos) return name;
    const std::string_view last = name.substr(last_space + 1);
    if (last.ends_with('.') || last.size() <= 2) return name.substr(0, name.find(' '));
    return last;
}

bool is_stop_word(std::string_view word) {
    static const std::unordered_set<std::string_view> words = {
        "the", "a", "an", "of", "on", "in", "and", "for", "to", "with", "from", "by", "at", "as", "is", "are", "how", "what", "why"};
    return words.contains(word);
}

// The first word of the title that says something.
std::string title_word(std::string_view title) {
    for (size_t start = 0; start < title.size();) {
        size_t end = title.find_first_of(" -:;,.?!/()\"'", start);
        if (end == std::string_view::npos) end = title.size();
        std::string word = ascii_lower(ascii_folded(title.substr(start, end - start)));
        if (!word.empty() && !is_stop_word(word)) return word;
        start = end + 1;
    }
    return {};
}

// Keys made from the first author's surname, the year and a title word
// ("smith2020deep"); a key already given gets the next of a, b, c, ... z, then
// numbers, so the keys of one export are unique and the same at every export
// of the same papers.
class CitationKeys {
public:
    std::string next(std::string_view first_author, const std::optional<int32_t>& year, std::string_view title) {
        std::string base = ascii_lower(ascii_folded(surname(first_author)));
        if (base.empty()) base = "paper";
        if (year) base += std::to_string(*year);
        base += title_word(title);
        std::string key = base;
        // Each base remembers how far its suffixes went, so that many papers
        // of one author and year do not try every earlier suffix again.
        uint64_t& n = next_suffix_[base];
        while (!used_.insert(key).second) {
            key = base + (n < 26 ? std::string(1, static_cast<char>('a' + n)) : std::to_string(n - 24));
            ++n;
        }
        return key;
    }

private:
    std::unordered_set<std::string> used_;
    std::unordered_map<std::string, uint64_t> next_suffix_;
};

void append_bibtex_entry(const DatasetRows& rows, const DatasetRow& row, CitationKeys& keys, std::string& out) {
    const CitationFields fields = citation_fields(row);
    out.push_back('@');
    out.append(entry_type(fields.kind)).push_back('{');
    out.append(keys.next(fields.authors.empty() ? std::string_view() : fields.authors.front(), row.year, row.title));
    field(out, "title", row.title);
    if (!fields.authors.empty()) {
        out.append(",\n  author = {");
        for (size_t i = 0; i < fields.authors.size(); ++i) {
            if (i) out.append(" and ");
            // A name holding " and " is one name: braces keep BibTeX from splitting it.
            const bool group = fields.authors[i].find(" and ") != std::string_view::npos;
            if (group) out.push_back('{');
            append_bibtex_text(out, fields.authors[i]);
            if (group) out.push_back('}');
        }
        out.push_back('}');
    }
    if (row.year) field(out, "year", std::to_string(*row.year));
    const bool in_book = fields.kind != WorkKind::journal_article && fields.kind != WorkKind::generic;
    field(out, in_book ? "booktitle" : "journal", row.journal);
    field(out, "volume", fields.volume);
    field(out, "number", fields.issue);
    if (!fields.start_page.empty()) {
        // "--" between the pages is the range's dash itself.
        out.append(",\n  pages = {");
        append_bibtex_text(out, fields.start_page);
        if (!fields.end_page.empty()) append_bibtex_text(out.append("--"), fields.end_page);
        out.push_back('}');
    }
    field(out, "eid", fields.article_number);
    verbatim_field(out, "doi", bare_doi(row.doi));
    field(out, "issn", row.issn);
    field(out, "abstract", fields.abstract);
    std::string keywords;
    for (std::string_view keyword : fields.keywords) keywords.append(keywords.empty() ? "" : "; ").append(keyword);
    if (auto decision = decision_keyword(rows, row)) keywords.append(keywords.empty() ? "" : "; ").append(*decision);
    field(out, "keywords", keywords);
    field(out, "language", row.language);
    // The entry type is coarse (reviews are @article too): "type" keeps the document type itself.
    field(out, "type", row.document_type);
    field(out, "publisher", fields.publisher);
    verbatim_field(out, "url", fields.url);
    if (row.citations) field(out, "times-cited", std::to_string(*row.citations));
    std::string note;
    for (const std::string& line : citation_notes(rows, row)) note.append(note.empty() ? "" : "; ").append(line);
    field(out, "note", note);
    out.append("\n}\n\n");
}

}  // namespace

Result<ExportSummary> export_dataset_bibtex(const std::string& project_path, const std::string& destination_path,
                                            bool include_rankings, [[maybe_unused]] bool include_original,
                                            const std::optional<std::string>& screening_rule_id, bool include_title_abstract) {
    Database database = TRY(open_project_for_export(project_path, destination_path));
    DatasetChoices choices{include_rankings, false, screening_rule_id.value_or(""), true, include_title_abstract};
    DatasetRows rows = TRY(DatasetRows::start(database, std::move(choices)));
    CitationKeys keys;
    return write_text_export(destination_path, "bib", "", [&] { return rows.next(); },
                             [&](const DatasetRow& row, std::string& out) -> Status {
                                 append_bibtex_entry(rows, row, keys, out);
                                 return {};
                             });
}
