#include "commands/import/headers.h"

#include "sources/record_mapping.h"
#include "sources/source.h"

Json to_json(const FileHeaders& h) {
    Json out = Json::object();
    out["fileName"] = h.file_name;
    out["sourceFormat"] = h.source_format;
    out["headers"] = h.headers;
    out["sample"] = h.sample;
    out["detected"] = to_json(h.detected);
    out["recognized"] = h.recognized;
    return out;
}

namespace {

Result<FileHeaders> headers_of(const std::string& path_text) {
    Source source = TRY(open_source(path_text));
    FileHeaders out;
    out.file_name = source.file_name();
    out.source_format = source.source_format();
    if (source.shape() == Source::Shape::ris || source.shape() == Source::Shape::medline) {
        // The tags are the columns: those of the first complete record, with its values as the sample.
        TRY_VOID(source.for_each_tagged_entry([&](TaggedEntry&& entry) {
            if (entry.cut_off) return true;
            const auto format = source.shape() == Source::Shape::ris ? CitationFormat::ris : CitationFormat::medline;
            out.detected = citation_tags(format, entry.tags);
            for (auto& [tag, value] : entry.tags) {
                out.headers.push_back(tag);
                out.sample.push_back(std::move(value));
            }
            return false;
        }));
    }
    if (source.shape() != Source::Shape::table) {
        out.recognized = true;  // tagged and BibTeX files name their fields themselves
        return out;
    }
    out.headers = source.headers();
    SourceRow first;
    // A damaged first row only leaves the sample out; the import reports it.
    if (auto read = source.next_row(first); read && *read) out.sample = std::move(first.cells);
    FieldMap map = FieldMap::from_headers(out.headers);
    out.detected = FieldMap::detected(map, out.headers);
    out.recognized = map.recognized();
    return out;
}

}  // namespace

Result<std::vector<FileHeaders>> inspect_headers(const std::vector<std::string>& paths) {
    std::vector<FileHeaders> out;
    out.reserve(paths.size());
    for (const auto& path : paths) out.push_back(TRY(headers_of(path)));
    return out;
}
