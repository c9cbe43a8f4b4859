#pragma once
// The long texts of each paper, kept in paper_texts beside its row in papers
// (one row each, keyed by the paper's id): its abstract and keywords as the
// source gave them, and the whole original row as a JSON object. Lists, sorts
// and screening read papers alone and never pay for them.
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/sqlite.h"

struct PaperTexts {
    std::string abstract;         // empty when the source gave none
    std::string author_keywords;  // "a; b; c" as the source wrote them
    std::string index_keywords;   // the database's own keywords (Index Keywords, Keywords Plus, MeSH)
    std::string original_record_json;
};

// Adds paper_texts rows through one prepared statement. An empty abstract or
// keyword text is stored as NULL.
class PaperTextsWriter {
public:
    static Result<PaperTextsWriter> prepare(Database& database);
    Status write(std::string_view paper_id, std::string_view abstract, std::string_view author_keywords,
                 std::string_view index_keywords, std::string_view original_record_json);

private:
    explicit PaperTextsWriter(Statement insert) : insert_(std::move(insert)) {}
    Statement insert_;
};

// The texts of one paper; nothing when the paper has no texts row.
Result<std::optional<PaperTexts>> read_paper_texts(Database& database, std::string_view paper_id);
