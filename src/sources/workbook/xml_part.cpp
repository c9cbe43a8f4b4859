#include "sources/workbook/xml_part.h"

namespace {
constexpr int kChunkBytes = 64 * 1024;
}

PartOutcome parse_xml_part(const ZipPackage& package, std::string_view name, XML_Parser parser) {
    if (!parser) return PartOutcome::damaged;
    std::optional<ZipPart> part = package.open_part(name);
    if (!part) return PartOutcome::missing;
    for (;;) {
        void* buffer = XML_GetBuffer(parser, kChunkBytes);
        if (!buffer) return PartOutcome::damaged;
        int64_t got = part->read(static_cast<char*>(buffer), kChunkBytes);
        if (got < 0) return PartOutcome::damaged;
        const bool last = got == 0;
        if (XML_ParseBuffer(parser, static_cast<int>(got), last) != XML_STATUS_OK) {
            return XML_GetErrorCode(parser) == XML_ERROR_ABORTED ? PartOutcome::parsed : PartOutcome::damaged;
        }
        if (last) return PartOutcome::parsed;
    }
}
