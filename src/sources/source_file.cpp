/*
 * Opens a source file and turns its rows or entries into records handed to a sink. Opening settles
 * the format and, for tables, matches the header row to fields; the opened source then waits in
 * `pending_` until streaming uses it up. Streaming picks a loop by shape, converts each row or
 * entry through the record mapping, and passes it on before reading the next. The count of mapped
 * fields is known at opening for tables and Web of Science text, but only after streaming for the
 * other shapes.
 */
#include "sources/source_file.h"

#include <algorithm>
#include <array>
#include <set>

#include "sources/record_mapping.h"
#include "sources/source.h"

namespace {

// Which of the seven core fields a BibTeX file holds, over the field names of all its entries.
size_t bibtex_mapped_fields(const std::set<std::string>& names) {
    // Journal and booktitle both stand for the source title, and times-cited and note for the
    // citation count, so each pair adds at most one: names {title, journal, booktitle} give 2.
    auto has = [&](const char* name) { return names.contains(name); };
    return size_t{has("title")} + has("author") + has("year") + has("doi") + has("issn") +
           (has("journal") || has("booktitle")) + (has("times-cited") || has("note"));
}

// Marks which of the seven core fields a record holds, in ImportField order.
void note_filled_fields(const SourceRecord& record, std::array<bool, kCoreFieldCount>& filled) {
    const bool present[kCoreFieldCount] = {!record.title.empty(),        !record.authors_raw.empty(),
                                           !record.year_text.empty(),    !record.source_title.empty(),
                                           record.citation_count.has_value(), !record.doi.empty(),
                                           !record.issn.empty()};
    // Marks only accumulate: a field empty in this record stays marked if an earlier record filled
    // it.
    for (size_t i = 0; i < kCoreFieldCount; ++i) filled[i] = filled[i] || present[i];
}


}  // namespace

// What is left to stream after opening.
struct SourceFile::Pending {
    Source source;
    std::shared_ptr<const TableHeader> header;  // tables
    FieldMap map;                               // tables
};

// Once streaming has released the source, the whole file counts as read, so progress ends exactly
// at `file_size_`.
uint64_t SourceFile::bytes_streamed() const {
    return pending_ ? pending_->source.bytes_done() : file_size_;
}

// Defaulted here rather than in the header because `unique_ptr` needs the complete `Pending` to
// destroy it.
SourceFile::SourceFile(SourceFile&&) noexcept = default;
SourceFile& SourceFile::operator=(SourceFile&&) noexcept = default;
SourceFile::~SourceFile() = default;

Result<SourceFile> SourceFile::open(const std::filesystem::path& path, const ColumnMapping& mapping) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return fail("A selected file could not be opened. Choose the files again.");
    }
    Source source = TRY(open_source(path));
    TRY_VOID(source.require_entries());
    SourceFile file;
    file.file_name_ = source.file_name();
    file.file_size_ = std::filesystem::file_size(path, ec);
    // On error `file_size` returns the largest possible value, which would wreck progress figures;
    // 0 stands for unknown.
    if (ec) file.file_size_ = 0;
    file.source_format_ = source.source_format();
    // Web of Science text is taken to carry all core fields. RIS, MEDLINE and BibTeX stay at 0
    // until their records have been streamed.
    if (source.shape() == Source::Shape::tagged) file.mapped_fields_ = kCoreFieldCount;
    FieldMap map;
    std::shared_ptr<const TableHeader> header;
    if (source.shape() == Source::Shape::table) {
        map = field_map_for(source.headers(), mapping);
        if (!map.recognized()) return std::unexpected(unrecognized_columns(file.file_name_));
        file.mapped_fields_ = map.mapped_field_count();
        header = TableHeader::make(source.headers());
    }
    // The source is moved away here, so whatever is needed from it (name, format, headers) must be
    // taken before this line.
    file.pending_ = std::make_unique<Pending>(Pending{std::move(source), std::move(header), map});
    return file;
}

// Call this at most once: `pending_` is dereferenced unchecked and is empty after a completed run.
// A failure in a table row, or in reading the file, returns early and leaves `pending_` in place.
Status SourceFile::for_each_record(const RecordSink& sink) {
    Pending& pending = *pending_;
    Source& source = pending.source;
    // The entry callbacks can only answer true or false, so a sink's failure is kept here and
    // returned after the reader has stopped; `TRY_VOID` around the reader passes on only the
    // reader's own failures.
    Status status;
    switch (source.shape()) {
        case Source::Shape::table: {
            SourceRow row;
            while (TRY(source.next_row(row))) {
                TRY_VOID(sink(extract_row(std::move(row.cells), row.number, pending.map, pending.header)));
                // The cells were moved from, which leaves the vector in an unspecified state;
                // clearing gives the next read a known empty one.
                row.cells.clear();
            }
            break;
        }
        case Source::Shape::tagged:
            TRY_VOID(source.for_each_tagged_entry([&](TaggedEntry&& entry) {
                status = sink(record_from_tagged(std::move(entry)));
                return status.has_value();
            }));
            break;
        case Source::Shape::ris:
        case Source::Shape::medline: {
            const CitationFormat format =
                source.shape() == Source::Shape::ris ? CitationFormat::ris : CitationFormat::medline;
            std::array<bool, kCoreFieldCount> filled{};
            TRY_VOID(source.for_each_tagged_entry([&](TaggedEntry&& entry) {
                SourceRecord record = record_from_citation(format, std::move(entry));
                // Must run before the record is moved into the sink. Cut-off records reach the
                // sink but do not count towards the mapped fields.
                if (!record.cut_off) note_filled_fields(record, filled);
                status = sink(std::move(record));
                return status.has_value();
            }));
            mapped_fields_ = static_cast<size_t>(std::count(filled.begin(), filled.end(), true));
            break;
        }
        case Source::Shape::bibtex: {
            std::set<std::string> names;
            TRY_VOID(source.for_each_bibtex_entry([&](BibEntry&& entry) {
                // Names are gathered before the entry is moved into the mapping; the set keeps
                // each once, however many entries repeat it.
                for (const auto& field : entry.fields) names.insert(field.first);
                status = sink(record_from_bibtex(std::move(entry)));
                return status.has_value();
            }));
            mapped_fields_ = bibtex_mapped_fields(names);
            break;
        }
    }
    pending_.reset();  // a source is streamed once
    return status;
}

uint64_t sources_size(const std::vector<std::string>& paths) {
    uint64_t total = 0;
    for (const auto& path : paths) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        // A failed `file_size` returns the maximum value, and adding that would wrap the total
        // round to one less.
        if (!ec) total += size;
    }
    return total;
}
