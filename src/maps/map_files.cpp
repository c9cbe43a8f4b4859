/*
 * Turns a finished science map into text for other programs and writes it to disk. The export
 * checks the format, builds the map, renders it whole in memory and only then writes the file. The
 * three writers go through the nodes and links in the order the map holds them. They share the
 * number helpers, so a position or a year reads the same in each format that has it.
 */
#include "maps/map_files.h"

#include <cmath>

#include "commands/project/files.h"
#include "core/decimal_text.h"

namespace {

// Labels go into one tab-separated cell: tabs and line breaks become spaces.
std::string cell(std::string_view text) {
    // Each character is replaced one for one, so a Windows line break becomes two spaces.
    std::string out(text);
    for (char& c : out) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return out;
}

std::string xml_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Bytes of UTF-8 characters are above 0x7F and pass unchanged; the cast to unsigned below
    // keeps them from counting as negative and turning into spaces.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                // Control characters other than tab and line breaks are not allowed in XML 1.0.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                    out += ' ';
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string number(double value, double unit) { return shortest_decimal(std::round(value / unit) * unit); }

// Empty when the node has no average year, which the map file uses as a blank cell.
std::string average_year(const MapNode& node) {
    return node.average_year ? number(*node.average_year, 0.01) : std::string();
}

}  // namespace

std::string map_graphml(const ScienceMap& map) {
    // Each key declared here is what the data elements below refer to by id, so a new figure needs
    // both its key and its data element, with a matching type.
    std::string out = R"(<?xml version="1.0" encoding="UTF-8"?>
<graphml xmlns="http://graphml.graphdrawing.org/xmlns" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="http://graphml.graphdrawing.org/xmlns http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd">
  <key id="label" for="node" attr.name="label" attr.type="string"/>
  <key id="x" for="node" attr.name="x" attr.type="double"/>
  <key id="y" for="node" attr.name="y" attr.type="double"/>
  <key id="cluster" for="node" attr.name="cluster" attr.type="int"/>
  <key id="occurrences" for="node" attr.name="occurrences" attr.type="long"/>
  <key id="linkStrength" for="node" attr.name="linkStrength" attr.type="double"/>
  <key id="averageYear" for="node" attr.name="averageYear" attr.type="double"/>
  <key id="weight" for="edge" attr.name="weight" attr.type="double"/>
  <graph id="map" edgedefault="undirected">
)";
    for (const MapNode& node : map.nodes) {
        // Edges name their ends with the same "n" prefix, so link sources and targets must be node
        // ids.
        out += "    <node id=\"n" + std::to_string(node.id) + "\">";
        out += "<data key=\"label\">" + xml_text(node.label) + "</data>";
        out += "<data key=\"x\">" + number(node.x, 1e-4) + "</data>";
        out += "<data key=\"y\">" + number(node.y, 1e-4) + "</data>";
        out += "<data key=\"cluster\">" + std::to_string(node.cluster) + "</data>";
        out += "<data key=\"occurrences\">" + std::to_string(node.occurrences) + "</data>";
        out += "<data key=\"linkStrength\">" + shortest_decimal(node.link_strength) + "</data>";
        // A node without a year gets no element at all, since an empty one would not be a valid
        // double.
        if (node.average_year) out += "<data key=\"averageYear\">" + average_year(node) + "</data>";
        out += "</node>\n";
    }
    for (const MapLink& link : map.links) {
        out += "    <edge source=\"n" + std::to_string(link.source) + "\" target=\"n" + std::to_string(link.target) +
               "\"><data key=\"weight\">" + shortest_decimal(link.strength) + "</data></edge>\n";
    }
    out += "  </graph>\n</graphml>\n";
    return out;
}

std::string map_file(const ScienceMap& map) {
    // The columns must stay in the order in which the row below writes its cells.
    std::string out =
        "id\tlabel\tx\ty\tcluster\tweight<Occurrences>\tweight<Total link strength>\tscore<Avg. pub. year>\n";
    for (const MapNode& node : map.nodes) {
        // The year cell is written even when blank, so every row has the same eight cells as the
        // header.
        out += std::to_string(node.id) + '\t' + cell(node.label) + '\t' + number(node.x, 1e-4) + '\t' +
               number(node.y, 1e-4) + '\t' + std::to_string(node.cluster) + '\t' + std::to_string(node.occurrences) +
               '\t' + shortest_decimal(node.link_strength) + '\t' + average_year(node) + '\n';
    }
    return out;
}

std::string network_file(const ScienceMap& map) {
    std::string out;
    // The ids are the ones in the map file's first column, which is how the two files fit
    // together.
    for (const MapLink& link : map.links) {
        out += std::to_string(link.source) + '\t' + std::to_string(link.target) + '\t' + shortest_decimal(link.strength) + '\n';
    }
    return out;
}

Result<std::string> export_science_map(const MapRequest& request, const std::string& format,
                                       const std::string& destination_path) {
    // Checked before the map is built, so that a misspelt format fails at once. The choice of
    // writer below relies on it, as it treats anything other than graphml and map as network.
    if (format != "graphml" && format != "map" && format != "network") {
        return fail("A map is exported as graphml, map or network, not \"" + format + "\".");
    }
    const ScienceMap map = TRY(science_map(request));
    const std::string bytes = format == "graphml" ? map_graphml(map) : format == "map" ? map_file(map) : network_file(map);
    // Like the dataset exports, a map file never replaces one that is there.
    TRY_VOID(write_binary_file(destination_path, bytes, /*replace_confirmed=*/false));
    return destination_path;
}
