#pragma once
// The relationship parts ("_rels/*.rels") that tie the parts of an xlsx, xlsm
// or xlsb package together.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sources/workbook/zip_package.h"

struct Relationship {
    std::string id;
    std::string type;    // a URI whose last segment names the kind ("worksheet", "sharedStrings", ...)
    std::string target;  // the full part name inside the package
};

// The relationships of `part`: empty when it has none, nothing when its
// relationship part is damaged. Links to outside the package are left out.
std::optional<std::vector<Relationship>> read_relationships(const ZipPackage& package, std::string_view part);

// True when the relationship's type ends in "/" + `kind`.
bool relationship_is(const Relationship& relationship, std::string_view kind);

const Relationship* find_relationship_by_id(const std::vector<Relationship>& relationships, std::string_view id);
const Relationship* find_relationship_by_kind(const std::vector<Relationship>& relationships, std::string_view kind);

// The package's main document part, as its root relationships name it, or
// `usual_name` when they do not.
std::string main_document_part(const ZipPackage& package, std::string_view usual_name);
