/*
 * Carries a map request from its arguments to a finished map. The settings are checked first, then
 * one pass over the project's papers fills a CountedTerms with terms, occurrences and groups, from
 * which the network's nodes and links are chosen and counted. science_map adds strengths, clusters
 * and positions to that network, and to_json writes the result. Three numberings meet here and
 * must not be mixed: term ids index the counts, node indexes from 0 index the chosen terms and the
 * layout, and node ids from 1 appear in the map.
 */
#include "maps/science_map.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "commands/project/database.h"
#include "commands/summary/summary.h"
#include "core/text.h"
#include "duplicates/author_key.h"
#include "maps/clusters_layout.h"
#include "maps/countries.h"
#include "maps/folded_text.h"
#include "maps/map_papers.h"
#include "maps/thesaurus.h"

namespace {

constexpr size_t kDefaultTopCount = 1000;
// Fixed, so that requests that name no seed all pass the same one to the layout.
constexpr uint32_t kDefaultSeed = 1;

// The request after checking. The initial values are the defaults, except for min_occurrences,
// which settings_of sets in every case because its default depends on the kind.
struct Settings {
    MapKind kind = MapKind::keywords;
    KeywordFields fields = KeywordFields::both;
    uint64_t min_occurrences = 0;
    size_t top_count = kDefaultTopCount;
    Counting counting = Counting::full;
    double resolution = 1.0;
    uint32_t seed = kDefaultSeed;
};

// Names are compared exactly, so "Keywords" is refused.
Result<MapKind> kind_named(const std::string& name) {
    if (name == "keywords") return MapKind::keywords;
    if (name == "authors") return MapKind::authors;
    if (name == "countries") return MapKind::countries;
    if (name == "cocitation") return MapKind::cocitation;
    if (name == "coupling") return MapKind::coupling;
    return fail("A map is of keywords, authors, countries, cocitation or coupling, not \"" + name + "\".");
}

// A value that is given but not known is an error and does not fall back to the default, so a
// misspelt option cannot quietly yield a different map.
Result<Settings> settings_of(const MapRequest& request) {
    Settings settings;
    settings.kind = TRY(kind_named(request.kind));
    if (request.fields) {
        if (*request.fields == "author") settings.fields = KeywordFields::author;
        else if (*request.fields == "index") settings.fields = KeywordFields::index;
        else if (*request.fields != "both") return fail("Keyword fields are author, index or both, not \"" + *request.fields + "\".");
    }
    if (request.counting) {
        if (*request.counting == "fractional") settings.counting = Counting::fractional;
        else if (*request.counting != "full") return fail("Counting is full or fractional, not \"" + *request.counting + "\".");
    }
    if (request.resolution) {
        // The finite test is needed beside the comparison: NaN <= 0 is false, so NaN would pass
        // the second test alone.
        if (!std::isfinite(*request.resolution) || *request.resolution <= 0) {
            return fail("The clustering resolution must be a number above 0.");
        }
        settings.resolution = *request.resolution;
    }
    if (request.top_count) {
        if (*request.top_count == 0) return fail("A map shows at least one item.");
        settings.top_count = static_cast<size_t>(*request.top_count);
    }
    // Needs settings.kind, set above. An explicit 0 is kept, since value_or steps in only when the
    // request names no threshold.
    settings.min_occurrences = request.min_occurrences.value_or(default_min_occurrences(settings.kind));
    settings.seed = request.seed.value_or(kDefaultSeed);
    return settings;
}

// How a term written in a thesaurus file or a record is compared, by map kind.
std::function<std::string(std::string_view)> term_key(MapKind kind) {
    // Has to give the same keys as paper_terms does for each kind; otherwise thesaurus rows would
    // not match the terms they name. For coupling these are the keys of the cited references, not
    // of the documents.
    switch (kind) {
        case MapKind::authors: return [](std::string_view name) { return author_key(name); };
        case MapKind::cocitation:
        case MapKind::coupling: return [](std::string_view reference) { return cited_reference(reference).key; };
        default: return [](std::string_view text) { return folded_text(text); };
    }
}

// The terms counted, how often each occurs, and the groups they occur together in.
struct CountedTerms {
    // The three vectors are indexed by term id and grow together in add, so terms must be added
    // through this struct and not to the table directly.
    TermTable terms;
    std::vector<uint64_t> occurrences;
    std::vector<double> year_sums;
    std::vector<uint32_t> years_counted;
    TermGroups groups;
    uint64_t documents = 0;

    uint32_t add(std::string_view key, std::string_view label) {
        const uint32_t id = terms.add(key, label);
        // Ids run from 0 without gaps, so an id equal to the vectors' size is a new term and makes
        // each of them one longer.
        if (id == occurrences.size()) {
            occurrences.push_back(0);
            year_sums.push_back(0);
            years_counted.push_back(0);
        }
        return id;
    }
    // The term must come from add, as the index is not checked. `times` weighs the occurrences but
    // not the year: a document of 2019 with 40 citations adds 40 occurrences and a single 2019, so
    // its average year stays 2019.
    void occurs(uint32_t term, std::optional<int32_t> year, uint64_t times) {
        occurrences[term] += times;
        if (year) {
            year_sums[term] += *year;
            years_counted[term] += 1;
        }
    }
};

// The paper's terms for a co-occurrence map, after the thesaurus, each once.
void paper_terms(const MapPaper& paper, const Settings& settings, const Thesaurus* thesaurus, std::vector<Term>& out) {
    // The same key can end up in `out` twice, for instance when the thesaurus maps two keywords to
    // one replacement. Both callers remove such repeats once the keys have become ids.
    out.clear();
    auto add = [&](std::string key, std::string_view label) {
        if (key.empty()) return;
        // A replacement is not looked up again: with rows a to b and b to c, the term a is counted
        // as b.
        if (const Thesaurus::Entry* entry = thesaurus ? thesaurus->find(key) : nullptr) {
            // An entry with an empty key marks a term the thesaurus drops.
            if (entry->key.empty()) return;
            out.push_back({entry->key, entry->label});
        } else {
            out.push_back({std::move(key), std::string(label)});
        }
    };
    switch (settings.kind) {
        case MapKind::keywords:
            for (std::string_view keyword : paper_keywords(paper, settings.fields)) {
                std::string key = folded_text(keyword);
                // The folded text serves as the label too, so spellings that fold alike are shown
                // alike. It is copied before the key is moved away on the next line.
                std::string label = key;
                add(std::move(key), label);
            }
            break;
        case MapKind::authors:
            for (std::string_view name : split_authors(paper.authors)) add(author_key(name), name);
            break;
        case MapKind::countries:
            for (std::string_view country : affiliation_countries(paper_affiliations(paper))) add(folded_text(country), country);
            break;
        case MapKind::cocitation:
        case MapKind::coupling:
            for (std::string_view reference : paper_references(paper)) {
                Term term = cited_reference(reference);
                add(std::move(term.key), term.label);
            }
            break;
    }
}

// "Smith (2019)": a document by its first author's surname and its year.
std::string document_label(const MapPaper& paper, size_t ordinal) {
    // `ordinal` counts from 0, so the first paper, if it has no authors, becomes "Document 1".
    // Labels may repeat among papers, so they cannot serve as keys.
    const std::vector<std::string_view> names = split_authors(paper.authors);
    std::string label = names.empty() ? "Document " + std::to_string(ordinal + 1)
                                      : std::string(author_surname(names.front()));
    if (paper.year) label += " (" + std::to_string(*paper.year) + ")";
    return label;
}

void count_cooccurring_terms(const MapPaper& paper, const Settings& settings, const Thesaurus* thesaurus,
                             CountedTerms& counted, std::vector<Term>& terms, std::vector<uint32_t>& ids) {
    // `terms` and `ids` are the caller's buffers, emptied and refilled for each paper to save
    // allocations.
    paper_terms(paper, settings, thesaurus, terms);
    ids.clear();
    for (const Term& term : terms) ids.push_back(counted.add(term.key, term.label));
    // Ids 3, 1, 3 become 1, 3. A paper thus counts once for each term however often it names it,
    // and the group holds distinct terms, as TermGroups::add requires.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (uint32_t id : ids) counted.occurs(id, paper.year, 1);
    counted.groups.add(ids);
}

Result<CountedTerms> count_terms(Database& database, const Settings& settings, const Thesaurus* thesaurus,
                                 const MapPaperChoice& choice) {
    CountedTerms counted;
    std::vector<Term> terms;
    std::vector<uint32_t> ids;
    // Coupling: the documents are the terms and each cited reference groups the documents citing it.
    TermTable references;
    std::vector<std::pair<uint32_t, uint32_t>> citing;  // (reference, document)
    TRY_VOID(for_each_map_paper(database, choice, [&](const MapPaper& paper) {
        // Counts papers without any terms too, and the running number also keys the documents of a
        // coupling map.
        counted.documents += 1;
        if (settings.kind != MapKind::coupling) {
            count_cooccurring_terms(paper, settings, thesaurus, counted, terms, ids);
            return;
        }
        paper_terms(paper, settings, thesaurus, terms);
        // A paper with no usable references leaves before it is added, so it is no candidate for a
        // node, though its number is used up.
        if (terms.empty()) return;
        // The running number is the key, so two papers both labelled "Smith (2019)" remain two
        // terms.
        const uint32_t document = counted.add(std::to_string(counted.documents), document_label(paper, counted.documents - 1));
        counted.occurs(document, paper.year, paper.citations);
        for (const Term& term : terms) citing.emplace_back(references.add(term.key, term.label), document);
    }));
    if (settings.kind == MapKind::coupling) {
        // Sorting brings the documents that cite one reference together, and unique drops a
        // reference that a paper lists twice. Both must come before the loop, which relies on runs
        // of equal references.
        std::sort(citing.begin(), citing.end());
        citing.erase(std::unique(citing.begin(), citing.end()), citing.end());
        // Each round takes one run: the pairs (0,2), (0,5), (1,2) give the groups {2, 5} and {2}.
        for (size_t start = 0; start < citing.size();) {
            ids.clear();
            size_t end = start;
            for (; end < citing.size() && citing[end].first == citing[start].first; ++end) ids.push_back(citing[end].second);
            counted.groups.add(ids);
            start = end;
        }
    }
    return counted;
}

// `totals` and the vectors of `layout` must hold one value for each chosen term, in node order.
ScienceMap assembled_map(const MapNetwork& network, const std::vector<double>& totals, const ClusteredLayout& layout) {
    ScienceMap map;
    map.documents = network.documents;
    map.candidates = network.terms.size();
    map.min_occurrences = network.min_occurrences;
    for (uint32_t node = 0; node < network.chosen.size(); ++node) {
        // From here on, counts are read by `term` and results of the layout by `node`.
        const uint32_t term = network.chosen[node];
        MapNode out;
        out.id = node + 1;
        out.label = network.terms.label(term);
        out.x = layout.x[node];
        out.y = layout.y[node];
        out.cluster = layout.clusters[node];
        out.occurrences = network.occurrences[term];
        out.link_strength = totals[node];
        // Without a dated paper the average stays unset, which also avoids dividing by zero.
        // Papers of 2018 and 2021 give 4039 / 2 = 2019.5.
        if (network.years_counted[term] > 0) out.average_year = network.year_sums[term] / network.years_counted[term];
        map.nodes.push_back(std::move(out));
    }
    // Shifts both ends by one to match the node ids given above.
    for (const NetworkLink& link : network.links) map.links.push_back({link.source + 1, link.target + 1, link.strength});
    for (const MapNode& node : map.nodes) {
        // Cluster k is kept at index k - 1, so the layout's cluster numbers must start at 1; a 0
        // would index outside the vector. Nodes are visited in order of occurrences, which puts
        // each cluster's labels in that order.
        if (node.cluster > map.clusters.size()) map.clusters.resize(node.cluster);
        MapCluster& cluster = map.clusters[node.cluster - 1];
        cluster.cluster = node.cluster;
        cluster.size += 1;
        cluster.labels.push_back(node.label);
    }
    return map;
}

// Rounds a coordinate to four decimals, enough for any drawing and stable in files.
double rounded(double value) { return std::round(value * 1e4) / 1e4; }

}  // namespace

// Coupling takes 0 because occurrences are citations there, and a higher threshold would leave out
// uncited documents. The general default of 2 leaves out terms found in a single paper.
uint64_t default_min_occurrences(MapKind kind) {
    switch (kind) {
        case MapKind::countries: return 1;
        case MapKind::coupling: return 0;
        default: return 2;
    }
}

Json to_json(const ScienceMap& map) {
    Json nodes = Json::array();
    for (const MapNode& node : map.nodes) {
        Json entry = Json::object();
        entry["id"] = node.id;
        entry["label"] = node.label;
        // Only the coordinates are rounded; strengths and average years are passed on as computed.
        entry["x"] = rounded(node.x);
        entry["y"] = rounded(node.y);
        entry["cluster"] = node.cluster;
        entry["occurrences"] = node.occurrences;
        entry["linkStrength"] = node.link_strength;
        entry["averageYear"] = optional_json(node.average_year);
        nodes.push_back(std::move(entry));
    }
    Json links = Json::array();
    for (const MapLink& link : map.links) {
        Json entry = Json::object();
        // The ends of a link are node ids, not positions in the nodes array: id 1 is the first
        // node.
        entry["source"] = link.source;
        entry["target"] = link.target;
        entry["strength"] = link.strength;
        links.push_back(std::move(entry));
    }
    Json clusters = Json::array();
    for (const MapCluster& cluster : map.clusters) {
        Json entry = Json::object();
        entry["cluster"] = cluster.cluster;
        entry["size"] = cluster.size;
        entry["labels"] = cluster.labels;
        clusters.push_back(std::move(entry));
    }
    Json out = Json::object();
    out["nodes"] = std::move(nodes);
    out["links"] = std::move(links);
    out["clusters"] = std::move(clusters);
    out["documents"] = map.documents;
    out["candidates"] = map.candidates;
    out["minOccurrences"] = map.min_occurrences;
    return out;
}

Result<MapNetwork> map_network(const MapRequest& request) {
    // Comes before any file is opened, so a bad argument is reported without reading the thesaurus
    // or the project.
    const Settings settings = TRY(settings_of(request));
    std::optional<Thesaurus> thesaurus;
    // An empty path means the same as none.
    if (request.thesaurus_path && !request.thesaurus_path->empty()) {
        thesaurus = TRY(Thesaurus::read(*request.thesaurus_path, term_key(settings.kind)));
    }
    Database database = TRY(open_project_database(request.project_path, ProjectAccess::read)).database;
    CountedTerms counted =
        TRY(count_terms(database, settings, thesaurus ? &*thesaurus : nullptr, request.papers));
    // Concerns papers, not terms: papers that yield no terms get past this check.
    if (counted.documents == 0) return fail("This project contains no records to map.");

    MapNetwork network;
    // Choosing and linking read `counted`, so both must be done before its tables are moved into
    // the network below.
    network.chosen = chosen_terms(counted.occurrences, counted.terms, settings.min_occurrences, settings.top_count);
    network.links = count_links(counted.groups, network.chosen, counted.terms.size(), settings.counting);
    network.terms = std::move(counted.terms);
    network.occurrences = std::move(counted.occurrences);
    network.year_sums = std::move(counted.year_sums);
    network.years_counted = std::move(counted.years_counted);
    network.documents = counted.documents;
    network.min_occurrences = settings.min_occurrences;
    return network;
}

Result<ScienceMap> science_map(const MapRequest& request) {
    // Taken unchecked from the request, but map_network runs the checks of settings_of and returns
    // early on a bad value, so clustering is not reached with one.
    const double resolution = request.resolution.value_or(1.0);
    const MapNetwork network = TRY(map_network(request));
    // The totals come first because the association strengths divide by them. With a single link
    // of strength 3 both totals are 3 and m is 3, so its weight is 2·3·3 / (3·3) = 2.
    const std::vector<double> totals = total_link_strengths(network.links, network.chosen.size());
    const std::vector<double> weights = association_strengths(network.links, totals);
    const ClusteredLayout layout = TRY(cluster_and_lay_out(network.chosen.size(), network.links, weights, resolution,
                                                           request.seed.value_or(kDefaultSeed)));
    return assembled_map(network, totals, layout);
}
