/*
 * Turns one dataset row into the parts a citation export needs: typed fields, note lines and a
 * decision keyword. Source names are matched through a lower-case alias table whose ranks settle
 * which name wins a slot, and the winning texts then fill the fields. Those texts are views into
 * the row's source, so they must not be used after it is gone, whereas notes and the decision
 * keyword are strings of their own.
 */
#include "commands/project/citation_fields.h"

#include <array>
#include <unordered_map>

#include "core/text.h"
#include "duplicates/author_key.h"

namespace {

// kSlotCount sizes the arrays indexed by slot, so it has to stay last.
enum Slot { kAbstract, kKeywords, kVolume, kIssue, kStartPage, kEndPage, kPages, kArticleNumber, kPublisher, kUrl, kSlotCount };

struct Alias {
    Slot slot;
    int rank;  // a lower rank wins when a row has several names for one slot
};

// The names sources give these fields, lower-case.
const std::unordered_map<std::string, Alias>& alias_table() {
    // Built once, on first use. Keys must be lower-case and at most 16 bytes, because
    // citation_fields lower-cases each name before the lookup and skips longer ones. Within a slot
    // the ranks differ, so the winner does not depend on column order.
    static const std::unordered_map<std::string, Alias> table = {
        {"abstract", {kAbstract, 0}},         {"ab", {kAbstract, 1}},           {"n2", {kAbstract, 2}},
        {"author keywords", {kKeywords, 0}},  {"author_keywords", {kKeywords, 1}}, {"de", {kKeywords, 2}},
        {"keywords", {kKeywords, 3}},         {"kw", {kKeywords, 4}},           {"volume", {kVolume, 0}},
        {"vl", {kVolume, 1}},                 {"issue", {kIssue, 0}},           {"number", {kIssue, 1}},
        {"issue number", {kIssue, 2}},        {"is", {kIssue, 3}},              {"page start", {kStartPage, 0}},
        {"start page", {kStartPage, 1}},      {"bp", {kStartPage, 2}},          {"sp", {kStartPage, 3}},
        {"page end", {kEndPage, 0}},          {"end page", {kEndPage, 1}},      {"ep", {kEndPage, 2}},
        {"pages", {kPages, 0}},               {"art. no.", {kArticleNumber, 0}}, {"article number", {kArticleNumber, 1}},
        {"ar", {kArticleNumber, 2}},          {"publisher", {kPublisher, 0}},   {"pu", {kPublisher, 1}},
        {"url", {kUrl, 0}},                   {"link", {kUrl, 1}},              {"ur", {kUrl, 2}},
    };
    return table;
}

struct KindName {
    std::string_view name;
    WorkKind kind;
};

// Document types as Scopus, Web of Science, BibTeX entry types and RIS name them, lower-case.
constexpr std::array<KindName, 33> kKinds = {{
    {"article", WorkKind::journal_article},          {"journal article", WorkKind::journal_article},
    {"j", WorkKind::journal_article},                {"jour", WorkKind::journal_article},
    {"review", WorkKind::journal_article},           {"article in press", WorkKind::journal_article},
    {"editorial", WorkKind::journal_article},        {"letter", WorkKind::journal_article},
    {"note", WorkKind::journal_article},             {"erratum", WorkKind::journal_article},
    {"short survey", WorkKind::journal_article},     {"data paper", WorkKind::journal_article},
    {"early access", WorkKind::journal_article},     {"conference paper", WorkKind::conference_paper},
    {"proceedings paper", WorkKind::conference_paper}, {"conference review", WorkKind::conference_paper},
    {"inproceedings", WorkKind::conference_paper},   {"conference", WorkKind::conference_paper},
    {"c", WorkKind::conference_paper},               {"cpaper", WorkKind::conference_paper},
    {"book", WorkKind::book},                        {"b", WorkKind::book},
    {"book chapter", WorkKind::chapter},             {"chapter", WorkKind::chapter},
    {"incollection", WorkKind::chapter},             {"inbook", WorkKind::chapter},
    {"chap", WorkKind::chapter},                     {"thesis", WorkKind::thesis},
    {"phdthesis", WorkKind::thesis},                 {"mastersthesis", WorkKind::thesis},
    {"dissertation", WorkKind::thesis},              {"report", WorkKind::report},
    {"techreport", WorkKind::report},
}};

// Compares the whole first type, not a part of it: "Article; Proceedings Paper" is cut to
// "article" and gives journal_article.
WorkKind kind_of(std::string_view document_type, std::string_view journal) {
    // Web of Science lists several types ("Article; Proceedings Paper"): the first names the work.
    const std::string first = ascii_lower(trim(document_type.substr(0, document_type.find(';'))));
    for (const auto& [name, kind] : kKinds) {
        if (name == first) return kind;
    }
    // An unlisted or empty type still counts as a journal article when the row names a journal.
    return journal.empty() ? WorkKind::generic : WorkKind::journal_article;
}

// The parts are views into `text`. The separator must not be empty, or `start` would never advance
// and the loop would not end.
std::vector<std::string_view> split_on(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t end = text.find(separator, start);
        std::string_view part = trim(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
        if (!part.empty()) parts.push_back(part);
        // Checked after the part is stored, so the text behind the last separator is kept and a
        // text without separators gives one part.
        if (end == std::string_view::npos) return parts;
        start = end + separator.size();
    }
}

// Drops empty values, so callers can pass optional fields unchecked.
void add_note(std::vector<std::string>& notes, std::string_view label, std::string_view value) {
    if (!value.empty()) notes.push_back(std::string(label) + ": " + std::string(value));
}

}  // namespace

std::string_view bare_doi(std::string_view doi) {
    doi = trim(doi);
    for (size_t at = doi.find("10."); at != std::string_view::npos; at = doi.find("10.", at + 1)) {
        if (at == 0 || doi[at - 1] == '/' || doi[at - 1] == ':') return doi.substr(at);
    }
    return doi;
}

std::vector<std::string_view> split_keywords(std::string_view keywords) { return split_on(keywords, ";"); }

CitationFields citation_fields(const DatasetRow& row) {
    std::array<std::string_view, kSlotCount> values;
    std::array<int, kSlotCount> ranks;
    // Higher than any rank in the table, so the first alias found for a slot is taken.
    ranks.fill(1 << 30);
    if (row.source) {
        const auto& aliases = alias_table();
        std::string key;
        for (const auto& [name, value] : *row.source) {
            // Blank values are skipped before ranks are compared, so an empty "Abstract" column
            // cannot hide a filled "AB".
            if (name.size() > 16 || trim(value).empty()) continue;
            key = ascii_lower(name);
            auto found = aliases.find(key);
            // A later name replaces the value only with a strictly lower rank: "Author Keywords"
            // (0) displaces "DE" (2), and of two equal names the first stays.
            if (found == aliases.end() || found->second.rank >= ranks[found->second.slot]) continue;
            ranks[found->second.slot] = found->second.rank;
            values[found->second.slot] = trim(value);
        }
    }
    CitationFields out;
    out.kind = kind_of(row.document_type, row.journal);
    out.authors = split_authors(row.authors);  // as the summary counts them
    out.keywords = split_keywords(values[kKeywords]);
    out.abstract = values[kAbstract];
    out.volume = values[kVolume];
    out.issue = values[kIssue];
    out.start_page = values[kStartPage];
    out.end_page = values[kEndPage];
    // A start page of its own takes precedence; the combined range is only a fallback.
    if (out.start_page.empty() && !values[kPages].empty()) {
        // "12-34", "12--34" or "12–34" (a BibTeX range read as text).
        std::string_view pages = values[kPages];
        // The search goes byte by byte, and \xE2 is the first byte of the UTF-8 en dash. Without
        // any dash the whole text becomes the start page.
        size_t dash = pages.find_first_of("-\xE2");
        out.start_page = trim(pages.substr(0, dash));
        if (dash != std::string_view::npos) {
            // Skips the whole run of dash bytes: "12--34" resumes at 4 and "12–34" at 5, both
            // giving "34". For "12-" nothing follows, and the end page keeps what its own slot
            // held.
            size_t rest = pages.find_first_not_of("-\xE2\x80\x93", dash);
            if (rest != std::string_view::npos) out.end_page = trim(pages.substr(rest));
        }
    }
    out.article_number = values[kArticleNumber];
    out.publisher = values[kPublisher];
    out.url = values[kUrl];
    return out;
}

std::vector<std::string> citation_notes(const DatasetRows& rows, const DatasetRow& row) {
    std::vector<std::string> notes;
    if (row.rankings) {
        static constexpr std::array<std::string_view, kRankingCount> kLabels = {
            "ABDC 2025", "ABS/AJG 2024", "FT50", "SJR quartile", "SJR 2024", "Publisher", "Ranking matched by"};
        // Labels and rankings are paired by index, so both must keep the same order.
        for (size_t i = 0; i < kRankingCount; ++i) add_note(notes, kLabels[i], (*row.rankings)[i]);
    }
    // Without a decision, the list, grade and reason are left out too.
    if (rows.screening() && !row.screening[0].empty()) {
        add_note(notes, "Screening decision", row.screening[0]);
        add_note(notes, "Qualifying list", row.screening[1]);
        add_note(notes, "Qualifying grade", row.screening[2]);
        add_note(notes, "Screening reason", row.screening[3]);
    }
    if (rows.choices().title_abstract) {
        add_note(notes, "Title/abstract decision", row.title_abstract[0]);
        add_note(notes, "Exclusion reason", row.title_abstract[1]);
        add_note(notes, "Note", row.title_abstract[2]);
    }
    if (rows.choices().source_file) add_note(notes, "Source file", row.source_file);
    return notes;
}

// Needs the same two conditions as the screening lines in citation_notes, so keyword and note
// appear together.
std::optional<std::string> decision_keyword(const DatasetRows& rows, const DatasetRow& row) {
    if (!rows.screening() || row.screening[0].empty()) return std::nullopt;
    return "Vantrel: " + std::string(row.screening[0]);
}
