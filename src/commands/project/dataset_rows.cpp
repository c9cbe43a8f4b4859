/*
 * Streams a project's papers from one SQL statement, handing out the same reused row each time.
 * DatasetRows::start scans the original records for their keys if asked, then prepares and binds
 * the statement and keeps everything in a State on the heap. Each call to next steps the statement
 * and has the State fill the row, starting with the core fields because the ranking lookup needs
 * the journal and ISSN. The row holds views and pointers into that State, so a caller must use or
 * copy its values before the next call.
 */
#include "commands/project/dataset_rows.h"

#include <simdjson.h>

#include <algorithm>
#include <set>
#include <unordered_map>

#include "core/decimal_text.h"
#include "journals/matching.h"

namespace {

// No order is asked for, because the keys are sorted as they are collected.
constexpr std::string_view kReadOriginals = "SELECT original_record_json FROM paper_texts";

// The left joins keep a paper that has no import, original record, screening result or decision.
// The rule is tested in the join and not in a WHERE clause, which would drop the papers that rule
// never screened. A paper without an original record yields '{}', which reads as an object with no
// fields and not as an unreadable one. The column order must agree with Column.
constexpr std::string_view kDatasetRows = R"sql(SELECT p.title, COALESCE(p.authors_raw, ''), p.publication_year,
                        COALESCE(p.source_title, ''), p.citation_count,
                        COALESCE(p.doi, ''), COALESCE(p.issn, ''),
                        COALESCE(t.original_record_json, '{}'),
                        ps.decision, ps.qualifying_list, ps.qualifying_grade, ps.reason,
                        CASE ad.decision WHEN 'include' THEN 'included' WHEN 'exclude' THEN 'excluded'
                            ELSE ad.decision END, ar.label, ad.note,
                        COALESCE(i.source_file_name, '')
                 FROM papers p
                 LEFT JOIN imports i ON i.id = p.import_id
                 LEFT JOIN paper_texts t ON t.paper_id = p.id
                 LEFT JOIN paper_screening ps
                     ON ps.paper_id = p.id AND ps.rule_id = ?1
                 LEFT JOIN abstract_decisions ad ON ad.paper_id = p.id
                 LEFT JOIN abstract_exclusion_reasons ar ON ar.id = ad.reason_id
                 ORDER BY p.rowid)sql";

// The dataset rows with the document type and language that citation formats also carry.
constexpr std::string_view kCitationRows = R"sql(SELECT p.title, COALESCE(p.authors_raw, ''), p.publication_year,
                        COALESCE(p.source_title, ''), p.citation_count,
                        COALESCE(p.doi, ''), COALESCE(p.issn, ''),
                        COALESCE(t.original_record_json, '{}'),
                        ps.decision, ps.qualifying_list, ps.qualifying_grade, ps.reason,
                        CASE ad.decision WHEN 'include' THEN 'included' WHEN 'exclude' THEN 'excluded'
                            ELSE ad.decision END, ar.label, ad.note,
                        COALESCE(i.source_file_name, ''),
                        COALESCE(p.document_type, ''), COALESCE(p.language, '')
                 FROM papers p
                 LEFT JOIN imports i ON i.id = p.import_id
                 LEFT JOIN paper_texts t ON t.paper_id = p.id
                 LEFT JOIN paper_screening ps
                     ON ps.paper_id = p.id AND ps.rule_id = ?1
                 LEFT JOIN abstract_decisions ad ON ad.paper_id = p.id
                 LEFT JOIN abstract_exclusion_reasons ar ON ar.id = ad.reason_id
                 ORDER BY p.rowid)sql";

// In the order of columns 0 to 6, which is also the order for_each_core_cell visits.
constexpr std::array<std::string_view, 7> kCoreHeaders = {"Title", "Authors", "Year", "Source title",
                                                          "Cited by", "DOI", "ISSN"};
constexpr std::array<std::string_view, kRankingCount> kRankingHeaders = {
    "ABDC 2025", "ABS/AJG 2024", "FT50", "SJR quartile", "SJR 2024", "Publisher", "Ranking matched by"};
// Names for columns 8 to 11, in the order read_row copies them.
constexpr std::array<std::string_view, 4> kScreeningHeaders = {"Screening decision", "Qualifying list",
                                                               "Qualifying grade", "Screening reason"};
// Names for columns 12 to 14.
constexpr std::array<std::string_view, 3> kTitleAbstractHeaders = {"Title/abstract decision", "Exclusion reason", "Note"};

// Column positions in the row statements.
enum Column { kTitle, kAuthors, kYear, kJournal, kCitations, kDoi, kIssn, kOriginal, kDecision, kTitleAbstractDecision = 12, kSourceFile = 15, kDocumentType,
              // Counting goes on from kSourceFile = 15, so the document type is column 16 and the
              // language 17; only kCitationRows selects these two.
              kLanguage };

// The fields of a record's original row, read as a JSON object whose values are all text.
class OriginalRecordReader {
public:
    // The fields of `text`, or nothing when it is not such an object. The views
    // stay valid until the next read.
    const SourceFields* read(std::string_view text) {
        // Also discards what an earlier read left behind when it stopped halfway at a value that
        // was not text.
        fields_.clear();
        simdjson::dom::object object;
        // An error from parsing carries through get_object, so this one test covers both malformed
        // JSON and a valid value that is not an object.
        if (parser_.parse(text.data(), text.size()).get_object().get(object)) return nullptr;
        for (auto [key, value] : object) {
            std::string_view text_value;
            // One number, null or nested value makes the whole record unreadable: {"a":"x","b":1}
            // gives nothing, not just "a".
            if (value.get_string().get(text_value)) return nullptr;
            // The views point into the parser's document, which the next parse reuses.
            fields_.emplace_back(key, text_value);
        }
        return &fields_;
    }

private:
    simdjson::dom::parser parser_;
    SourceFields fields_;
};

// The keys of every record's original row, in byte order.
Result<std::vector<std::string>> collect_original_keys(Database& database) {
    // Needs a full pass over the records before the first paper is read, since the header row must
    // name every key that any record has.
    Statement rows = TRY(with_sentence(database.prepare(kReadOriginals), "The source records could not be prepared."));
    OriginalRecordReader reader;
    // The transparent comparison lets a view be looked up without first building a string, which
    // matters because most lookups repeat a known key.
    std::set<std::string, std::less<>> keys;
    bool more = TRY(with_sentence(rows.step(), "The source records could not be read."));
    for (; more; more = TRY(with_sentence(rows.step(), "A source record is damaged."))) {
        std::string_view text = TRY(with_sentence(rows.column_text_view(0), "A source record is damaged."));
        const auto* fields = reader.read(text);
        // An unreadable record adds no keys and does not stop the export; read_original later
        // leaves its cells empty.
        if (!fields) continue;
        for (const auto& [key, value] : *fields) {
            if (keys.find(key) == keys.end()) keys.emplace(key);
        }
    }
    // The set's sorted order carries over to the vector, and read_original's binary search depends
    // on it.
    return std::vector<std::string>(keys.begin(), keys.end());
}

// Flattens a match into text cells, where a missing value becomes an empty cell. FT50 membership
// is "Yes" or empty, and the matcher's "Unmatched" is turned into an empty cell too.
RankingFields ranking_fields(const JournalMatchPreview& match) {
    // An absent number stays empty, so it cannot be mistaken for a real 0.
    auto number = [](const std::optional<double>& value) { return value ? shortest_decimal(*value) : std::string(); };
    return {match.abdc2025.value_or(""),
            match.abs.value_or(""),
            match.ft50 ? "Yes" : "",
            match.cite_score_quartile.value_or(""),
            number(match.sjr),
            match.publisher.value_or(""),
            match.matched_by == "Unmatched" ? "" : match.matched_by};
}

// The matcher runs once per distinct (source title, ISSN) of an export.
class RankingCache {
public:
    // The returned reference stays valid as more journals are added, because an unordered_map does
    // not move its elements when it grows. The row can therefore keep a pointer to it.
    const RankingFields& fields(std::string_view title, std::string_view issn) {
        // The title's length marks where the ISSN begins. Without it, title "ab" with ISSN "c" and
        // title "a" with ISSN "bc" would share a key; now they are "2:abc" and "1:abc". The buffer
        // is a member so that its memory is reused from row to row.
        key_.assign(std::to_string(title.size())).append(":").append(title).append(issn);
        auto it = cache_.find(key_);
        if (it == cache_.end()) {
            if (!index_) index_ = ranking_index();
            it = cache_.emplace(key_, ranking_fields(match_journal_in(*index_, title, issn, 0))).first;
        }
        return it->second;
    }

private:
    // Holding the shared pointer keeps one index in use for all lookups of this export.
    std::shared_ptr<const RankingIndex> index_;  // taken at the first lookup
    std::unordered_map<std::string, RankingFields> cache_;
    std::string key_;
};

}  // namespace

// Stops at the first damaged column, so after a failure `out` may hold a mix of new and earlier
// values.
Status read_core_fields(const Statement& row, DatasetRow& out) {
    out.title = TRY(with_sentence(row.column_text_view(kTitle), "A title value is damaged."));
    out.authors = TRY(with_sentence(row.column_text_view(kAuthors), "An author value is damaged."));
    // Read as optional, so a paper without a year is not an error.
    out.year = TRY(with_sentence(row.column_optional_int<int32_t>(kYear), "A year value is damaged."));
    out.journal = TRY(with_sentence(row.column_text_view(kJournal), "A journal value is damaged."));
    out.citations = TRY(with_sentence(row.column_optional_int<uint32_t>(kCitations), "A citation value is damaged."));
    out.doi = TRY(with_sentence(row.column_text_view(kDoi), "A DOI value is damaged."));
    out.issn = TRY(with_sentence(row.column_text_view(kIssn), "An ISSN value is damaged."));
    return {};
}

// Lives on the heap behind a unique_ptr, so moving a DatasetRows leaves the addresses that the row
// points to unchanged.
struct DatasetRows::State {
    State(DatasetChoices c, std::vector<std::string> keys, Statement s)
        : choices(std::move(c)), original_keys(std::move(keys)), statement(std::move(s)) {}

    DatasetChoices choices;
    // Sorted and without duplicates; empty unless the original fields were chosen.
    std::vector<std::string> original_keys;
    Statement statement;
    // Only selects the failure sentence in next.
    bool started = false;
    RankingCache rankings;
    OriginalRecordReader reader;
    // Runs parallel to original_keys: the value at position i belongs to the key at position i.
    std::vector<std::string_view> original_values;
    DatasetRow row;

    // The record's value for every collected key, or empty; an unreadable row counts as an empty object.
    void read_original(const SourceFields* fields) {
        // Clears the previous paper's values first, as this record may lack keys that one had.
        std::fill(original_values.begin(), original_values.end(), std::string_view());
        if (!fields) return;
        for (const auto& [key, value] : *fields) {
            // With keys {"AU", "PY", "TI"}, a field "PY" lands in position 1. lower_bound returns
            // the next larger key when there is no exact match, hence the equality test. If a
            // record repeats a key, the last value stays.
            auto it = std::lower_bound(original_keys.begin(), original_keys.end(), key);
            if (it != original_keys.end() && *it == key) original_values[static_cast<size_t>(it - original_keys.begin())] = value;
        }
    }

    // Fills the shared row from the statement's current record. Columns of parts that were not
    // chosen are not read, so a damaged value there cannot fail the export.
    Status read_row() {
        const Statement& s = statement;
        TRY_VOID(read_core_fields(s, row));
        // Must come after the core fields, whose journal and ISSN are the lookup key.
        row.rankings = choices.rankings ? &rankings.fields(row.journal, row.issn) : nullptr;
        if (!choices.screening_rule_id.empty()) {
            const std::array<const char*, 4> damaged = {"A decision value is damaged.", "A list value is damaged.",
                                                        "A grade value is damaged.", "A reason value is damaged."};
            // The four columns follow one another from kDecision, so i = 2 reads column 10, the
            // grade, and pairs it with the sentence for a damaged grade.
            for (int i = 0; i < 4; ++i) {
                row.screening[static_cast<size_t>(i)] =
                    TRY(with_sentence(s.column_optional_text_view(kDecision + i), damaged[static_cast<size_t>(i)]));
            }
        }
        if (choices.title_abstract) {
            const std::array<const char*, 3> damaged = {"A title/abstract decision is damaged.",
                                                        "An exclusion reason is damaged.", "A decision note is damaged."};
            for (int i = 0; i < 3; ++i) {
                row.title_abstract[static_cast<size_t>(i)] = TRY(with_sentence(
                    s.column_optional_text_view(kTitleAbstractDecision + i), damaged[static_cast<size_t>(i)]));
            }
        }
        if (choices.source_file) {
            row.source_file = TRY(with_sentence(s.column_text_view(kSourceFile), "A source file name is damaged."));
        }
        // Both choices share a single parse. Reading twice would invalidate the views from the
        // first read.
        if (choices.original || choices.source_fields) {
            const auto text = TRY(with_sentence(s.column_text_view(kOriginal), "A source record is damaged."));
            const SourceFields* fields = reader.read(text);
            if (choices.original) read_original(fields);
            // Points at the reader's own field list, which the next paper refills.
            row.source = choices.source_fields ? fields : nullptr;
        }
        // Follows the same choice that made start prepare kCitationRows; the other statement has
        // no such columns.
        if (choices.source_fields) {
            row.document_type = TRY(with_sentence(s.column_text_view(kDocumentType), "A document type value is damaged."));
            row.language = TRY(with_sentence(s.column_text_view(kLanguage), "A language value is damaged."));
        }
        return {};
    }
};

DatasetRows::DatasetRows(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The move operations and the destructor are defaulted here and not in the header, because
// destroying the unique_ptr needs the complete State.
DatasetRows::DatasetRows(DatasetRows&&) noexcept = default;
DatasetRows& DatasetRows::operator=(DatasetRows&&) noexcept = default;
DatasetRows::~DatasetRows() = default;

Result<DatasetRows> DatasetRows::start(Database& database, DatasetChoices choices) {
    std::vector<std::string> keys;
    // Runs before the row statement is prepared, and is skipped unless asked for because it reads
    // every original record.
    if (choices.original) keys = TRY(collect_original_keys(database));
    Statement statement = TRY(with_sentence(database.prepare(choices.source_fields ? kCitationRows : kDatasetRows),
                                            "The project records could not be prepared for export."));
    TRY_VOID(with_sentence(statement.bind(1, choices.screening_rule_id), "The project records could not be read for export."));
    // The choices are moved only now, after the statement text and the rule id have been taken
    // from them.
    auto state = std::make_unique<State>(std::move(choices), std::move(keys), std::move(statement));
    // Sized once, before the row's span is taken. Any later resize could move the buffer and leave
    // row.original pointing at freed memory.
    state->original_values.resize(state->original_keys.size());
    state->row.original = state->original_values;
    return DatasetRows(std::move(state));
}

const DatasetChoices& DatasetRows::choices() const { return state_->choices; }

const std::vector<std::string>& DatasetRows::original_keys() const { return state_->original_keys; }

// Optional blocks are appended under the same choices that make read_row fill their values.
std::vector<std::string> DatasetRows::headers() const {
    std::vector<std::string> headers(kCoreHeaders.begin(), kCoreHeaders.end());
    if (state_->choices.rankings) headers.insert(headers.end(), kRankingHeaders.begin(), kRankingHeaders.end());
    if (screening()) headers.insert(headers.end(), kScreeningHeaders.begin(), kScreeningHeaders.end());
    if (state_->choices.title_abstract) {
        headers.insert(headers.end(), kTitleAbstractHeaders.begin(), kTitleAbstractHeaders.end());
    }
    if (state_->choices.source_file) headers.emplace_back("Source file");
    // The prefix keeps an original key apart from a core column: a source field "DOI" becomes
    // "Source: DOI". Without the original choice there are no keys and nothing is added.
    for (const auto& key : state_->original_keys) headers.push_back("Source: " + key);
    return headers;
}

// A null pointer inside a successful result means the end, while a failure is an error result, so
// callers must check both. Each paper comes back at the same address with new contents.
Result<const DatasetRow*> DatasetRows::next() {
    State& s = *state_;
    // Chosen before the flag is set, so a failure on the first step speaks of the records as a
    // whole and a later one of a single record.
    const char* sentence = s.started ? "A project record could not be read for export." : "The project records could not be read for export.";
    s.started = true;
    if (!TRY(with_sentence(s.statement.step(), sentence))) return nullptr;
    TRY_VOID(s.read_row());
    return &s.row;
}
