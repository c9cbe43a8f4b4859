// The bundled lists' journal indexes, compiled with the program
// (cmake/compile_journal_index.cpp writes them; journal_index.S embeds them)
// and read in place, so that the first journal matched costs no index build.
//
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "journals/matching.h"

extern "C" {
extern const char vantrel_journal_index_begin[], vantrel_journal_index_end[];
}

namespace {

// The index of `level` read from the embedded block. The block is part of the
// build: one that does not read is a defect of the build, and nothing
// sensible can follow.
RankingIndex bundled_index_at(uint8_t level) {
    std::string_view block(vantrel_journal_index_begin, vantrel_journal_index_end);
    std::optional<RankingIndex> index =
        read_journal_index_block(block, bundled_reference_lists(), compiled_list_digests(), level);
    if (!index) {
        std::fprintf(stderr, "Vantrel internal error: the bundled journal index does not load.\n");
        std::abort();
    }
    return std::move(*index);
}

struct IndexCache {
    std::shared_mutex lock;
    std::map<uint8_t, std::shared_ptr<const RankingIndex>> by_level;
};

// One index per title-matching level, made on first use and never dropped
// (nor freed at exit, like the lists it points into).
IndexCache& INDEXES = *new IndexCache;

}  // namespace

std::shared_ptr<const RankingIndex> ranking_index() {
    uint8_t level = title_matching_level();
    {
        std::shared_lock reading(INDEXES.lock);
        auto found = INDEXES.by_level.find(level);
        if (found != INDEXES.by_level.end()) return found->second;
    }
    // Read outside the lock: two first calls at one level may both read, and
    // both get a complete, equal index.
    auto index = std::make_shared<const RankingIndex>(bundled_index_at(level));
    std::unique_lock writing(INDEXES.lock);
    INDEXES.by_level[level] = index;
    return index;
}

JournalMatchPreview match_journal(std::string_view title, std::string_view issn, uint64_t papers) {
    return match_journal_in(*ranking_index(), title, issn, papers);
}
