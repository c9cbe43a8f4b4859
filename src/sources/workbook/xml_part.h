#pragma once
// Streams one XML part of a zip package through expat, chunk by chunk.
#include <expat.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "sources/workbook/zip_package.h"

// Expanded element and attribute names are "namespace|local" when the parser
// resolves namespaces, "prefix:local" or "local" when it does not.
inline constexpr char kXmlNamespaceSeparator = '|';

// The name without its namespace or prefix (local names contain neither mark).
inline std::string_view local_name(const char* name) {
    const char* local = name;
    const char* end = name;
    for (; *end; ++end) {
        if (*end == kXmlNamespaceSeparator || *end == ':') local = end + 1;
    }
    return std::string_view(local, static_cast<size_t>(end - local));
}

// The value of the attribute whose (expanded) name is `name`, or nullptr.
inline const char* find_attribute(const char** attributes, std::string_view name) {
    for (; *attributes; attributes += 2) {
        if (name == attributes[0]) return attributes[1];
    }
    return nullptr;
}

// Sends the parser's events to `handler`: to its start(name, attributes) and
// end(name), and to its text(characters) when it has one.
template <class Handler>
void route_events(XML_Parser parser, Handler& handler) {
    XML_SetUserData(parser, &handler);
    XML_SetElementHandler(
        parser, [](void* h, const char* name, const char** attributes) { static_cast<Handler*>(h)->start(name, attributes); },
        [](void* h, const char* name) { static_cast<Handler*>(h)->end(name); });
    if constexpr (requires(Handler& h, std::string_view characters) { h.text(characters); }) {
        XML_SetCharacterDataHandler(parser, [](void* h, const char* characters, int length) {
            static_cast<Handler*>(h)->text(std::string_view(characters, static_cast<size_t>(length)));
        });
    }
}

class XmlParser {
public:
    // With `namespaces`, names arrive expanded with their namespace; without,
    // they arrive as written, which is cheaper for the large sheet parts.
    explicit XmlParser(bool namespaces)
        : parser_(namespaces ? XML_ParserCreateNS(nullptr, kXmlNamespaceSeparator) : XML_ParserCreate(nullptr)) {}
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;
    ~XmlParser() {
        if (parser_) XML_ParserFree(parser_);
    }
    XML_Parser get() const { return parser_; }

private:
    XML_Parser parser_;
};

enum class PartOutcome {
    parsed,     // the whole part, or up to where a handler stopped the parser
    missing,    // no such part
    damaged,    // not well-formed XML, or the zip data is damaged
    too_large,  // the part unpacks to more than its limit, or one tag to more than kMaxXmlTagBytes
};

// The most the parser may hold of one tag (a start tag with its attributes, a
// comment) before it is complete. Text between tags reaches the handlers as it
// arrives and is never held; a tag megabytes long is a hostile part.
inline constexpr uint64_t kMaxXmlTagBytes = 16 << 20;

// Feeds a part to a parser one chunk at a time, for readers that hand on what
// they read as it comes.
class XmlPartFeed {
public:
    XmlPartFeed(ZipPart part, XML_Parser parser) : part_(std::move(part)), parser_(parser) {}

    // Parses the next chunk: nothing while more of the part remains, else how
    // the part ended (as parse_xml_part tells it).
    std::optional<PartOutcome> next_chunk();
    // How far through the part the feed is, from 0 to 1 (by the size the zip
    // claims for it, which only guides progress).
    double share_done() const;

private:
    ZipPart part_;
    XML_Parser parser_;
    uint64_t fed_ = 0;
};

// Feeds the part to `parser`, whose handlers are already set. A handler that
// calls XML_StopParser ends the parse early with `parsed`; handlers keep their
// own note of why they stopped.
PartOutcome parse_xml_part(const ZipPackage& package, std::string_view name, XML_Parser parser,
                           uint64_t max_bytes = kMaxPartBytes);
