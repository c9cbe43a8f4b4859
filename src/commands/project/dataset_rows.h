#pragma once
// The project's papers as every dataset export reads them: the core fields,
// and on request the journal rankings, the decisions of one screening run, the
// title and abstract decisions and the fields of the record's original source row. One reader serves the CSV,
// XLSX, RIS and BibTeX exports, so that they carry the same values.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/sqlite.h"

// What an export carries beyond the core fields.
struct DatasetChoices {
    bool rankings = false;
    bool original = false;         // one value per original key, in key order
    std::string screening_rule_id;  // empty: no screening values
    bool source_fields = false;    // every field of the original row, for citation formats
    bool title_abstract = false;   // the title and abstract decision, its exclusion reason and note
};

inline constexpr size_t kRankingCount = 9;
// Positions of the numeric values among the ranking values (CiteScore, SNIP, SJR).
inline constexpr std::array<size_t, 3> kNumericRankings = {3, 5, 6};
using RankingFields = std::array<std::string, kRankingCount>;

using SourceFields = std::vector<std::pair<std::string_view, std::string_view>>;

// One paper; the views stay valid until the next row is read.
struct DatasetRow {
    std::string_view title, authors;
    std::optional<int32_t> year;
    std::string_view journal;
    std::optional<uint32_t> citations;
    std::string_view doi, issn;
    const RankingFields* rankings = nullptr;                 // with rankings
    std::array<std::string_view, 4> screening;              // decision, list, grade, reason
    std::array<std::string_view, 3> title_abstract;         // decision, exclusion reason, note
    std::span<const std::string_view> original;             // with original: one per original key
    const SourceFields* source = nullptr;                   // with source fields; null for an unreadable row
    std::string_view document_type, language;               // with source fields
};

/// Streams the papers of an open project in storage order. Failures are the
/// sentences of the dataset CSV export, one per column.
class DatasetRows {
public:
    /// Collects the original keys when asked, then prepares the row statement.
    static Result<DatasetRows> start(Database& database, DatasetChoices choices);

    DatasetRows(DatasetRows&&) noexcept;
    DatasetRows& operator=(DatasetRows&&) noexcept;
    ~DatasetRows();

    const DatasetChoices& choices() const;
    bool screening() const { return !choices().screening_rule_id.empty(); }
    const std::vector<std::string>& original_keys() const;
    /// The CSV's header names, in column order.
    std::vector<std::string> headers() const;

    /// The next paper, or null after the last.
    Result<const DatasetRow*> next();

private:
    struct State;
    explicit DatasetRows(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

/// The core fields of statement row `row` (columns 0-6: title, authors, year,
/// journal, citations, DOI, ISSN), each with the sentence of its column.
Status read_core_fields(const Statement& row, DatasetRow& out);

/// Visits the cells of `row` in the CSV's column order (the core cells alone, or all): `text(view)` for text,
/// `integer(optional)` for years and citation counts, `decimal(view, position)`
/// for a ranking value that is a number written as shortest decimal text.
template <class Visitor>
void for_each_core_cell(const DatasetRow& row, Visitor&& visit) {
    visit.text(row.title);
    visit.text(row.authors);
    visit.integer(row.year);
    visit.text(row.journal);
    visit.integer(row.citations);
    visit.text(row.doi);
    visit.text(row.issn);
}

template <class Visitor>
void for_each_cell(const DatasetRows& rows, const DatasetRow& row, Visitor&& visit) {
    for_each_core_cell(row, visit);
    if (row.rankings) {
        for (size_t i = 0; i < kRankingCount; ++i) {
            const bool numeric = std::find(kNumericRankings.begin(), kNumericRankings.end(), i) != kNumericRankings.end();
            if (numeric) visit.decimal((*row.rankings)[i]);
            else visit.text((*row.rankings)[i]);
        }
    }
    if (rows.screening()) {
        for (std::string_view value : row.screening) visit.text(value);
    }
    if (rows.choices().title_abstract) {
        for (std::string_view value : row.title_abstract) visit.text(value);
    }
    for (std::string_view value : row.original) visit.text(value);
}
