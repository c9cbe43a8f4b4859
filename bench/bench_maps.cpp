// Science maps on a large project: the keyword network counted from every
// paper, and the clustering and layout of a network of 1,000 nodes and
// 20,000 links. Prints "name cpu-seconds wall-seconds" per run, for
// bench/maps_reference.py to set beside python3-igraph and networkx doing the same.
//   bench_maps network PROJECT.vantrel [RUNS]
//   bench_maps layout EDGES.txt [RUNS]      (EDGES: "nodes" then "source target" lines)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "maps/clusters_layout.h"
#include "maps/network.h"
#include "maps/science_map.h"

namespace {

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

template <class F>
void timed(const char* name, int runs, F&& work) {
    for (int run = 0; run < runs; ++run) {
        const double cpu = cpu_seconds();
        const auto wall = std::chrono::steady_clock::now();
        const std::string figures = work();
        std::printf("%s %.3f %.3f %s\n", name, cpu_seconds() - cpu,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(), figures.c_str());
    }
}

[[noreturn]] void stop(const std::string& sentence) {
    std::fprintf(stderr, "%s\n", sentence.c_str());
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) stop("usage: bench_maps network PROJECT | layout EDGES [RUNS]");
    const std::string what = argv[1];
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    if (what == "network") {
        MapRequest request;
        request.project_path = argv[2];
        request.kind = "keywords";
        timed("keyword-network", runs, [&] {
            auto network = map_network(request);
            if (!network) stop(network.error().sentence);
            return std::to_string(network->documents) + " papers, " + std::to_string(network->chosen.size()) +
                   " nodes, " + std::to_string(network->links.size()) + " links";
        });
        return 0;
    }
    std::ifstream in(argv[2]);
    size_t nodes = 0;
    in >> nodes;
    std::vector<NetworkLink> links;
    for (NetworkLink link; in >> link.source >> link.target;) {
        link.strength = 1;
        links.push_back(link);
    }
    const std::vector<double> weights = association_strengths(links, total_link_strengths(links, nodes));
    timed("cluster-and-layout", runs, [&] {
        auto layout = cluster_and_lay_out(nodes, links, weights, 1.0, 1);
        if (!layout) stop(layout.error().sentence);
        uint32_t clusters = 0;
        for (uint32_t c : layout->clusters) clusters = std::max(clusters, c);
        return std::to_string(nodes) + " nodes, " + std::to_string(links.size()) + " links, " + std::to_string(clusters) +
               " clusters";
    });
    return 0;
}
