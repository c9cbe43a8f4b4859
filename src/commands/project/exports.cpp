#include "commands/project/exports.h"

#include <simdjson.h>

#include <array>
#include <filesystem>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "commands/import/matching.h"
#include "commands/project/dataset_file.h"
#include "commands/schema/migrations.h"
#include "core/atomic_file.h"
#include "core/csv_writer.h"
#include "core/decimal_text.h"

namespace {

constexpr std::string_view kReadOriginals = "SELECT original_record_json FROM papers";

constexpr std::string_view kDatasetRows = R"sql(SELECT p.title, COALESCE(p.authors_raw, ''), p.publication_year,
                        COALESCE(p.source_title, ''), p.citation_count,
                        COALESCE(p.doi, ''), COALESCE(p.issn, ''),
                        p.original_record_json,
                        ps.decision, ps.qualifying_list, ps.qualifying_grade, ps.reason
                 FROM papers p
                 LEFT JOIN paper_screening ps
                     ON ps.paper_id = p.id AND ps.rule_id = ?1
                 ORDER BY p.rowid)sql";

constexpr std::string_view kProjectRows = R"sql(SELECT title, COALESCE(authors_raw, ''), publication_year,
                        COALESCE(source_title, ''), citation_count,
                        COALESCE(doi, ''), COALESCE(issn, '')
                 FROM papers ORDER BY rowid)sql";

constexpr std::array<std::string_view, 7> kCoreHeaders = {"Title", "Authors", "Year", "Source title",
                                                          "Cited by", "DOI", "ISSN"};
constexpr std::array<std::string_view, 9> kRankingHeaders = {
    "ABDC 2025", "ABS/AJG 2024",       "FT50", "Scopus CiteScore",  "CiteScore quartile",
    "SNIP",      "SJR",                "Publisher", "Ranking matched by"};
constexpr std::array<std::string_view, 4> kScreeningHeaders = {"Screening decision", "Qualifying list",
                                                               "Qualifying grade", "Screening reason"};

// Column positions in both row statements.
enum Column { kTitle, kAuthors, kYear, kJournal, kCitations, kDoi, kIssn, kOriginal, kDecision };

// The fields of a record's original row, read as a JSON object whose values are all text.
class OriginalRecordReader {
public:
    using Fields = std::vector<std::pair<std::string_view, std::string_view>>;

    // The fields of `text`, or nothing when it is not such an object. The views
    // stay valid until the next read.
    const Fields* read(std::string_view text) {
        fields_.clear();
        simdjson::dom::object object;
        if (parser_.parse(text.data(), text.size()).get_object().get(object)) return nullptr;
        for (auto [key, value] : object) {
            std::string_view text_value;
            if (value.get_string().get(text_value)) return nullptr;
            fields_.emplace_back(key, text_value);
        }
        return &fields_;
    }

private:
    simdjson::dom::parser parser_;
    Fields fields_;
};

// The keys of every record's original row, in byte order.
Result<std::vector<std::string>> collect_original_keys(Database& database) {
    Statement rows = TRY(with_sentence(database.prepare(kReadOriginals), "The source records could not be prepared."));
    OriginalRecordReader reader;
    std::set<std::string, std::less<>> keys;
    bool more = TRY(with_sentence(rows.step(), "The source records could not be read."));
    for (; more; more = TRY(with_sentence(rows.step(), "A source record is damaged."))) {
        std::string_view text = TRY(with_sentence(rows.column_text_view(0), "A source record is damaged."));
        const auto* fields = reader.read(text);
        if (!fields) continue;
        for (const auto& [key, value] : *fields) {
            if (keys.find(key) == keys.end()) keys.emplace(key);
        }
    }
    return std::vector<std::string>(keys.begin(), keys.end());
}

// The nine ranking values of one journal, formatted once per export.
using RankingFields = std::array<std::string, 9>;

RankingFields ranking_fields(const JournalMatchPreview& match) {
    auto number = [](const std::optional<double>& value) { return value ? shortest_decimal(*value) : std::string(); };
    return {match.abdc2025.value_or(""),
            match.abs.value_or(""),
            match.ft50 ? "Yes" : "",
            number(match.cite_score),
            match.cite_score_quartile.value_or(""),
            number(match.snip),
            number(match.sjr),
            match.publisher.value_or(""),
            match.matched_by == "Unmatched" ? "" : match.matched_by};
}

// The matcher runs once per distinct (source title, ISSN) of an export.
class RankingCache {
public:
    const RankingFields& fields(std::string_view title, std::string_view issn) {
        key_.assign(std::to_string(title.size())).append(":").append(title).append(issn);
        auto it = cache_.find(key_);
        if (it == cache_.end()) {
            it = cache_.emplace(key_, ranking_fields(match_journal_in(*index_, title, issn, 0))).first;
        }
        return it->second;
    }

private:
    std::shared_ptr<const RankingIndex> index_ = ranking_index();
    std::unordered_map<std::string, RankingFields> cache_;
    std::string key_;
};

// One record being appended to the export's buffer, field by field.
class Record {
public:
    explicit Record(std::string& out) : out_(out) {}

    void field(std::string_view text) {
        if (!first_) out_.push_back(',');
        first_ = false;
        append_csv_field(out_, text);
    }
    template <class Integer>
    void number(const std::optional<Integer>& value) {
        field(value ? std::to_string(*value) : std::string());
    }

private:
    std::string& out_;
    bool first_ = true;
};

// The seven core fields of the current row, with the message of each column.
Status append_core_fields(const Statement& row, Record& line) {
    line.field(TRY(with_sentence(row.column_text_view(kTitle), "A title value is damaged.")));
    line.field(TRY(with_sentence(row.column_text_view(kAuthors), "An author value is damaged.")));
    line.number(TRY(with_sentence(row.column_optional_int<int32_t>(kYear), "A year value is damaged.")));
    line.field(TRY(with_sentence(row.column_text_view(kJournal), "A journal value is damaged.")));
    line.number(TRY(with_sentence(row.column_optional_int<uint32_t>(kCitations), "A citation value is damaged.")));
    line.field(TRY(with_sentence(row.column_text_view(kDoi), "A DOI value is damaged.")));
    line.field(TRY(with_sentence(row.column_text_view(kIssn), "An ISSN value is damaged.")));
    return {};
}

// What the dataset export adds after the core fields.
struct DatasetOptions {
    bool rankings = false;
    bool screening = false;
    std::vector<std::string> original_keys;
    bool original = false;
};

class DatasetRowWriter {
public:
    explicit DatasetRowWriter(DatasetOptions options)
        : options_(std::move(options)), values_(options_.original_keys.size()) {}

    Status append(const Statement& row, Record& line) {
        TRY_VOID(append_core_fields(row, line));
        if (options_.rankings) {
            const auto title = TRY(with_sentence(row.column_text_view(kJournal), "A journal value is damaged."));
            const auto issn = TRY(with_sentence(row.column_text_view(kIssn), "An ISSN value is damaged."));
            for (const auto& field : rankings_.fields(title, issn)) line.field(field);
        }
        if (options_.screening) {
            const std::array<const char*, 4> damaged = {"A decision value is damaged.", "A list value is damaged.",
                                                        "A grade value is damaged.", "A reason value is damaged."};
            for (int i = 0; i < 4; ++i) {
                line.field(TRY(with_sentence(row.column_optional_text_view(kDecision + i), damaged[i])));
            }
        }
        if (options_.original) TRY_VOID(append_original(row, line));
        return {};
    }

private:
    // The record's value for every collected key, or empty; an unreadable row counts as an empty object.
    Status append_original(const Statement& row, Record& line) {
        const auto text = TRY(with_sentence(row.column_text_view(kOriginal), "A source record is damaged."));
        std::fill(values_.begin(), values_.end(), std::string_view());
        if (const auto* fields = reader_.read(text)) {
            const auto& keys = options_.original_keys;
            for (const auto& [key, value] : *fields) {
                auto it = std::lower_bound(keys.begin(), keys.end(), key);
                if (it != keys.end() && *it == key) values_[static_cast<size_t>(it - keys.begin())] = value;
            }
        }
        for (std::string_view value : values_) line.field(value);
        return {};
    }

    DatasetOptions options_;
    RankingCache rankings_;
    OriginalRecordReader reader_;
    std::vector<std::string_view> values_;
};

// Refuses before anything is opened: no project, or a destination already taken.
Status check_paths(const std::string& project_path, const std::string& destination_path) {
    if (!has_dataset_file(project_path)) return fail("Open a valid Vantrel project before exporting.");
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(destination_path, ec))) {
        return fail("Choose a new filename for this export.");
    }
    return {};
}

// "out.csv" and "out" both write "out.csv.creating" until the export is complete.
std::filesystem::path temporary_path_for(const std::string& destination_path) {
    return std::filesystem::path(destination_path).replace_extension("csv.creating");
}

// Writes the header and one line per row of `rows`, then moves the file into place.
template <class AppendRow>
Result<ExportSummary> write_export(const std::string& destination_path, std::string_view header, Statement& rows,
                                   AppendRow&& append_row) {
    AtomicFile file = TRY(with_sentence(
        AtomicFile::create(destination_path, temporary_path_for(destination_path), AtomicFile::Existing::refuse),
        "The export file could not be created at that location."));
    TRY_VOID(with_sentence(file.write(header), "The export header could not be written."));

    ExportSummary summary{destination_path, 0};
    std::string lines;
    constexpr size_t kChunk = 1 << 16;
    bool more = TRY(with_sentence(rows.step(), "The project records could not be read for export."));
    for (; more; more = TRY(with_sentence(rows.step(), "A project record could not be read for export."))) {
        Record record(lines);
        TRY_VOID(append_row(rows, record));
        lines.push_back('\n');
        ++summary.record_count;
        if (lines.size() >= kChunk) {
            TRY_VOID(with_sentence(file.write(lines), "A project record could not be exported."));
            lines.clear();
        }
    }
    TRY_VOID(with_sentence(file.write(lines), "A project record could not be exported."));
    TRY_VOID(with_sentence(file.finish(), "The export file could not be finalized."));
    TRY_VOID(with_sentence(file.move_into_place(), "The export file could not be activated."));
    return summary;
}

std::string header_line(std::initializer_list<std::span<const std::string_view>> groups) {
    std::vector<std::string_view> headers;
    for (auto group : groups) headers.insert(headers.end(), group.begin(), group.end());
    std::string line;
    append_csv_record(line, headers);
    return line;
}

}  // namespace

Json to_json(const ExportSummary& summary) {
    Json out = Json::object();
    out["destinationPath"] = summary.destination_path;
    out["recordCount"] = summary.record_count;
    return out;
}

Result<ExportSummary> export_dataset_csv(const std::string& project_path, const std::string& destination_path,
                                         bool include_rankings, bool include_original,
                                         const std::optional<std::string>& screening_rule_id) {
    TRY_VOID(check_paths(project_path, destination_path));
    Database database =
        TRY(open_dataset_file(project_path, "Open a valid Vantrel project before exporting.", "The project could not be opened."));
    TRY(migrate(database));
    // Any id that is not empty adds the screening columns; an id of no run leaves them empty.
    const std::string rule_id = screening_rule_id.value_or("");

    DatasetOptions options{include_rankings, !rule_id.empty(), {}, include_original};
    if (include_original) options.original_keys = TRY(collect_original_keys(database));
    std::vector<std::string> original_headers;
    for (const auto& key : options.original_keys) original_headers.push_back("Source: " + key);
    std::vector<std::string_view> original_header_views(original_headers.begin(), original_headers.end());
    const std::string header = header_line({kCoreHeaders,
                                            options.rankings ? std::span<const std::string_view>(kRankingHeaders)
                                                             : std::span<const std::string_view>(),
                                            options.screening ? std::span<const std::string_view>(kScreeningHeaders)
                                                              : std::span<const std::string_view>(),
                                            original_header_views});

    Statement rows = TRY(with_sentence(database.prepare(kDatasetRows), "The project records could not be prepared for export."));
    TRY_VOID(with_sentence(rows.bind(1, rule_id), "The project records could not be read for export."));
    DatasetRowWriter writer(std::move(options));
    return write_export(destination_path, header, rows,
                        [&](const Statement& row, Record& line) { return writer.append(row, line); });
}

Result<ExportSummary> export_project_csv(const std::string& project_path, const std::string& destination_path) {
    TRY_VOID(check_paths(project_path, destination_path));
    Database database = TRY(open_dataset_file(project_path, "Open a valid Vantrel project before exporting.",
                                              "The project could not be opened for export."));
    Statement rows = TRY(with_sentence(database.prepare(kProjectRows), "The project records could not be prepared for export."));
    return write_export(destination_path, header_line({kCoreHeaders}), rows, append_core_fields);
}
