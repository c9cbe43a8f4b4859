#include "host/dropped_files.h"

#include <glib.h>

#include <string_view>

std::vector<std::string> local_file_paths(const std::vector<std::string>& uris) {
    std::vector<std::string> paths;
    for (const std::string& uri : uris) {
        // Only local files have a path; a file address naming another host is left out too.
        gchar* host = nullptr;
        gchar* path = g_filename_from_uri(uri.c_str(), &host, nullptr);
        const bool local = path && (!host || *host == '\0' || std::string_view(host) == "localhost");
        if (local && g_utf8_validate(path, -1, nullptr)) paths.emplace_back(path);
        g_free(host);
        g_free(path);
    }
    return paths;
}
