/*
 * Groups counts by title and matches each title once, with its papers added up and its main ISSN.
 */
#include "journals/journal_rows.h"

#include <unordered_map>

std::string main_issn(const std::vector<JournalIssnCount>& counts) {
    const JournalIssnCount* best = nullptr;
    for (const JournalIssnCount& count : counts) {
        // Strictly greater keeps the first on a tie: counts 3, 5, 5 pick the second entry.
        if (!count.issn.empty() && (!best || count.papers > best->papers)) best = &count;
    }
    return best ? best->issn : std::string();
}

std::vector<JournalMatchPreview> match_journal_titles(const std::vector<JournalIssnCount>& counts) {
    std::vector<std::vector<JournalIssnCount>> by_title;
    std::unordered_map<std::string, size_t> position;
    for (const JournalIssnCount& count : counts) {
        // A new title gets the next free position; a known one keeps its own.
        auto [it, added] = position.try_emplace(count.title, by_title.size());
        if (added) by_title.emplace_back();
        by_title[it->second].push_back(count);
    }
    // One index serves the whole run, so all rows share a level.
    const auto index = ranking_index();
    std::vector<JournalMatchPreview> journals;
    journals.reserve(by_title.size());
    for (const auto& title_counts : by_title) {
        uint64_t papers = 0;
        for (const JournalIssnCount& count : title_counts) papers += count.papers;
        journals.push_back(match_journal_in(*index, title_counts.front().title, main_issn(title_counts), papers));
    }
    return journals;
}
