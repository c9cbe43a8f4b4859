/*
 * Computes the descriptive figures of one project and turns them into JSON. A single pass over the
 * paper rows updates running totals, a count per year, a tally per author key, a tally per journal
 * text and a short list of the most cited papers. The ranking index is built on another thread
 * meanwhile and is needed only after the pass, when the journals are ranked and matched. Ranking
 * works on views into the tally maps, so those maps stay alive and unchanged until the results
 * have been copied into the summary.
 */
#include "commands/summary/summary.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <unordered_map>

#include "commands/project/database.h"
#include "core/text.h"
#include "duplicates/author_key.h"
#include "journals/matching.h"

namespace {

// Columns are read by position in project_summary, so a change of order here needs the same change
// there. Null texts become empty strings, while the year and the citation count stay nullable and
// are read as optional values.
constexpr std::string_view kReadPapers = R"sql(SELECT title, COALESCE(authors_raw, ''), publication_year,
                    COALESCE(source_title, ''), COALESCE(issn, ''), citation_count
             FROM papers)sql";

// Shared limit for the paper, author and journal lists.
constexpr size_t kTopCount = 10;

// Together with std::equal_to<>, the is_transparent marker lets find() take a string_view
// directly, so looking up a text already in the map builds no std::string.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <class T>
using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

struct Tally {
    uint64_t papers = 0;
    uint64_t citations = 0;
};

// One person: the fullest form of the name seen, and the records under any form.
struct AuthorTally {
    // Replaced during the pass whenever fuller_name prefers a later form, so it is settled only
    // after the last record.
    std::string shown;
    Tally tally;
};

struct JournalTally {
    Tally tally;
    // The journal's non-empty ISSN texts with their record counts, in the order first seen.
    std::vector<std::pair<std::string, uint64_t>> issns;

    void add(std::string_view issn, uint32_t cites) {
        tally.papers += 1;
        tally.citations += cites;
        // A record without an ISSN still counts for the journal's papers and citations; it just
        // has no say in main_issn.
        if (issn.empty()) return;
        auto it = std::find_if(issns.begin(), issns.end(), [&](const auto& entry) { return entry.first == issn; });
        if (it == issns.end()) {
            issns.emplace_back(std::string(issn), 1);
        } else {
            it->second += 1;
        }
    }
    // The ISSN the journal is matched by: the one most of its records carry, the first seen on a tie.
    std::string_view main_issn() const {
        const std::pair<std::string, uint64_t>* best = nullptr;
        for (const auto& entry : issns) {
            // The strict comparison keeps the earlier entry on a tie: with counts 2, 3, 3 the
            // second entry wins.
            if (!best || entry.second > best->second) best = &entry;
        }
        // The view points into issns and is good only until the next add(), which may move the
        // entries. It is empty when no record carried an ISSN.
        return best ? std::string_view(best->first) : std::string_view();
    }
};

// The ten records with the most citations, ties in storage order: a record
// enters after every kept record with as many citations or more.
void keep_if_top(std::vector<TopPaper>& top, uint32_t cites, const auto& make_paper) {
    // Leaving here before make_paper() runs means that the texts of a record are copied only if it
    // enters the list.
    if (top.size() == kTopCount && cites <= top.back().citations) return;
    // The list is kept in descending order, and this finds the first entry with fewer citations.
    // With 9, 5, 5, 2 kept, a new 5 goes in at index 3, behind the equal ones.
    auto position = std::upper_bound(top.begin(), top.end(), cites,
                                     [](uint32_t value, const TopPaper& kept) { return value > kept.citations; });
    top.insert(position, make_paper());
    // The list holds eleven entries for a moment, and the last one drops out.
    if (top.size() > kTopCount) top.pop_back();
}

struct Ranked {
    // Borrowed from a tally map, which must outlive the entry.
    std::string_view name;
    Tally tally;
};

// Most papers first, then most citations; the first `keep` entries. Equal
// entries go in name order so that the same project always answers the same.
std::vector<Ranked> first_ranked(std::vector<Ranked> entries, size_t keep) {
    auto before = [](const Ranked& a, const Ranked& b) {
        if (a.tally.papers != b.tally.papers) return a.tally.papers > b.tally.papers;
        if (a.tally.citations != b.tally.citations) return a.tally.citations > b.tally.citations;
        return a.name < b.name;
    };
    // partial_sort needs its middle iterator inside the range, so a project with four authors asks
    // for four and not ten.
    keep = std::min(keep, entries.size());
    std::partial_sort(entries.begin(), entries.begin() + static_cast<ptrdiff_t>(keep), entries.end(), before);
    // Behind the first `keep` entries the order is unspecified, so that tail is cut off.
    entries.resize(keep);
    return entries;
}

}  // namespace

std::optional<double> annual_growth(const std::map<int32_t, uint64_t>& documents_per_year) {
    if (documents_per_year.size() < 2) return std::nullopt;
    const auto& [first_year, first_count] = *documents_per_year.begin();
    const auto& [last_year, last_count] = *documents_per_year.rbegin();
    // Converted before subtracting, so that distant years cannot overflow int32_t. The map's keys
    // are distinct and ascending, so the span is at least 1.
    const double span = static_cast<double>(last_year) - static_cast<double>(first_year);
    // The first count must not be zero; project_summary creates a year only when it counts a
    // record in it. For example, 4 records in 2015 and 9 in 2017 give (9 / 4)^(1/2) = 1.5, which
    // is 50 percent.
    return (std::pow(static_cast<double>(last_count) / static_cast<double>(first_count), 1.0 / span) - 1.0) * 100.0;
}

Json to_json(const ProjectSummary& s) {
    Json years = Json::object();
    // JSON object keys are text, hence the conversion of the year.
    for (const auto& [year, count] : s.documents_per_year) years[std::to_string(year)] = count;
    Json journals = Json::array();
    for (const auto& j : s.top_journals) {
        Json entry = Json::object();
        entry["journal"] = j.journal;
        entry["papers"] = j.papers;
        entry["citations"] = j.citations;
        entry["abdc"] = optional_json(j.abdc);
        entry["abs"] = optional_json(j.abs);
        entry["quartile"] = optional_json(j.quartile);
        entry["verified"] = j.verified;
        journals.push_back(std::move(entry));
    }
    Json papers = Json::array();
    for (const auto& p : s.top_papers) {
        Json entry = Json::object();
        entry["title"] = p.title;
        entry["authors"] = p.authors;
        entry["year"] = optional_json(p.year);
        entry["journal"] = p.journal;
        entry["citations"] = p.citations;
        papers.push_back(std::move(entry));
    }
    Json authors = Json::array();
    for (const auto& a : s.top_authors) {
        Json entry = Json::object();
        entry["author"] = a.author;
        entry["papers"] = a.papers;
        entry["citations"] = a.citations;
        authors.push_back(std::move(entry));
    }
    Json distribution = Json::array();
    // Written as an array of pairs, which keeps the grade order set by project_summary.
    for (const auto& [grade, records] : s.abdc_distribution) distribution.push_back(Json::array({grade, records}));

    Json out = Json::object();
    out["documents"] = s.documents;
    out["yearMin"] = optional_json(s.year_min);
    out["yearMax"] = optional_json(s.year_max);
    out["sources"] = s.sources;
    out["authors"] = s.authors;
    out["totalCitations"] = s.total_citations;
    out["averageCitations"] = s.average_citations;
    out["citedShare"] = s.cited_share;
    out["annualGrowth"] = optional_json(s.annual_growth);
    out["documentsPerYear"] = std::move(years);
    out["topJournals"] = std::move(journals);
    out["topPapers"] = std::move(papers);
    out["topAuthors"] = std::move(authors);
    out["abdcDistribution"] = std::move(distribution);
    return out;
}

Result<ProjectSummary> project_summary(const std::string& project_path) {
    Database database = TRY(open_project_database(project_path, ProjectAccess::read)).database;
    Statement rows = TRY(with_sentence(database.prepare(kReadPapers), "The project records could not be prepared."));
    // The journal index is built on a second thread while the records are read.
    std::future<std::shared_ptr<const RankingIndex>> index_being_built = std::async(std::launch::async, ranking_index);

    ProjectSummary summary;
    uint64_t cited = 0;
    TextMap<AuthorTally> authors;  // by author key
    // Authors recur from record to record: each written form is keyed once.
    TextMap<std::string> key_of_form;
    TextMap<JournalTally> journals;
    std::vector<std::pair<std::string, std::string_view>> keyed;  // one record's authors: key, form
    const char* damaged = "A project record is damaged.";
    // The first step runs the statement; a failure after it is a failure to read a row.
    bool more = TRY(with_sentence(rows.step(), "The project records could not be read."));
    for (; more; more = TRY(with_sentence(rows.step(), damaged))) {
        // The texts are read in place: only what is kept is copied.
        const std::string_view authors_text = TRY(with_sentence(rows.column_text_view(1), damaged));
        // One unreadable column ends the whole summary with an error; the row is not skipped.
        const std::optional<int32_t> year = TRY(with_sentence(rows.column_optional_int<int32_t>(2), damaged));
        const std::string_view journal = TRY(with_sentence(rows.column_text_view(3), damaged));
        const std::string_view issn = TRY(with_sentence(rows.column_text_view(4), damaged));
        // A missing citation count is taken as 0, so such a record counts as uncited and still
        // lowers the average.
        const uint32_t cites = TRY(with_sentence(rows.column_optional_int<uint32_t>(5), damaged)).value_or(0);
        const std::string_view title = TRY(with_sentence(rows.column_text_view(0), damaged));

        summary.documents += 1;
        summary.total_citations += cites;
        if (cites > 0) cited += 1;
        // A record without a year is part of the documents but of no year, so the yearly counts
        // may add up to less than the total.
        if (year) summary.documents_per_year[*year] += 1;

        // A person listed twice in one record, under any forms, is still one record of that author.
        keyed.clear();
        for (std::string_view name : split_authors(authors_text)) {
            auto known = key_of_form.find(name);
            if (known == key_of_form.end()) known = key_of_form.emplace(std::string(name), author_key(name)).first;
            // Names that yield an empty key are left out of the author tallies. The empty key is
            // remembered too, so the same form is not keyed again.
            if (!known->second.empty()) keyed.emplace_back(known->second, name);
        }
        // Sorting puts entries with the same key side by side, which the comparison with the
        // previous entry below relies on.
        std::sort(keyed.begin(), keyed.end());
        for (size_t i = 0; i < keyed.size(); ++i) {
            const auto& [key, name] = keyed[i];
            auto it = authors.find(key);
            if (it == authors.end()) it = authors.emplace(key, AuthorTally{std::string(name), {}}).first;
            else if (fuller_name(name, it->second.shown)) it->second.shown = name;
            // Stands after the update of the shown name on purpose: a second form in the same
            // record may still supply the fuller name, but adds no paper and no citations.
            if (i > 0 && keyed[i - 1].first == key) continue;
            it->second.tally.papers += 1;
            // Each author gets the record's full citations. A paper cited 10 times with three
            // authors adds 10 to each of them, so author citations do not add up to the project
            // total.
            it->second.tally.citations += cites;
        }

        // A blank source title makes no journal, so the record is missing from the sources and the
        // ABDC distribution but can still be a top paper. Trimming serves this test only; the map
        // key is the text as stored, so differing spellings are separate journals.
        if (!trim(journal).empty()) {
            auto it = journals.find(journal);
            if (it == journals.end()) it = journals.emplace(std::string(journal), JournalTally{}).first;
            it->second.add(issn, cites);
        }

        keep_if_top(summary.top_papers, cites, [&] {
            return TopPaper{std::string(title), std::string(authors_text), year, std::string(journal), cites};
        });
    }
    // Also guards the divisions by the document count at the end.
    if (summary.documents == 0) return fail("This project contains no records to summarize.");

    std::vector<Ranked> author_entries;
    author_entries.reserve(authors.size());
    for (const auto& [key, author] : authors) author_entries.push_back({author.shown, author.tally});
    for (const Ranked& author : first_ranked(std::move(author_entries), kTopCount)) {
        summary.top_authors.push_back({std::string(author.name), author.tally.papers, author.tally.citations});
    }

    // Every journal adds its records to the ABDC distribution; the first ten are also listed.
    std::map<std::string, uint64_t, std::less<>> abdc_records;
    // Waits here if the index is not ready yet.
    const auto index = index_being_built.get();
    std::vector<Ranked> ranked;
    ranked.reserve(journals.size());
    for (const auto& [name, journal] : journals) ranked.push_back({name, journal.tally});
    // All journals are kept, because each one is matched for the distribution; the ranking decides
    // which of them are also listed.
    ranked = first_ranked(std::move(ranked), journals.size());
    for (size_t i = 0; i < ranked.size(); ++i) {
        const Ranked& journal = ranked[i];
        // The name was taken from this same map, so the lookup always finds it.
        const JournalTally& tally = journals.find(journal.name)->second;
        JournalMatchPreview match = match_journal_in(*index, journal.name, tally.main_issn(), journal.tally.papers);
        // Weighted by records, not journals: an A journal with 7 papers adds 7 to "A", and a
        // journal without an ABDC grade adds its papers to "Not listed".
        abdc_records[match.abdc2025.value_or("Not listed")] += journal.tally.papers;
        if (i < kTopCount) {
            summary.top_journals.push_back({std::string(journal.name), journal.tally.papers, journal.tally.citations,
                                            match.abdc2025, match.abs, match.cite_score_quartile,
                                            match.matched_by == "ISSN"});
        }
    }
    // Sets the output order, best grade first, which the text order of the map would not give.
    // Grades without records are left out.
    for (std::string_view grade : {"A*", "A", "B", "C", "Not listed"}) {
        auto it = abdc_records.find(grade);
        if (it != abdc_records.end()) summary.abdc_distribution.emplace_back(std::string(grade), it->second);
    }

    summary.sources = journals.size();
    summary.authors = authors.size();
    // Without a single dated record the year range stays empty, and annual_growth returns nothing.
    if (!summary.documents_per_year.empty()) {
        summary.year_min = summary.documents_per_year.begin()->first;
        summary.year_max = summary.documents_per_year.rbegin()->first;
    }
    summary.annual_growth = annual_growth(summary.documents_per_year);
    const double documents = static_cast<double>(summary.documents);
    summary.average_citations = static_cast<double>(summary.total_citations) / documents;
    // Four records cited 0, 1, 2 and 5 times give an average of 2.0 and a cited share of 75
    // percent.
    summary.cited_share = static_cast<double>(cited) / documents * 100.0;
    return summary;
}
