/*
 * Turns one compiled block of journal lists into rows that view its bytes without copying the
 * texts. read_compiled_lists takes the digests, the shared text and then the tables in a fixed
 * order; the read_ functions pass one BlockReader along, so each starts where the one before
 * stopped. A failed read sets a flag that stays set and is tested once at the end. BUNDLED does
 * this for the embedded block on first access, and the accessors hand out that one result. Scopus
 * records stay undecoded until a ScopusSources view is indexed.
 */
#include "journals/reference_lists.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Begin and end of the compiled block (reference_data.S).
extern "C" {
extern const char vantrel_journal_lists_begin[], vantrel_journal_lists_end[];
}

namespace {

// Names and digests are paired by position alone, so this order has to match the order of the
// digests in the block.
constexpr std::array<std::string_view, 5> kListFiles = {"abdc.json", "abs.json", "scopus_sources.json",
                                                        "scopus_issn.json", "ft50.json"};
// As a text's offset this marks an absent text, which is distinct from a present text of size 0.
constexpr uint32_t kAbsent = 0xFFFFFFFF;

// Reads the block front to back. Every read checks the room left, so a short
// or damaged block is reported instead of read past its end.
class BlockReader {
public:
    explicit BlockReader(std::string_view block) : rest_(block) {}

    bool ok() const { return ok_; }
    void damaged() { ok_ = false; }

    // After the first failure nothing more is taken and each read yields an empty or zero value,
    // so a caller can run through a whole table and leave the test of ok() to the end.
    std::string_view bytes(size_t size) {
        if (!ok_ || rest_.size() < size) {
            ok_ = false;
            return {};
        }
        std::string_view taken = rest_.substr(0, size);
        rest_.remove_prefix(size);
        return taken;
    }

    // Copied with memcpy because the position in the block need not be aligned. The bytes are
    // taken in the host's order, so the block must be written in that order.
    uint32_t u32() {
        uint32_t value = 0;
        std::string_view raw = bytes(sizeof value);
        if (ok_) std::memcpy(&value, raw.data(), sizeof value);
        return value;
    }

    void set_text(std::string_view text) { text_ = text; }
    std::string_view text_block() const { return text_; }

    std::optional<std::string_view> optional_text() {
        uint32_t offset = u32(), size = u32();
        if (offset == kAbsent) return std::nullopt;
        // The size is compared with the room after the offset, because a 32-bit sum could wrap:
        // offset 10 plus size 0xFFFFFFFF gives 9, which would pass as inside the text.
        if (offset > text_.size() || size > text_.size() - offset) {
            ok_ = false;
            return std::string_view{};
        }
        return text_.substr(offset, size);
    }

    std::string_view text() {
        std::optional<std::string_view> value = optional_text();
        if (!value) ok_ = false;
        return value.value_or(std::string_view{});
    }

    // The eight value bytes are consumed even when the flag says absent, so a number takes 12
    // bytes either way and the fields behind it keep their places.
    std::optional<double> optional_number() {
        uint32_t present = u32();
        double value = 0;
        std::string_view raw = bytes(sizeof value);
        if (!ok_) return std::nullopt;
        std::memcpy(&value, raw.data(), sizeof value);
        if (present == 0) return std::nullopt;
        return value;
    }

    // A row count, refused when the rows could not fit in what is left.
    size_t count(size_t smallest_row) {
        uint32_t value = u32();
        // Returning 0 for a refused count keeps a damaged block from causing a huge allocation:
        // 1,000,000 rows of 16 bytes are accepted only if 16,000,000 bytes are left.
        if (static_cast<uint64_t>(value) * smallest_row > rest_.size()) ok_ = false;
        return ok_ ? value : 0;
    }

private:
    std::string_view rest_;
    std::string_view text_;
    bool ok_ = true;
};

// Writes the high half of each byte first, so 0x3f becomes "3f". The loop variable is unsigned
// because a negative char would index outside the digits.
std::string hex_of(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

void read_abdc(BlockReader& in, CompiledLists& lists) {
    struct RatingSpan {
        uint32_t first, count;
    };
    // The ratings come after the rows in the block, so each row's range is parked here until they
    // are read. A row takes 32 bytes: three texts of 8 and two numbers of 4.
    std::vector<RatingSpan> spans(in.count(32));
    lists.abdc.resize(spans.size());
    for (size_t i = 0; i < spans.size(); ++i) {
        AbdcEntry& row = lists.abdc[i];
        row.title = in.text();
        row.issn = in.text();
        row.issn2 = in.text();
        spans[i] = {in.u32(), in.u32()};
    }
    // This vector must have its final size before any row views it; a later resize could move the
    // ratings and leave the rows' spans dangling.
    lists.abdc_ratings.resize(in.count(16));
    for (AbdcRating& rating : lists.abdc_ratings) {
        rating.edition = in.text();
        rating.grade = in.text();
    }
    for (size_t i = 0; i < spans.size() && in.ok(); ++i) {
        const std::span<const AbdcRating> all = lists.abdc_ratings;
        if (spans[i].first > all.size() || spans[i].count > all.size() - spans[i].first) {
            in.damaged();
            break;
        }
        lists.abdc[i].ratings = all.subspan(spans[i].first, spans[i].count);
    }
}

void read_abs(BlockReader& in, CompiledLists& lists) {
    lists.abs.resize(in.count(32));
    for (AbsEntry& row : lists.abs) {
        row.title = in.text();
        row.grade = in.text();
        row.issn = in.text();
        row.eissn = in.text();
    }
}

// Only the extent of the records is checked here. A bad text offset inside a record shows up when
// that row is decoded, not when the lists are loaded.
void read_scopus_sources(BlockReader& in, std::string_view text, CompiledLists& lists) {
    const size_t count = in.count(ScopusSources::kRecordSize);
    lists.scopus_sources = ScopusSources::compiled(in.bytes(count * ScopusSources::kRecordSize), text);
}

void read_scopus_issn(BlockReader& in, CompiledLists& lists) {
    lists.scopus_issn.resize(in.count(16));
    for (ScopusIssnMember& member : lists.scopus_issn) {
        member.title = in.text();
        member.issn = in.text();
    }
}

void read_ft50(BlockReader& in, CompiledLists& lists) {
    lists.ft50_titles.resize(in.count(8));
    for (std::string_view& title : lists.ft50_titles) title = in.text();
}

// The block is part of the build: one that does not read is a defect of the
// build, and nothing sensible can follow.
const CompiledLists& BUNDLED() {
    // A static local is initialised once even if several threads make the first call. The result
    // is moved, not copied, into place: a moved vector keeps its storage, so the rows' ratings
    // spans stay valid, whereas a copy's rows would still view the source's ratings.
    static const CompiledLists& lists = *[] {
        auto read = read_compiled_lists({vantrel_journal_lists_begin, vantrel_journal_lists_end});
        if (!read) {
            std::fprintf(stderr, "Vantrel internal error: the bundled journal lists do not load. %s\n",
                         read.error().sentence.c_str());
            std::abort();
        }
        // Never freed: the indexes point into the lists for the life of the process.
        return new CompiledLists(std::move(*read));
    }();
    return lists;
}

}  // namespace

ScopusSources ScopusSources::compiled(std::string_view records, std::string_view text) {
    ScopusSources sources;
    sources.records_ = records;
    sources.text_ = text;
    sources.size_ = records.size() / kRecordSize;
    return sources;
}

// `position` must be below size(). A compiled row is cut out by its fixed width, so position 2 is
// bytes 160 to 239. The reads below must follow the record's field order, and their widths add up
// to kRecordSize: 16 for two texts, 4 for the flag, 36 for three numbers, 24 for three texts.
ScopusSource ScopusSources::operator[](size_t position) const {
    if (records_.empty()) return rows_[position];
    BlockReader in(records_.substr(position * kRecordSize, kRecordSize));
    in.set_text(text_);
    ScopusSource row;
    row.title = in.text();
    row.normalized_title = in.text();
    row.ambiguous = in.u32() != 0;
    row.cite_score = in.optional_number();
    row.snip = in.optional_number();
    row.sjr = in.optional_number();
    row.quartile = in.optional_text();
    row.highest_percentile = in.optional_text();
    row.publisher = in.optional_text();
    return row;
}

std::optional<std::string_view> abdc_rating(const AbdcEntry& row, std::string_view edition) {
    for (const AbdcRating& rating : row.ratings) {
        if (rating.edition == edition) return rating.grade;
    }
    return std::nullopt;
}

Result<CompiledLists> read_compiled_lists(std::string_view block) {
    BlockReader in(block);
    // A block shorter than four bytes yields an empty view and is refused here too.
    if (in.bytes(4) != "VJL1") return fail("The compiled journal lists do not start as compiled lists do.");
    CompiledLists lists;
    for (std::string_view file_name : kListFiles) lists.digests.push_back({file_name, hex_of(in.bytes(32))});
    uint32_t text_size = in.u32();
    in.set_text(in.bytes(text_size));
    // Skips the padding that brings the text up to a multiple of four: a text of 10 bytes is
    // followed by 2, one of 12 by none.
    in.bytes((4 - text_size % 4) % 4);
    read_abdc(in, lists);
    read_abs(in, lists);
    read_scopus_sources(in, in.text_block(), lists);
    read_scopus_issn(in, lists);
    read_ft50(in, lists);
    if (!in.ok()) return fail("The compiled journal lists are damaged or cut short.");
    return lists;
}

const std::vector<AbdcEntry>& ABDC() { return BUNDLED().abdc; }
const std::vector<AbsEntry>& ABS() { return BUNDLED().abs; }
const ScopusSources& SCOPUS_SOURCES() { return BUNDLED().scopus_sources; }
const ScopusIssnTable& SCOPUS_ISSN() { return BUNDLED().scopus_issn; }
const std::vector<std::string_view>& FT50_TITLES() { return BUNDLED().ft50_titles; }

ReferenceLists bundled_reference_lists() {
    const CompiledLists& lists = BUNDLED();
    return {lists.abdc, lists.abs, lists.scopus_sources, lists.scopus_issn, lists.ft50_titles};
}

std::vector<CompiledListDigest> compiled_list_digests() { return BUNDLED().digests; }
