#pragma once
// What an import will do, before anything is written: counts, issues with
// guidance, samples, the year spread and the journals with their matches.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/import/columns.h"
#include "commands/import/matching.h"
#include "core/json.h"
#include "core/result.h"

struct ImportIssue {
    std::string kind;
    uint64_t count = 0;
    std::string guidance;
};

struct PaperPreview {
    std::string title;
    std::string authors;
    std::optional<int32_t> year;
    std::string journal;
    std::optional<uint32_t> citations;
    std::string doi;
    std::string issn;
};

struct ImportPreview {
    std::string source_path;
    std::string file_name;
    std::string source_format;
    std::string confidence;
    uint64_t total_records = 0;
    uint64_t ready_records = 0;
    uint64_t mapped_fields = 0;
    uint64_t unique_journals = 0;
    uint64_t matched_journals = 0;
    std::optional<int32_t> year_min;
    std::optional<int32_t> year_max;
    std::map<int32_t, uint64_t> years;
    std::vector<ImportIssue> issues;
    std::vector<PaperPreview> papers;
    std::vector<JournalMatchPreview> journals;
};

struct SourceFileSummary {
    std::string file_name;
    std::string source_format;
    uint64_t total_records = 0;
    uint64_t kept_records = 0;
    uint64_t duplicate_records = 0;
};

struct DuplicateSample {
    std::string file_name;
    std::string title;
    std::optional<int32_t> year;
    std::string journal;
    std::string doi;
    std::string matched_on;
};

struct MultiImportPreview {
    ImportPreview combined;
    std::vector<SourceFileSummary> files;
    uint64_t duplicate_records = 0;
    std::vector<DuplicateSample> duplicate_samples;
};

Json to_json(const ImportIssue& issue);
Json to_json(const PaperPreview& paper);
Json to_json(const ImportPreview& preview);
Json to_json(const SourceFileSummary& summary);
Json to_json(const DuplicateSample& sample);
Json to_json(const MultiImportPreview& preview);

Result<MultiImportPreview> scan_sources(const std::vector<std::string>& paths, const SourceMappings& mappings);

Result<ImportPreview> inspect_import(const std::string& path);
Result<MultiImportPreview> inspect_import_many(const std::vector<std::string>& paths, const SourceMappings& mappings);
