/*
 * Groups the nodes of a weighted network into clusters and places them on a plane, using igraph
 * for both. cluster_and_lay_out builds the graph and its weight vectors, runs Leiden clustering,
 * renumbers the clusters by size, runs a force-directed layout and normalises the points. The lock
 * is held from the first igraph call to the return, because the generator seeded here is shared by
 * the whole process. Each igraph object sits in an Owned, so an early return on failure releases
 * what was set up by then.
 */
#include "maps/clusters_layout.h"

#include <igraph.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numeric>

namespace {

// igraph keeps its random number generator and error handler in globals.
std::mutex igraph_lock;

constexpr igraph_integer_t kLayoutIterations = 500;
constexpr double kLeidenBeta = 0.01;  // randomness of the refinement step, igraph's default
constexpr igraph_integer_t kLeidenIterations = 10;

// Owners of igraph objects: an object whose initialisation succeeded is destroyed on every path out.
template <class T, auto destroy>
struct Owned {
    T value;
    // Stays false until initialisation succeeds, since destroying an igraph object that was never
    // set up is invalid.
    bool live = false;
    Owned() = default;
    // Not copyable, because two owners of one igraph object would destroy it twice.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        if (live) destroy(&value);
    }
    // The single = is meant: the outcome is stored in `live` and returned as well.
    bool started(igraph_error_t code) { return live = code == IGRAPH_SUCCESS; }
};
using Graph = Owned<igraph_t, igraph_destroy>;
using RealVector = Owned<igraph_vector_t, igraph_vector_destroy>;
using IntVector = Owned<igraph_vector_int_t, igraph_vector_int_destroy>;
using Matrix = Owned<igraph_matrix_t, igraph_matrix_destroy>;

// Cluster numbers by size, largest first; equal sizes in the order of their first node.
std::vector<uint32_t> numbered_by_size(const igraph_vector_int_t& membership, size_t node_count) {
    // Sizes and first nodes are gathered in one pass, then the clusters are ranked from 1.
    // Membership 0, 1, 1, 2 has sizes 1, 2, 1: cluster 1 becomes number 1, cluster 0 wins the tie
    // by its earlier node and becomes 2, cluster 2 becomes 3, and the nodes get 2, 1, 1, 3.
    std::vector<size_t> sizes;
    std::vector<size_t> first_node;
    for (size_t node = 0; node < node_count; ++node) {
        const auto cluster = static_cast<size_t>(VECTOR(membership)[node]);
        if (cluster >= sizes.size()) {
            sizes.resize(cluster + 1, 0);
            // node_count is above every node index, so the first node seen always replaces it.
            first_node.resize(cluster + 1, node_count);
        }
        sizes[cluster] += 1;
        first_node[cluster] = std::min(first_node[cluster], node);
    }
    std::vector<size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return sizes[a] != sizes[b] ? sizes[a] > sizes[b] : first_node[a] < first_node[b];
    });
    std::vector<uint32_t> number(sizes.size(), 0);
    for (size_t rank = 0; rank < order.size(); ++rank) number[order[rank]] = static_cast<uint32_t>(rank + 1);
    std::vector<uint32_t> clusters(node_count);
    for (size_t node = 0; node < node_count; ++node) clusters[node] = number[static_cast<size_t>(VECTOR(membership)[node])];
    return clusters;
}

// Centres the points on 0, turns them so that they spread widest along x, and
// scales them to a root mean square distance of 1 from the centre.
void centre_and_turn(std::vector<double>& x, std::vector<double>& y) {
    const auto n = static_cast<double>(x.size());
    if (x.empty()) return;
    const double mx = std::accumulate(x.begin(), x.end(), 0.0) / n;
    const double my = std::accumulate(y.begin(), y.end(), 0.0) / n;
    double sxx = 0, syy = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] -= mx;
        y[i] -= my;
        sxx += x[i] * x[i];
        syy += y[i] * y[i];
        sxy += x[i] * y[i];
    }
    // Half the atan2 value is the direction of widest spread. For points on the line y = x, sxx
    // equals syy and sxy is positive, so the angle is 45 degrees and the turn below puts them on
    // the x axis.
    const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);  // the main axis
    const double c = std::cos(angle), s = std::sin(angle);
    // Turning leaves distances from the centre unchanged, so the sums taken before it serve for
    // the scale. Points at -3 and 3 on the x axis have a root mean square of 3 and end at -1 and
    // 1. If all points coincide the sum is 0 and the scale stays 1, avoiding a division by zero.
    const double scale = sxx + syy > 0 ? 1.0 / std::sqrt((sxx + syy) / n) : 1.0;
    for (size_t i = 0; i < x.size(); ++i) {
        // Both new coordinates are worked out before either is stored, as each needs the old x and
        // y.
        const double turned_x = (x[i] * c + y[i] * s) * scale;
        const double turned_y = (-x[i] * s + y[i] * c) * scale;
        x[i] = turned_x;
        y[i] = turned_y;
    }
}

}  // namespace

// `weights` must hold one value per link in the same order, and link ends must be below
// node_count, because they index the node weights directly.
Result<ClusteredLayout> cluster_and_lay_out(size_t node_count, std::span<const NetworkLink> links,
                                            std::span<const double> weights, double resolution, uint32_t seed) {
    ClusteredLayout result;
    if (node_count == 0) return result;
    const std::lock_guard lock(igraph_lock);
    // igraph's default error handler aborts the program. With this one its functions return a code
    // instead, which is why the codes are tested below.
    igraph_set_error_handler(igraph_error_handler_ignore);
    igraph_set_warning_handler(igraph_warning_handler_ignore);
    const auto failed = [](igraph_error_t code) { return code != IGRAPH_SUCCESS; };
    const auto unstarted = [](auto& owned, igraph_error_t code) { return !owned.started(code); };
    const char* sentence = "The map could not be computed: the graph library ran out of memory.";

    IntVector edges;
    if (unstarted(edges, igraph_vector_int_init(&edges.value, static_cast<igraph_integer_t>(links.size() * 2)))) return fail(sentence);
    for (size_t i = 0; i < links.size(); ++i) {
        // igraph takes edges as one flat list of node pairs, so link i fills places 2i and 2i + 1.
        VECTOR(edges.value)[2 * i] = links[i].source;
        VECTOR(edges.value)[2 * i + 1] = links[i].target;
    }
    Graph graph;
    if (unstarted(graph, igraph_create(&graph.value, &edges.value, static_cast<igraph_integer_t>(node_count), IGRAPH_UNDIRECTED))) {
        return fail(sentence);
    }
    RealVector edge_weights, node_weights, layout_weights;
    // The chain stops at the first failure; vectors already set up are marked live and get
    // destroyed on return.
    if (unstarted(edge_weights, igraph_vector_init(&edge_weights.value, static_cast<igraph_integer_t>(links.size()))) ||
        unstarted(node_weights, igraph_vector_init(&node_weights.value, static_cast<igraph_integer_t>(node_count))) ||
        unstarted(layout_weights, igraph_vector_init(&layout_weights.value, static_cast<igraph_integer_t>(links.size())))) {
        return fail(sentence);
    }
    double total = 0;
    for (size_t i = 0; i < links.size(); ++i) {
        VECTOR(edge_weights.value)[i] = weights[i];
        // The vector starts as zeros, so strengths can be summed straight into it. Links 0-1 of
        // weight 2 and 1-2 of weight 3 give strengths 2, 5 and 3 and a total of 5; the strengths
        // add up to twice the total.
        VECTOR(node_weights.value)[links[i].source] += weights[i];
        VECTOR(node_weights.value)[links[i].target] += weights[i];
        total += weights[i];
    }

    // Modularity: node weights are the nodes' strengths, the resolution is scaled by twice the total weight.
    igraph_rng_seed(igraph_rng_default(), seed);
    IntVector membership;
    if (unstarted(membership, igraph_vector_int_init(&membership.value, static_cast<igraph_integer_t>(node_count)))) return fail(sentence);
    igraph_integer_t cluster_count = 0;
    igraph_real_t quality = 0;
    // With a total of 5 a resolution of 1 becomes 0.1. Without links the total is 0, and the
    // resolution is passed on undivided.
    const double scaled_resolution = total > 0 ? resolution / (2 * total) : resolution;
    if (failed(igraph_community_leiden(&graph.value, &edge_weights.value, &node_weights.value, scaled_resolution,
                                       kLeidenBeta, false, kLeidenIterations, &membership.value, &cluster_count,
                                       &quality))) {
        return fail("The map's clusters could not be computed.");
    }
    result.clusters = numbered_by_size(membership.value, node_count);

    // The layout pulls along links in proportion to their weight, the mean weight pulling 1.
    const double mean_weight = links.empty() ? 1.0 : total / static_cast<double>(links.size());
    // Weights 2 and 3 have a mean of 2.5 and pull 0.8 and 1.2, so the unit the weights are given
    // in does not affect the layout.
    for (size_t i = 0; i < links.size(); ++i) VECTOR(layout_weights.value)[i] = weights[i] / mean_weight;
    // Seeded again so that the layout does not depend on how many random numbers the clustering
    // drew.
    igraph_rng_seed(igraph_rng_default(), seed);
    Matrix positions;
    if (unstarted(positions, igraph_matrix_init(&positions.value, 0, 0))) return fail(sentence);
    // The starting temperature, which limits how far a node moves in a step, grows with the root
    // of the node count: 400 nodes start at 2. The matrix may begin empty because the layout
    // resizes it to one row per node.
    if (failed(igraph_layout_fruchterman_reingold(&graph.value, &positions.value, false, kLayoutIterations,
                                                  std::sqrt(static_cast<double>(node_count)) / 10.0,
                                                  IGRAPH_LAYOUT_AUTOGRID, &layout_weights.value, nullptr, nullptr,
                                                  nullptr, nullptr))) {
        return fail("The map's layout could not be computed.");
    }
    result.x.resize(node_count);
    result.y.resize(node_count);
    for (size_t node = 0; node < node_count; ++node) {
        result.x[node] = MATRIX(positions.value, node, 0);
        result.y[node] = MATRIX(positions.value, node, 1);
    }
    centre_and_turn(result.x, result.y);
    return result;
}
