/*
 * Stores and fetches the long texts of a paper, one row per paper id. The two SQL texts mirror
 * each other: what the insert turns into NULL, the select turns back into an empty string.
 */
#include "commands/schema/paper_texts.h"

namespace {

// A plain INSERT, so a second row for the same paper_id fails on the primary key.
constexpr std::string_view kInsertTexts = R"sql(INSERT INTO paper_texts(
                    paper_id, abstract, author_keywords, index_keywords, original_record_json
                ) VALUES (?1, NULLIF(?2, ''), NULLIF(?3, ''), NULLIF(?4, ''), ?5))sql";
// The column order must match the field order of PaperTexts, which is filled by position.
constexpr std::string_view kSelectTexts = R"sql(SELECT COALESCE(abstract, ''), COALESCE(author_keywords, ''),
                    COALESCE(index_keywords, ''), original_record_json
             FROM paper_texts WHERE paper_id = ?1)sql";

}  // namespace

Result<PaperTextsWriter> PaperTextsWriter::prepare(Database& database) {
    return PaperTextsWriter(TRY(database.prepare(kInsertTexts)));
}

Status PaperTextsWriter::write(std::string_view paper_id, std::string_view abstract, std::string_view author_keywords,
                               std::string_view index_keywords, std::string_view original_record_json) {
    return insert_.execute(paper_id, abstract, author_keywords, index_keywords, original_record_json);
}

Result<std::optional<PaperTexts>> read_paper_texts(Database& database, std::string_view paper_id) {
    const char* unreadable = "The texts of the paper could not be read.";
    Statement select = TRY(with_sentence(database.prepare(kSelectTexts), unreadable));
    TRY_VOID(with_sentence(select.bind(1, paper_id), unreadable));
    // Finding no row is a success with an empty optional, not an error.
    if (!TRY(with_sentence(select.step(), unreadable))) return std::optional<PaperTexts>();
    // Inside the lambda a failed TRY leaves only the lambda, so the four column reads share one
    // error sentence below.
    auto read = [&]() -> Result<PaperTexts> {
        return PaperTexts{TRY(select.column_text(0)), TRY(select.column_text(1)), TRY(select.column_text(2)),
                          TRY(select.column_text(3))};
    }();
    return std::optional<PaperTexts>(TRY(with_sentence(std::move(read), "The texts of the paper are damaged.")));
}
