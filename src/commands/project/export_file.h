#pragma once
// What every export file shares: the project opened for export with the
// destination checked, and a text file streamed to a temporary sibling
// and renamed into place only when it is complete.
#include <string>
#include <string_view>

#include "commands/project/dataset_rows.h"
#include "commands/project/exports.h"
#include "core/atomic_file.h"
#include "core/sqlite.h"

/// What the dataset rows read for an export's options: citation formats (RIS,
/// BibTeX) read every field of the original row and never the original columns.
DatasetChoices dataset_choices(const DatasetExportOptions& options, bool citation_format);

/// Opens the project read only for an export, and refuses a destination already taken.
Result<Database> open_project_for_export(const std::string& project_path, const std::string& destination_path);

/// The new temporary sibling of `destination_path`: "out.ris" and "out" both
/// write under "out.ris.creating" and a suffix of this export's own.
Result<AtomicFile> create_export_file(const std::string& destination_path, std::string_view extension);

/// Writes out the file and moves it onto its final name.
Status finish_export_file(AtomicFile& file);

/// A text export: `head`, then what `append_row` adds to the buffer for each
/// paper that `next_row` gives (null after the last), then `tail`, written in chunks.
template <class NextRow, class AppendRow>
Result<ExportSummary> write_text_export(const std::string& destination_path, std::string_view extension,
                                        std::string_view head, NextRow&& next_row, AppendRow&& append_row,
                                        std::string_view tail = {}) {
    AtomicFile file = TRY(create_export_file(destination_path, extension));
    TRY_VOID(with_sentence(file.write(head), "The export header could not be written."));
    ExportSummary summary{destination_path, 0};
    std::string buffer;
    constexpr size_t kChunk = 1 << 16;
    while (const DatasetRow* row = TRY(next_row())) {
        TRY_VOID(append_row(*row, buffer));
        ++summary.record_count;
        if (buffer.size() >= kChunk) {
            TRY_VOID(with_sentence(file.write(buffer), "A project record could not be exported."));
            buffer.clear();
        }
    }
    buffer.append(tail);
    TRY_VOID(with_sentence(file.write(buffer), "A project record could not be exported."));
    TRY_VOID(finish_export_file(file));
    return summary;
}
