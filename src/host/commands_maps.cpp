/*
 * Registers the two map calls, one returning a science map and one exporting it to a file. Both
 * build their request with the same helper, so equal arguments describe the same map in either
 * call.
 */
#include <limits>

#include "host/command_table.h"
#include "maps/map_files.h"
#include "maps/science_map.h"

namespace {

// The arguments both map commands share.
MapRequest map_request(Arguments& a) {
    // Only projectPath and kind are required; the other settings stay empty when absent, except
    // the title and abstract flag, which becomes false.
    MapRequest request;
    request.project_path = a.text("projectPath");
    request.kind = a.text("kind");
    request.fields = a.optional_text("fields");
    request.min_occurrences = a.optional_count("minOccurrences");
    request.top_count = a.optional_count("topCount");
    request.counting = a.optional_text("counting");
    request.resolution = a.optional_number("resolution");
    request.thesaurus_path = a.optional_text("thesaurusPath");
    if (std::optional<uint64_t> seed = a.optional_count("seed")) {
        // Keeps the low 32 bits of the seed, so 4294967297 becomes 1. The maximum is widened to 64
        // bits before 1 is added; in 32 bits the sum would wrap to 0 and the remainder would
        // divide by zero.
        request.seed = static_cast<uint32_t>(*seed % (uint64_t{std::numeric_limits<uint32_t>::max()} + 1));
    }
    request.papers.screening_rule_id = a.optional_text("screeningRuleId");
    request.papers.title_abstract_included = a.optional_boolean("titleAbstractIncluded").value_or(false);
    return request;
}

}  // namespace

void add_map_commands(CommandTable& table) {
    table.add("science_map", [](Arguments& a) {
        MapRequest request = map_request(a);
        return a.run([&] { return science_map(request); });
    });
    table.add("export_science_map", [](Arguments& a) {
        MapRequest request = map_request(a);
        auto format = a.text("format");
        auto destination_path = a.text("destinationPath");
        return a.run([&] { return export_science_map(request, format, destination_path); });
    });
}
