/*
 * Turns the dataset overview and its parts into JSON with camelCase names. The preview's
 * conversion calls the one for each issue, paper and journal and gathers the results in arrays.
 */
#include "commands/project/dataset_overview.h"

Json to_json(const ImportIssue& issue) {
    return Json{{"kind", issue.kind}, {"count", issue.count}, {"guidance", issue.guidance}};
}

Json to_json(const PaperPreview& paper) {
    Json out = Json::object();
    out["title"] = paper.title;
    out["authors"] = paper.authors;
    out["year"] = optional_json(paper.year);
    out["journal"] = paper.journal;
    out["citations"] = optional_json(paper.citations);
    out["doi"] = paper.doi;
    out["issn"] = paper.issn;
    return out;
}

Json to_json(const ImportPreview& p) {
    Json out = Json::object();
    out["sourcePath"] = p.source_path;
    out["fileName"] = p.file_name;
    out["sourceFormat"] = p.source_format;
    out["confidence"] = p.confidence;
    out["totalRecords"] = p.total_records;
    out["readyRecords"] = p.ready_records;
    out["mappedFields"] = p.mapped_fields;
    out["uniqueJournals"] = p.unique_journals;
    out["matchedJournals"] = p.matched_journals;
    out["yearMin"] = optional_json(p.year_min);
    out["yearMax"] = optional_json(p.year_max);
    // JSON object names must be text, so each year is converted: 5 papers from 2021 become "2021":
    // 5. Starting from an explicit object gives {} when no paper has a year.
    Json years = Json::object();
    for (const auto& [year, count] : p.years) years[std::to_string(year)] = count;
    out["years"] = std::move(years);
    // Made as arrays from the start, so a list without entries is written as [] and a reader can
    // loop over it unchecked.
    Json issues = Json::array(), papers = Json::array(), journals = Json::array();
    for (const auto& issue : p.issues) issues.push_back(to_json(issue));
    for (const auto& paper : p.papers) papers.push_back(to_json(paper));
    for (const auto& journal : p.journals) journals.push_back(to_json(journal));
    out["issues"] = std::move(issues);
    out["papers"] = std::move(papers);
    out["journals"] = std::move(journals);
    return out;
}
