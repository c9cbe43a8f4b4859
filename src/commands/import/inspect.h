/*
 * scan_sources fills a MultiImportPreview with one combined preview, a summary per file and
 * samples of the duplicates. The two inspect functions are thin entries to that same scan.
 */
#pragma once
// What an import will do, before anything is written: counts, issues with
// guidance, samples, the year spread and the journals with their matches.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/project/dataset_overview.h"
#include "core/json.h"
#include "core/result.h"
#include "sources/columns.h"

struct SourceFileSummary {
    std::string file_name;
    std::string source_format;
    uint64_t total_records = 0;
    // kept_records plus duplicate_records can be lower than total_records, because untitled and
    // cut-off records count only in the total.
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
    // The full count; duplicate_samples stops at 50 entries.
    uint64_t duplicate_records = 0;
    std::vector<DuplicateSample> duplicate_samples;
};

Json to_json(const SourceFileSummary& summary);
Json to_json(const DuplicateSample& sample);
Json to_json(const MultiImportPreview& preview);

Result<MultiImportPreview> scan_sources(const std::vector<std::string>& paths, const SourceMappings& mappings);

Result<ImportPreview> inspect_import(const std::string& path);
Result<MultiImportPreview> inspect_import_many(const std::vector<std::string>& paths, const SourceMappings& mappings);
