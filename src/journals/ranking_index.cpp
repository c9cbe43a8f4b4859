#include "journals/ranking_index.h"

#include <map>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <thread>

#include "core/text.h"
#include "journals/title_keys.h"

namespace {

// ISSN keys and title keys are only indexed when not empty, so an empty ISSN
// or a title without letters or digits (for example "The" at level 1) finds
// nothing; where rows share a key, the first row keeps it.
void index_key(RankingIndex::Positions& map, std::string key, uint32_t position) {
    if (!key.empty()) map.try_emplace(std::move(key), position);
}

// As index_key, and a row that finds its key owned by an earlier row is noted
// among that key's later rows (once, though its two ISSNs may be equal).
void index_abdc_key(RankingIndex::Positions& map, std::unordered_map<std::string, std::vector<uint32_t>>& later,
                    std::string key, uint32_t position) {
    if (key.empty()) return;
    auto [owner, inserted] = map.try_emplace(key, position);
    if (inserted || owner->second == position) return;
    std::vector<uint32_t>& rows = later[std::move(key)];
    if (rows.empty() || rows.back() != position) rows.push_back(position);
}

// Sources sharing a title are told apart by nothing a paper carries, so
// neither of them is matched by title.
void index_scopus_sources(RankingIndex::Positions& by_title, std::span<const ScopusSource> sources, uint8_t level) {
    by_title.reserve(sources.size());
    for (uint32_t i = 0; i < sources.size(); ++i) {
        const ScopusSource& source = sources[i];
        if (source.ambiguous) continue;
        std::string_view title = trim(source.title).empty() ? source.normalized_title : source.title;
        index_key(by_title, normalize_title_at(title, level), i);
    }
}

struct IndexCache {
    std::shared_mutex lock;
    std::map<uint8_t, std::shared_ptr<const RankingIndex>> by_level;
};

// One index per title-matching level, built on first use and never dropped
// (nor freed at exit, like the lists it points into).
IndexCache& INDEXES = *new IndexCache;

}  // namespace

RankingIndex build_ranking_index(const ReferenceLists& lists, uint8_t level) {
    RankingIndex index;
    index.level = level;
    index.lists = lists;
    // The Scopus sources are the largest list: their keys are made on a second
    // thread while this one indexes the other lists into other members.
    std::thread sources([&] { index_scopus_sources(index.scopus_by_title, lists.scopus_sources, level); });

    index.abdc_by_issn.reserve(lists.abdc.size() * 2);
    index.abdc_by_title.reserve(lists.abdc.size());
    for (uint32_t i = 0; i < lists.abdc.size(); ++i) {
        const AbdcEntry& row = lists.abdc[i];
        index_abdc_key(index.abdc_by_issn, index.abdc_later_by_issn, normalize_issn(row.issn), i);
        index_abdc_key(index.abdc_by_issn, index.abdc_later_by_issn, normalize_issn(row.issn2), i);
        index_abdc_key(index.abdc_by_title, index.abdc_later_by_title, normalize_title_at(row.title, level), i);
    }

    index.abs_by_issn.reserve(lists.abs.size() * 2);
    index.abs_by_title.reserve(lists.abs.size());
    for (uint32_t i = 0; i < lists.abs.size(); ++i) {
        const AbsEntry& row = lists.abs[i];
        index_key(index.abs_by_issn, normalize_issn(row.issn), i);
        index_key(index.abs_by_issn, normalize_issn(row.eissn), i);
        index_key(index.abs_by_title, normalize_title_at(row.title, level), i);
    }

    for (const std::string& title : lists.ft50_titles) {
        std::string key = normalize_title_at(title, level);
        if (!key.empty()) index.ft50_titles.insert(std::move(key));
    }

    index.scopus_issn_by_title.reserve(lists.scopus_issn.size());
    for (const ScopusIssnMember& member : lists.scopus_issn) {
        std::string key = normalize_title_at(member.title, level);
        if (!key.empty()) index.scopus_issn_by_title.insert_or_assign(std::move(key), member.issn);
    }
    sources.join();
    return index;
}

std::shared_ptr<const RankingIndex> ranking_index() {
    uint8_t level = title_matching_level();
    {
        std::shared_lock reading(INDEXES.lock);
        auto found = INDEXES.by_level.find(level);
        if (found != INDEXES.by_level.end()) return found->second;
    }
    // Built outside the lock: two first calls at one level may both build, and
    // both get a complete, equal index.
    auto built = std::make_shared<const RankingIndex>(build_ranking_index(bundled_reference_lists(), level));
    std::unique_lock writing(INDEXES.lock);
    INDEXES.by_level[level] = built;
    return built;
}
