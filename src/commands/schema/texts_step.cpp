#include "commands/schema/texts_step.h"

#include <simdjson.h>

#include <algorithm>

#include "commands/schema/paper_texts.h"

namespace {

// A paper whose import row is missing is read as a table row.
constexpr std::string_view kSelectOriginals = R"sql(SELECT p.id, p.original_record_json, COALESCE(i.source_format, '')
             FROM papers p LEFT JOIN imports i ON i.id = p.import_id
             ORDER BY p.rowid)sql";
constexpr std::string_view kDropOriginals = "ALTER TABLE papers DROP COLUMN original_record_json";

// The text fields of an original row in key order; a row that is not an object
// of texts gives none, and its texts stay empty (the row itself moves as it is).
OrderedFields original_fields(simdjson::dom::parser& parser, std::string_view json) {
    OrderedFields fields;
    simdjson::dom::object object;
    if (parser.parse(json.data(), json.size()).get_object().get(object)) return {};
    for (auto [key, value] : object) {
        std::string_view text;
        if (!value.get_string().get(text)) fields.emplace_back(std::string(key), std::string(text));
    }
    std::sort(fields.begin(), fields.end());
    return fields;
}

}  // namespace

RecordTexts texts_of_original_json(std::string_view source_format, std::string_view original_record_json) {
    simdjson::dom::parser parser;
    return texts_of_original(source_format, original_fields(parser, original_record_json));
}

Status move_texts_out_of_papers(Database& database) {
    {
        // Both statements end before the column goes: SQLite alters no table a statement is using.
        Statement select = TRY(database.prepare(kSelectOriginals));
        PaperTextsWriter writer = TRY(PaperTextsWriter::prepare(database));
        simdjson::dom::parser parser;
        while (TRY(select.step())) {
            const std::string_view paper_id = TRY(select.column_text_view(0));
            const std::string_view original = TRY(select.column_text_view(1));
            const std::string_view source_format = TRY(select.column_text_view(2));
            const RecordTexts texts = texts_of_original(source_format, original_fields(parser, original));
            TRY_VOID(writer.write(paper_id, texts.abstract, texts.author_keywords, texts.index_keywords, original));
        }
    }
    return database.execute(kDropOriginals);
}
