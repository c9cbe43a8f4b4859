#pragma once
// Science maps of a project: keyword co-occurrence, co-authorship of authors
// and of countries, co-citation of cited references and bibliographic
// coupling of documents, each clustered and laid out.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "maps/map_papers.h"
#include "maps/network.h"
#include "maps/paper_terms.h"

enum class MapKind { keywords, authors, countries, cocitation, coupling };

// What a map is drawn from; an argument left out takes the default noted.
struct MapRequest {
    std::string project_path;
    std::string kind;                        // "keywords", "authors", "countries", "cocitation", "coupling"
    std::optional<std::string> fields;       // keywords only: "author", "index", "both" (default)
    std::optional<uint64_t> min_occurrences; // default by kind, see default_min_occurrences
    std::optional<uint64_t> top_count;       // default 1000
    std::optional<std::string> counting;     // "full" (default) or "fractional"
    std::optional<double> resolution;        // default 1
    std::optional<std::string> thesaurus_path;
    std::optional<uint32_t> seed;            // default 1
    MapPaperChoice papers;                   // default every paper
};

struct MapNode {
    uint32_t id = 0;  // 1, 2, ... in order of occurrences
    std::string label;
    double x = 0;
    double y = 0;
    uint32_t cluster = 0;
    // Papers the term occurs in; for a document in a coupling map, the citations it received.
    uint64_t occurrences = 0;
    double link_strength = 0;
    std::optional<double> average_year;  // of the papers counted in occurrences (the document's own year)
};

struct MapLink {
    uint32_t source = 0;  // node ids
    uint32_t target = 0;
    double strength = 0;  // co-occurrences, fractional under fractional counting
};

struct MapCluster {
    uint32_t cluster = 0;
    uint32_t size = 0;
    std::vector<std::string> labels;  // most occurrences first
};

struct ScienceMap {
    std::vector<MapNode> nodes;
    std::vector<MapLink> links;
    std::vector<MapCluster> clusters;
    uint64_t documents = 0;   // papers the map was counted from
    uint64_t candidates = 0;  // distinct terms before the threshold
    uint64_t min_occurrences = 0;
};
Json to_json(const ScienceMap& map);

/// The threshold used when the request names none.
uint64_t default_min_occurrences(MapKind kind);

/// The network a map is drawn from, before clustering and layout.
struct MapNetwork {
    TermTable terms;
    std::vector<uint64_t> occurrences;  // per term
    std::vector<double> year_sums;      // per term, over the papers with a year
    std::vector<uint32_t> years_counted;
    uint64_t documents = 0;
    uint64_t min_occurrences = 0;
    std::vector<uint32_t> chosen;  // term ids, in node order
    std::vector<NetworkLink> links;
};

/// Counts the network the request describes from the project's papers.
Result<MapNetwork> map_network(const MapRequest& request);

/// Builds the map the request describes: its network, clustered and laid out.
Result<ScienceMap> science_map(const MapRequest& request);
