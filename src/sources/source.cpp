/*
 * Opens a file of references, settles its shape from its kind and content, and gives out its
 * contents one piece at a time. open_source fills the private Reading; after that, tables are
 * pulled with next_row, which moves forward only, while tagged and BibTeX files are read afresh
 * from the path on each for_each call. require_entries uses such a pass to check that there is
 * something to import, and bytes_done expresses the progress of the reader in use on the scale of
 * the file's size.
 */
#include "sources/source.h"

#include <algorithm>
#include <optional>

#include "sources/bibtex.h"
#include "sources/columns.h"
#include "sources/delimited.h"
#include "sources/medline.h"
#include "sources/ris.h"
#include "sources/tagged.h"
#include "sources/text_lines.h"
#include "sources/workbook/workbook.h"
#include "sources/workbook/xlsx_rows.h"

// At most one of the two table readers is set. next_row and bytes_done tell which by testing the
// pointers, and with neither set they use workbook_rows. For the tagged and BibTeX shapes only the
// path, the size and the byte counts matter.
struct Source::Reading {
    std::filesystem::path path;
    std::unique_ptr<DelimitedReader> delimited;  // its header row already read
    std::unique_ptr<XlsxRows> xlsx_rows;    // an xlsx sheet streamed row by row
    std::vector<SourceRow> workbook_rows;  // any other workbook's sheet, read whole
    size_t next_workbook_row = 0;
    uint64_t file_size = 0;
    uint64_t tagged_bytes = 0;
    uint64_t bibtex_bytes = 0;  // of text, which may differ a little from the file's bytes
};

namespace {

enum class CitationText { neither, ris, medline };

// What the first tag line among a file's first 40 lines opens: "TY  - " an RIS
// record, "PMID- " a MEDLINE one. Numbering, notes and blank lines before it
// are passed over; any other tag first means neither.
Result<CitationText> citation_text_of(const std::filesystem::path& path) {
    CitationText found = CitationText::neither;
    int examined = 0;
    const bool readable = for_each_text_line(path, LineEnds::any, [&](std::string_view line) {
        // The count is raised first, so the fortieth line is still examined and the forty-first
        // stops the search.
        if (++examined > 40) return false;
        // A two-letter MEDLINE tag such as "AU  - " has the RIS line form too, so the form alone
        // decides nothing; only "TY" does. "PMID- " fails the RIS test at its third character and
        // reaches the next one.
        if (auto tag = ris_tag_line(line)) {
            if (tag->tag == "TY") found = CitationText::ris;
            return false;
        }
        if (auto tag = medline_tag_line(line)) {
            if (tag->tag == "PMID") found = CitationText::medline;
            return false;
        }
        return true;
    });
    if (!readable) return fail(display_name(path) + " could not be read.");
    return found;
}

}  // namespace

// These members are defined here because the unique_ptr can destroy a Reading only where its type
// is complete.
Source::Source() : reading_(std::make_unique<Reading>()) {}
Source::Source(Source&&) noexcept = default;
Source& Source::operator=(Source&&) noexcept = default;
Source::~Source() = default;

Result<Source> open_source(const std::filesystem::path& path) {
    Source source;
    source.file_name_ = display_name(path);
    source.reading_->path = path;
    std::error_code size_error;
    source.reading_->file_size = std::filesystem::file_size(path, size_error);
    // On an error file_size returns the largest value, not zero. The size serves progress alone,
    // so opening goes on.
    if (size_error) source.reading_->file_size = 0;
    const std::string& file = source.file_name_;

    const SourceKind kind = source_kind(path);
    if (kind == SourceKind::ris || kind == SourceKind::medline || kind == SourceKind::tab_or_tagged) {
        // Content decides: RIS is often saved as .txt, PubMed's text always is.
        CitationText text = TRY(citation_text_of(path));
        // With no telling tag line the file's kind decides; a tab_or_tagged file stays undecided
        // and goes on to the checks below.
        if (text == CitationText::neither && kind == SourceKind::ris) text = CitationText::ris;
        if (text == CitationText::neither && kind == SourceKind::medline) text = CitationText::medline;
        if (text == CitationText::ris) {
            source.shape_ = Source::Shape::ris;
            source.source_format_ = "RIS";
            return source;
        }
        if (text == CitationText::medline) {
            source.shape_ = Source::Shape::medline;
            source.source_format_ = "PubMed MEDLINE text";
            return source;
        }
    }
    if (kind == SourceKind::bibtex) {
        source.shape_ = Source::Shape::bibtex;
        source.source_format_ = "BibTeX";
        return source;
    }
    if (kind == SourceKind::tab_or_tagged && TRY(looks_tagged(path))) {
        source.shape_ = Source::Shape::tagged;
        source.source_format_ = "Web of Science plain text";
        return source;
    }
    if (kind == SourceKind::workbook) {
        const std::string ext = lowercase_extension(path);
        if (ext == "xlsx" || ext == "xlsm") {
            // When this gives no reader, control falls through to read_workbook, which loads the
            // sheet whole.
            if (auto rows = XlsxRows::open(path)) {
                source.headers_ = rows->headers();
                source.reading_->xlsx_rows = std::move(rows);
                source.source_format_ = "Excel workbook";
                return source;
            }
        }
        SourceTable table = TRY(read_workbook(path));
        source.headers_ = std::move(table.headers);
        source.reading_->workbook_rows = std::move(table.rows);
        source.source_format_ = "Excel workbook";
        return source;
    }
    const char delimiter = kind == SourceKind::tab_or_tagged ? '\t' : ',';
    auto reader = DelimitedReader::open(path, delimiter);
    if (!reader) return fail(file + " could not be read.");
    // Taking the header row here leaves the reader at the first data row, where next_row goes on.
    if (reader->next(source.headers_) != DelimitedReader::Next::record) {
        return fail(file + ": the header row is missing or damaged.");
    }
    source.reading_->delimited = std::move(reader);
    source.source_format_ = FieldMap::detect_format(source.headers_, delimiter == '\t');
    return source;
}

Result<bool> Source::next_row(SourceRow& row) {
    Reading& reading = *reading_;
    if (reading.xlsx_rows) return reading.xlsx_rows->next(row);
    // A source that is no table has an empty workbook_rows and so reports the end at once.
    if (!reading.delimited) {
        if (reading.next_workbook_row == reading.workbook_rows.size()) return false;
        // The row is moved out, so the rows can be read only once.
        row = std::move(reading.workbook_rows[reading.next_workbook_row++]);
        return true;
    }
    const DelimitedReader::Next next = reading.delimited->next(row.cells);
    // Set before the result is examined, since the message for a damaged row needs it.
    row.number = reading.delimited->record_line();
    switch (next) {
        case DelimitedReader::Next::record: return true;
        case DelimitedReader::Next::end: return false;
        default:
            return fail(file_name_ + ": row " + std::to_string(row.number) +
                        " is damaged. Re-export the file and try again.");
    }
}

Status Source::for_each_tagged_entry(const std::function<bool(TaggedEntry&&)>& on_entry) {
    Reading& reading = *reading_;
    // Each call is a new pass over the file, so the count starts again.
    reading.tagged_bytes = 0;
    switch (shape_) {
        case Shape::ris: return for_each_ris_entry_in_file(reading.path, on_entry, &reading.tagged_bytes);
        case Shape::medline: return for_each_medline_entry_in_file(reading.path, on_entry, &reading.tagged_bytes);
        default: return for_each_tagged_entry_in_file(reading.path, on_entry, &reading.tagged_bytes);
    }
}

Status Source::for_each_bibtex_entry(const std::function<bool(BibEntry&&)>& on_entry) {
    Reading& reading = *reading_;
    reading.bibtex_bytes = 0;
    if (!for_each_bibtex_entry_in_file(reading.path, on_entry, &reading.bibtex_bytes)) {
        return fail(file_name_ + " could not be read.");
    }
    return {};
}

Status Source::require_entries() {
    bool any = false;
    // The assignment inside the return makes the answer false, which stops the pass at the first
    // entry.
    auto first_only = [&](auto&&) { return !(any = true); };
    if (shape_ == Shape::tagged) {
        TRY_VOID(for_each_tagged_entry([&](TaggedEntry&& entry) {
            const std::string* title = find_field(entry.tags, "TI");
            // True asks for the next entry: a cut-off or untitled one is passed over, and the
            // first complete one with a title sets `any` and stops the pass.
            return entry.cut_off || !title || title->empty() || !(any = true);
        }));
        if (!any) return std::unexpected(no_tagged_records(reading_->path));
    } else if (shape_ == Shape::ris || shape_ == Shape::medline) {
        TRY_VOID(for_each_tagged_entry([&](TaggedEntry&& entry) { return entry.cut_off || !(any = true); }));
        if (!any) return std::unexpected(shape_ == Shape::ris ? no_ris_records(reading_->path) : no_medline_records(reading_->path));
    } else if (shape_ == Shape::bibtex) {
        TRY_VOID(for_each_bibtex_entry(first_only));
        if (!any) return fail(file_name_ + " contains no readable BibTeX entries.");
    }
    return {};
}

uint64_t Source::bytes_done() const {
    const Reading& reading = *reading_;
    auto share = [&](uint64_t done, uint64_t expected) {
        // Multiplied before dividing to keep the fraction: a 1000-byte file with 3 of 4 rows done
        // gives 750. With no rows expected the result is 0 instead of a division by zero.
        return expected == 0 ? 0 : reading.file_size * std::min(done, expected) / expected;
    };
    switch (shape_) {
        case Shape::tagged:
        case Shape::ris:
        case Shape::medline: return reading.tagged_bytes;
        // The count is of text and may exceed the file's size, so it is capped.
        case Shape::bibtex: return std::min(reading.bibtex_bytes, reading.file_size);
        case Shape::table:
            if (reading.delimited) return reading.delimited->bytes_consumed();
            if (reading.xlsx_rows) {
                return static_cast<uint64_t>(static_cast<double>(reading.file_size) * reading.xlsx_rows->share_done());
            }
            return share(reading.next_workbook_row, reading.workbook_rows.size());
    }
    return 0;
}
