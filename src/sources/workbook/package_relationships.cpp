/*
 * Turns the links between the parts of a zip package into a list that callers can search.
 * read_relationships works out the name of a part's relationship part, streams its XML through
 * RelationshipsReader and returns the entries in document order, their targets already resolved to
 * full part names. The two find functions search such a list by id or by kind. main_document_part
 * applies the same steps to the package root.
 */
#include "sources/workbook/package_relationships.h"

#include "sources/workbook/xml_part.h"

namespace {

// "xl/workbook.xml" has its relationships in "xl/_rels/workbook.xml.rels".
std::string relationships_part_of(std::string_view part) {
    // An empty `part` stands for the package itself: folder and file are both empty, which gives
    // "_rels/.rels".
    const size_t slash = part.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? std::string_view() : part.substr(0, slash + 1);
    const std::string_view file = slash == std::string_view::npos ? part : part.substr(slash + 1);
    return std::string(folder) + "_rels/" + std::string(file) + ".rels";
}

// Resolves a target against the folder of the part that names it, folding "." and "..".
std::string resolve_target(std::string_view source_part, std::string_view target) {
    std::string joined;
    // A leading slash counts from the package root, so the source folder is ignored: "/xl/a.xml"
    // becomes "xl/a.xml".
    if (!target.empty() && target.front() == '/') {
        joined = target.substr(1);
    } else {
        const size_t slash = source_part.rfind('/');
        if (slash != std::string_view::npos) joined = source_part.substr(0, slash + 1);
        joined += target;
    }
    // The segments are views into `joined`, which must stay unchanged until `resolved` is built.
    // From "xl/worksheets/s.xml", the target "../media/./a.png" ends as "xl/media/a.png".
    std::vector<std::string_view> segments;
    std::string_view rest = joined;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (segment.empty() || segment == ".") continue;
        if (segment == "..") {
            // A ".." with no folder left is dropped, so a target cannot climb above the package
            // root.
            if (!segments.empty()) segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    std::string resolved;
    for (const auto& segment : segments) {
        if (!resolved.empty()) resolved += '/';
        resolved += segment;
    }
    return resolved;
}

struct RelationshipsReader {
    std::string source_part;
    std::vector<Relationship> relationships;

    void start(const char* name, const char** attributes) {
        if (local_name(name) != "Relationship") return;
        const char* id = find_attribute(attributes, "Id");
        const char* type = find_attribute(attributes, "Type");
        const char* target = find_attribute(attributes, "Target");
        const char* mode = find_attribute(attributes, "TargetMode");
        // An incomplete entry is skipped without failing the whole part. An external target is no
        // part name, so resolving it would give a meaningless one.
        if (!id || !type || !target || (mode && std::string_view(mode) == "External")) return;
        relationships.push_back(Relationship{id, type, resolve_target(source_part, target)});
    }
    void end(const char*) {}
};

}  // namespace

std::optional<std::vector<Relationship>> read_relationships(const ZipPackage& package, std::string_view part) {
    RelationshipsReader reader{std::string(part), {}};
    XmlParser parser(true);
    route_events(parser.get(), reader);
    switch (parse_xml_part(package, relationships_part_of(part), parser.get(), kMaxListPartBytes)) {
        case PartOutcome::parsed: return std::move(reader.relationships);
        case PartOutcome::missing: return std::vector<Relationship>{};
        case PartOutcome::damaged:
        case PartOutcome::too_large: return std::nullopt;
    }
    return std::nullopt;
}

bool relationship_is(const Relationship& relationship, std::string_view kind) {
    const std::string_view type = relationship.type;
    // The size test comes first because it keeps the index from wrapping below zero. The slash
    // makes the whole last segment count: kind "sheet" does not match a type ending in
    // "/worksheet".
    return type.size() > kind.size() && type.ends_with(kind) && type[type.size() - kind.size() - 1] == '/';
}

const Relationship* find_relationship_by_id(const std::vector<Relationship>& relationships, std::string_view id) {
    // The first of several equal ids wins. The result points into `relationships` and is valid
    // only while that vector lives unchanged.
    for (const auto& relationship : relationships) {
        if (relationship.id == id) return &relationship;
    }
    return nullptr;
}

const Relationship* find_relationship_by_kind(const std::vector<Relationship>& relationships, std::string_view kind) {
    for (const auto& relationship : relationships) {
        if (relationship_is(relationship, kind)) return &relationship;
    }
    return nullptr;
}

std::string main_document_part(const ZipPackage& package, std::string_view usual_name) {
    const auto root = read_relationships(package, "");
    if (root) {
        // `main` points into `root`, so the target is copied out before `root` goes. A damaged
        // root part falls through to the usual name, as a missing entry does.
        if (const Relationship* main = find_relationship_by_kind(*root, "officeDocument")) return main->target;
    }
    return std::string(usual_name);
}
