#include "duplicates/duplicate_queue.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <numeric>
#include <span>

#include <simdjson.h>

#include "core/text.h"
#include "duplicates/possible_duplicates.h"

namespace {

// In storage order: an ORDER BY here would sort every original row through
// temporary files; read_papers puts the papers in import order from the last
// three columns instead.
constexpr const char* kSelectPapers = R"sql(SELECT p.id, p.title, COALESCE(p.authors_raw, ''), p.publication_year,
                    COALESCE(p.doi, ''), COALESCE(t.original_record_json, '{}'), i.rowid, p.source_row, p.rowid
             FROM papers p JOIN imports i ON i.id = p.import_id
             LEFT JOIN paper_texts t ON t.paper_id = p.id)sql";
// A pair whose dismissal was taken back stays as the reviewer left it, with the times that say so.
constexpr const char* kDropOpenPairs = "DELETE FROM possible_duplicates WHERE dismissed = 0 AND dismissed_at IS NULL";
constexpr const char* kInsertPair = R"sql(INSERT OR IGNORE INTO possible_duplicates(
                    first_paper_id, second_paper_id, score, reasons, found_at
                ) VALUES (?1, ?2, ?3, ?4, ?5))sql";
constexpr const char* kCountOpenPairs = R"sql(SELECT COUNT(*) FROM possible_duplicates q
             JOIN papers a ON a.id = q.first_paper_id JOIN papers b ON b.id = q.second_paper_id
             WHERE q.dismissed = 0)sql";
constexpr const char* kCountReviewerDuplicates = R"sql(SELECT COUNT(*) FROM import_duplicates
             WHERE matched_on = ?1 AND restored = 0)sql";
// Header texts under which sources give the volume and the first page.
constexpr std::string_view kVolumeKeys[] = {"volume", "vol", "vl"};
constexpr std::string_view kPageKeys[] = {"pages", "page", "page start", "start page", "beginning page", "sp", "bp",
                                          "pagination"};

bool same_key(std::string_view key, std::string_view wanted) {
    return key.size() == wanted.size() && std::equal(key.begin(), key.end(), wanted.begin(), [](char a, char b) {
               return ascii_lower_char(a) == b;
           });
}

// The volume and first page of papers' original rows. Rows are read with the
// fast parser and only as far as their text fields: reading every row whole
// took more than the finding itself.
class PlaceReader {
public:
    void read(std::string_view original, PaperFacts& paper) {
        fields_.clear();
        simdjson::dom::object object;
        if (parser_.parse(original.data(), original.size()).get_object().get(object)) return;
        for (auto [key, value] : object) {
            std::string_view text;
            if (!value.get_string().get(text) && !text.empty()) fields_.emplace_back(key, text);
        }
        paper.volume = first_field(kVolumeKeys);
        paper.pages = first_field(kPageKeys);
    }

private:
    // The first key of `keys` (in their order) that the row has with a text.
    std::string first_field(std::span<const std::string_view> keys) const {
        for (std::string_view wanted : keys) {
            for (const auto& [key, text] : fields_) {
                if (same_key(key, wanted)) return std::string(text);
            }
        }
        return {};
    }

    simdjson::dom::parser parser_;
    std::vector<std::pair<std::string_view, std::string_view>> fields_;
};

// The papers in import order: by import, then line in the source, then as stored.
Result<std::vector<std::string>> read_papers(Database& database, std::vector<PaperFacts>& facts) {
    Statement select = TRY(database.prepare(kSelectPapers));
    PlaceReader places;
    std::vector<std::string> stored_ids;
    std::vector<PaperFacts> stored_facts;
    std::vector<std::array<int64_t, 3>> order_keys;
    while (TRY(select.step())) {
        stored_ids.push_back(TRY(select.column_text(0)));
        PaperFacts paper;
        paper.title = TRY(select.column_text(1));
        paper.authors = TRY(select.column_text(2));
        paper.year = TRY(select.column_optional_int<int32_t>(3));
        paper.doi = TRY(select.column_text(4));
        places.read(TRY(select.column_text_view(5)), paper);
        stored_facts.push_back(std::move(paper));
        // A missing line sorts first, as SQL sorts NULL.
        const int64_t line = TRY(select.column_optional_int<int64_t>(7)).value_or(std::numeric_limits<int64_t>::min());
        order_keys.push_back({TRY(select.column_int<int64_t>(6)), line, TRY(select.column_int<int64_t>(8))});
    }
    std::vector<size_t> order(stored_ids.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return order_keys[a] < order_keys[b]; });
    std::vector<std::string> ids;
    ids.reserve(order.size());
    facts.reserve(facts.size() + order.size());
    for (size_t at : order) {
        ids.push_back(std::move(stored_ids[at]));
        facts.push_back(std::move(stored_facts[at]));
    }
    return ids;
}

Result<uint64_t> count_open_pairs(Database& database) {
    Statement count = TRY(database.prepare(kCountOpenPairs));
    if (!TRY(count.step())) return fail("no row");
    return count.column_int<uint64_t>(0);
}

}  // namespace

Result<uint64_t> refresh_possible_duplicates(Database& database, const std::string& found_at) {
    const std::string sentence = "The possible duplicates could not be found.";
    std::vector<PaperFacts> facts;
    std::vector<std::string> ids = TRY(with_sentence(read_papers(database, facts), sentence));
    std::vector<PossibleDuplicate> found = find_possible_duplicates(facts);
    TRY_VOID(with_sentence(database.execute(kDropOpenPairs), sentence));
    Statement insert = TRY(with_sentence(database.prepare(kInsertPair), sentence));
    for (const PossibleDuplicate& pair : found) {
        TRY_VOID(with_sentence(insert.execute(ids[pair.first], ids[pair.second], pair.score, pair.reasons, found_at),
                               sentence));
    }
    return with_sentence(count_open_pairs(database), sentence);
}

Result<uint64_t> count_possible_duplicates(Database& database) {
    return with_sentence(count_open_pairs(database), "The possible duplicates could not be read.");
}

Result<uint64_t> count_reviewer_duplicates(Database& database) {
    const char* unreadable = "The duplicate ledger could not be read.";
    Statement count = TRY(with_sentence(database.prepare(kCountReviewerDuplicates), unreadable));
    TRY_VOID(with_sentence(count.bind(1, std::string_view(kConfirmedByReviewer)), unreadable));
    if (!TRY(with_sentence(count.step(), unreadable))) return fail(unreadable);
    return with_sentence(count.column_int<uint64_t>(0), unreadable);
}
