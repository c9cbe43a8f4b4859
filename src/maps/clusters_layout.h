#pragma once
// Clusters and positions of a network's nodes, computed by igraph: clusters by
// the Leiden algorithm, positions by a force-directed layout, both from one
// seed so that the same network and seed always give the same map.
#include <cstdint>
#include <span>
#include <vector>

#include "core/result.h"
#include "maps/network.h"

struct ClusteredLayout {
    std::vector<uint32_t> clusters;  // per node: 1 for the largest cluster, 2 for the next, ...
    std::vector<double> x;           // per node, centred on 0, the widest spread along x
    std::vector<double> y;
};

/// Clusters the nodes by modularity at `resolution` (higher gives more,
/// smaller clusters) over the links weighted by `weights`, and lays them out
/// with those weights pulling linked nodes together.
Result<ClusteredLayout> cluster_and_lay_out(size_t node_count, std::span<const NetworkLink> links,
                                            std::span<const double> weights, double resolution, uint32_t seed);
