#pragma once
// The overview of a dataset the import studio shows: counts, issues with
// guidance, sample papers, the year spread and the journals with their
// matches. Inspecting files builds one before anything is written; opening a
// project builds one from what it holds.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "journals/matching.h"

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

Json to_json(const ImportIssue& issue);
Json to_json(const PaperPreview& paper);
Json to_json(const ImportPreview& preview);
