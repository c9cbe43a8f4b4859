/*
 * Feeds one part of a package through an Expat parser, chunk by chunk, and reports whether it was
 * parsed, missing, damaged or too large. The caller sets the handlers beforehand.
 */
#include "commands/import/readers/xml_part.h"

#include <algorithm>

namespace {
constexpr int kChunkBytes = 64 * 1024;
}

PartOutcome parse_xml_part(const ZipPackage& package, std::string_view name, XML_Parser parser, uint64_t max_bytes) {
    if (!parser) return PartOutcome::damaged;
    std::optional<ZipPart> part = package.open_part(name, max_bytes);
    if (!part) return PartOutcome::missing;
    uint64_t fed = 0;
    for (;;) {
        void* buffer = XML_GetBuffer(parser, kChunkBytes);
        if (!buffer) return PartOutcome::damaged;
        int64_t got = part->read(static_cast<char*>(buffer), kChunkBytes);
        if (got == ZipPart::kTooLarge) return PartOutcome::too_large;
        if (got < 0) return PartOutcome::damaged;
        // A read of zero bytes ends the part. That empty final call lets Expat reject a document
        // with unclosed elements.
        const bool last = got == 0;
        if (XML_ParseBuffer(parser, static_cast<int>(got), last) != XML_STATUS_OK) {
            // A handler that stopped the parser on purpose counts as success, so handlers that
            // stop on bad data need a flag of their own.
            return XML_GetErrorCode(parser) == XML_ERROR_ABORTED ? PartOutcome::parsed : PartOutcome::damaged;
        }
        if (last) return PartOutcome::parsed;
        fed += static_cast<uint64_t>(got);
        // Between calls the parser stands just past its last complete token;
        // everything after it is held in its buffer.
        if (fed - static_cast<uint64_t>(std::max<XML_Index>(XML_GetCurrentByteIndex(parser), 0)) > kMaxXmlTagBytes) {
            return PartOutcome::too_large;
        }
    }
}
