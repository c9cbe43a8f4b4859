// The bundled lists' journal indexes, compiled with the program
// (cmake/compile_journal_index.cpp writes them; journal_index.S embeds them)
// and read in place, so that the first journal matched costs no index build.
//
// The block: "VJI1"; the SHA-256 digests (64 hex digits each) of the lists it
// was compiled from, in the order of compiled_list_digests(); then the tables
// of each title key form (0, then 1) as write_ranking_tables writes them.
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

constexpr std::string_view kIndexMagic = "VJI1";

// Whether the block was compiled from the lists this program carries.
bool compiled_from_bundled_lists(std::string_view& block) {
    if (!block.starts_with(kIndexMagic)) return false;
    block.remove_prefix(kIndexMagic.size());
    for (const CompiledListDigest& list : compiled_list_digests()) {
        if (!block.starts_with(list.digest)) return false;
        block.remove_prefix(list.digest.size());
    }
    return true;
}

// The index of `level` read from the embedded block. The block is part of the
// build: one that does not read is a defect of the build, and nothing
// sensible can follow.
RankingIndex bundled_index_at(uint8_t level) {
    std::string_view block(vantrel_journal_index_begin, vantrel_journal_index_end);
    std::optional<RankingIndex> index;
    if (compiled_from_bundled_lists(block)) {
        for (uint8_t form = 0; form <= title_key_form(level) && block.size() > 0; ++form) {
            index = read_ranking_tables(block, bundled_reference_lists(), level);
            if (!index) break;
        }
    }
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
