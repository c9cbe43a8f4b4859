/*
 * Looks up embedded page files by request path and gives their content type. Both functions work
 * on the path text alone and touch no disk.
 */
#include "host/page_resources.h"

#include <algorithm>
#include <array>
#include <utility>

const PageFile* find_page_file(std::string_view request_path) {
    // Strips one slash, so "/assets/index.js" finds "assets/index.js". The match is exact, so a
    // query string must already be removed.
    if (request_path.starts_with('/')) request_path.remove_prefix(1);
    if (request_path.empty()) request_path = "index.html";
    auto files = page_files();
    auto it = std::ranges::find(files, request_path, &PageFile::path);
    return it == files.end() ? nullptr : &*it;
}

std::string_view page_content_type(std::string_view path) {
    // The count must equal the number of rows: a spare row would hold an empty extension, which
    // every path ends with, and so would replace the fallback type.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> types{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".json", "application/json"},
        {".woff2", "font/woff2"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    for (const auto& [extension, type] : types) {
        // Case matters here. The order of rows does not, since "data.json" does not end with
        // ".js".
        if (path.ends_with(extension)) return type;
    }
    return "application/octet-stream";
}
