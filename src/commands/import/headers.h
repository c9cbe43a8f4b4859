#pragma once
// The header row (or a tagged file's first record) of each chosen file, for
// pointing out columns by hand.
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "sources/columns.h"

struct FileHeaders {
    std::string file_name;
    std::string source_format;
    std::vector<std::string> headers;
    std::vector<std::string> sample;
    DetectedMapping detected;
    bool recognized = false;
};
Json to_json(const FileHeaders& headers);

Result<std::vector<FileHeaders>> inspect_headers(const std::vector<std::string>& paths);
