#pragma once
// The project summary: the descriptive bibliometric overview of a project,
// computed in one pass over its stored records.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/result.h"

struct TopJournal {
    std::string journal;  // the source title as stored
    uint64_t papers = 0;
    uint64_t citations = 0;
    std::optional<std::string> abdc;
    std::optional<std::string> abs;
    std::optional<std::string> quartile;
    bool verified = false;  // matched by ISSN
};

struct TopPaper {
    std::string title;
    std::string authors;
    std::optional<int32_t> year;
    std::string journal;
    uint32_t citations = 0;
};

struct TopAuthor {
    std::string author;
    uint64_t papers = 0;  // records that list the name
    uint64_t citations = 0;
};

struct ProjectSummary {
    uint64_t documents = 0;
    std::optional<int32_t> year_min;
    std::optional<int32_t> year_max;
    uint64_t sources = 0;
    uint64_t authors = 0;
    uint64_t total_citations = 0;
    double average_citations = 0;
    double cited_share = 0;
    std::optional<double> annual_growth;
    std::map<int32_t, uint64_t> documents_per_year;
    std::vector<TopJournal> top_journals;
    std::vector<TopPaper> top_papers;
    std::vector<TopAuthor> top_authors;
    std::vector<std::pair<std::string, uint64_t>> abdc_distribution;
};
Json to_json(const ProjectSummary& summary);

/// Compound annual growth of records per year in percent, from the first and
/// last years only; nothing with fewer than two years.
std::optional<double> annual_growth(const std::map<int32_t, uint64_t>& documents_per_year);

/// Reads every record of the project (without migrating it) and matches each
/// distinct journal once at the current title-matching level.
Result<ProjectSummary> project_summary(const std::string& project_path);
