#pragma once
// Files the page composed itself (tables, reports, figures), saved where the
// user chose in a save dialog. A file already at that name is replaced only
// when the person confirmed replacing it; a link there is never written
// through, and nothing is ever written inside a Vantrel project folder.
#include <string>
#include <string_view>

#include "core/result.h"

// Writes a UTF-8 byte-order mark, then `contents`.
Status write_text_file(const std::string& path, std::string_view contents, bool replace_confirmed);
Status write_binary_file(const std::string& path, std::string_view bytes, bool replace_confirmed);
