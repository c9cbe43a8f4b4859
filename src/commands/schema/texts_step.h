#pragma once
// The data half of schema step 10: every paper's original row moves from
// papers into paper_texts, with the abstract and keywords read from it as an
// import of its file reads them, and papers loses the column.
#include <string_view>

#include "core/result.h"
#include "core/sqlite.h"
#include "sources/record_mapping.h"

// Runs inside the step's transaction, after paper_texts was created.
Status move_texts_out_of_papers(Database& database);

// The abstract and keywords of an original row saved as JSON text (a row that
// is not an object of texts has none), read as an import of `source_format` reads them.
RecordTexts texts_of_original_json(std::string_view source_format, std::string_view original_record_json);
