// The dataset as RIS, the tagged format every reference manager reads: one
// record per paper from "TY" to "ER", one line per value.
#include "commands/project/citation_fields.h"
#include "commands/project/export_file.h"
#include "commands/project/exports.h"
#include "core/text.h"

namespace {

std::string_view ris_type(WorkKind kind) {
    switch (kind) {
        case WorkKind::journal_article: return "JOUR";
        case WorkKind::conference_paper: return "CPAPER";
        case WorkKind::book: return "BOOK";
        case WorkKind::chapter: return "CHAP";
        case WorkKind::thesis: return "THES";
        case WorkKind::report: return "RPRT";
        case WorkKind::generic: return "GEN";
    }
    return "GEN";
}

// Appends "TG  - value" with the value on one line: a line break inside a
// value would start a line that readers take for a tag or a continuation.
void tag(std::string& out, std::string_view name, std::string_view value) {
    value = trim(value);
    if (value.empty()) return;
    out.append(name).append("  - ");
    size_t copied = 0;  // text between line breaks is copied in runs
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c != '\r' && c != '\n' && c != '\t') continue;
        out.append(value.data() + copied, i - copied);
        if (copied != i) out.push_back(' ');  // one space for a run of breaks
        copied = i + 1;
    }
    out.append(value.data() + copied, value.size() - copied);
    out.append("\r\n");
}

void append_ris_record(const DatasetRows& rows, const DatasetRow& row, std::string& out) {
    const CitationFields fields = citation_fields(row);
    tag(out, "TY", ris_type(fields.kind));
    // The reference type is coarse ("JOUR" for reviews and letters too); M3
    // carries the document type itself, as databases write it.
    tag(out, "M3", row.document_type);
    tag(out, "TI", row.title);
    for (std::string_view author : fields.authors) tag(out, "AU", author);
    if (row.year) tag(out, "PY", std::to_string(*row.year));
    tag(out, "T2", row.journal);
    tag(out, "VL", fields.volume);
    tag(out, "IS", fields.issue);
    tag(out, "SP", fields.start_page.empty() ? fields.article_number : fields.start_page);
    tag(out, "EP", fields.end_page);
    tag(out, "SN", row.issn);
    tag(out, "DO", bare_doi(row.doi));
    tag(out, "AB", fields.abstract);
    for (std::string_view keyword : fields.keywords) tag(out, "KW", keyword);
    if (auto decision = decision_keyword(rows, row)) tag(out, "KW", *decision);
    tag(out, "LA", row.language);
    tag(out, "PB", fields.publisher);
    tag(out, "UR", fields.url);
    if (row.citations) tag(out, "N1", "Cited by: " + std::to_string(*row.citations));
    for (const std::string& note : citation_notes(rows, row)) tag(out, "N1", note);
    out.append("ER  - \r\n\r\n");
}

}  // namespace

Result<ExportSummary> export_dataset_ris(const std::string& project_path, const std::string& destination_path,
                                         bool include_rankings, [[maybe_unused]] bool include_original,
                                         const std::optional<std::string>& screening_rule_id, bool include_title_abstract) {
    Database database = TRY(open_project_for_export(project_path, destination_path));
    DatasetChoices choices{include_rankings, false, screening_rule_id.value_or(""), true, include_title_abstract};
    DatasetRows rows = TRY(DatasetRows::start(database, std::move(choices)));
    return write_text_export(destination_path, "ris", "", [&] { return rows.next(); },
                             [&](const DatasetRow& row, std::string& out) -> Status {
                                 append_ris_record(rows, row, out);
                                 return {};
                             });
}
