#pragma once
// Files the page composed itself (tables, reports, figures), saved where the
// user chose in a save dialog. An existing file there is replaced.
#include <string>
#include <string_view>

#include "core/result.h"

// Writes a UTF-8 byte-order mark, then `contents`.
Status write_text_file(const std::string& path, std::string_view contents);
Status write_binary_file(const std::string& path, std::string_view bytes);
