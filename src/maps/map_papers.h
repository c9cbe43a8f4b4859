#pragma once
// The papers a map is drawn from, with the fields of each one's original
// source row that maps read (keywords, affiliations, cited references).
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/sqlite.h"

struct MapPaper {
    std::string_view authors;  // as stored: "Smith J.; Doe K."
    std::optional<int32_t> year;
    uint32_t citations = 0;
    // The original row's fields, named as its source named them.
    std::vector<std::pair<std::string_view, std::string_view>> fields;

    /// The value of the first of `names` (compared without regard to ASCII
    /// case) that the row has with some text; empty when it has none of them.
    std::string_view field(std::initializer_list<std::string_view> names) const;
    /// Whether the row has a field of that name, empty or not.
    bool has_field(std::string_view name) const;
};

/// Which papers a map is drawn from: every paper, or only those a screening
/// run included, and (either way) only those included at title and abstract
/// screening when asked.
struct MapPaperChoice {
    std::optional<std::string> screening_rule_id;
    bool title_abstract_included = false;
};

/// Calls `visit` with each chosen paper of the project in storage order. The
/// views inside a paper are valid during its call only.
Status for_each_map_paper(Database& database, const MapPaperChoice& choice,
                          const std::function<void(const MapPaper&)>& visit);
