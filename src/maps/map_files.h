#pragma once
// A science map written for other programs: GraphML for graph tools, and the
// map and network files (tab-separated) that mapping tools open.
#include <string>

#include "core/result.h"
#include "maps/science_map.h"

/// GraphML: one node per item with its label, position, cluster and figures,
/// one undirected edge per link weighted by its strength.
std::string map_graphml(const ScienceMap& map);

/// The map file: a header row "id, label, x, y, cluster, weight<Occurrences>,
/// weight<Total link strength>, score<Avg. pub. year>" and one row per item.
std::string map_file(const ScienceMap& map);

/// The network file: one row "id1, id2, strength" per link, without a header
/// row, as mapping tools read it.
std::string network_file(const ScienceMap& map);

/// Builds the map the request describes and writes it to `destination_path`
/// in `format`: "graphml", "map" or "network". Returns the path written.
Result<std::string> export_science_map(const MapRequest& request, const std::string& format,
                                       const std::string& destination_path);
