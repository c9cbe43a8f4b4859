/*
 * Pumps a zip part through an expat parser in chunks and turns the way it ends into a PartOutcome.
 * parse_xml_part() opens the part and loops until next_chunk() reports an end; a caller that wants
 * rows in between drives the feed itself. Handlers must be set beforehand, as they run inside
 * next_chunk().
 */
#include "sources/workbook/xml_part.h"

#include <algorithm>

namespace {
constexpr int kChunkBytes = 64 * 1024;
}

std::optional<PartOutcome> XmlPartFeed::next_chunk() {
    void* buffer = XML_GetBuffer(parser_, kChunkBytes);
    if (!buffer) return PartOutcome::damaged;
    int64_t got = part_.read(static_cast<char*>(buffer), kChunkBytes);
    if (got == ZipPart::kTooLarge) return PartOutcome::too_large;
    if (got < 0) return PartOutcome::damaged;
    // The empty read is still parsed, as the final buffer, so that expat can report elements left
    // open.
    const bool last = got == 0;
    if (XML_ParseBuffer(parser_, static_cast<int>(got), last) != XML_STATUS_OK) {
        // A handler's stop surfaces as an error with this code, but it is a normal end.
        return XML_GetErrorCode(parser_) == XML_ERROR_ABORTED ? PartOutcome::parsed : PartOutcome::damaged;
    }
    if (last) return PartOutcome::parsed;
    fed_ += static_cast<uint64_t>(got);
    // Between calls the parser stands just past its last complete token;
    // everything after it is held in its buffer.
    if (fed_ - static_cast<uint64_t>(std::max<XML_Index>(XML_GetCurrentByteIndex(parser_), 0)) > kMaxXmlTagBytes) {
        return PartOutcome::too_large;
    }
    return std::nullopt;
}

double XmlPartFeed::share_done() const {
    const uint64_t claimed = part_.claimed_size();
    return claimed == 0 ? 0.0 : static_cast<double>(std::min(fed_, claimed)) / static_cast<double>(claimed);
}

PartOutcome parse_xml_part(const ZipPackage& package, std::string_view name, XML_Parser parser, uint64_t max_bytes) {
    if (!parser) return PartOutcome::damaged;
    std::optional<ZipPart> part = package.open_part(name, max_bytes);
    if (!part) return PartOutcome::missing;
    XmlPartFeed feed(std::move(*part), parser);
    for (;;) {
        if (std::optional<PartOutcome> outcome = feed.next_chunk()) return *outcome;
    }
}
