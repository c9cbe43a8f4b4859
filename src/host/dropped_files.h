#pragma once
// Files dropped on the window arrive as a list of addresses; the page needs
// the local paths among them.

#include <string>
#include <vector>

// The local paths of the file: addresses in `uris`, in order. Other addresses
// (a link dragged from a web browser) and paths that are not UTF-8 text, which
// the page could not pass back to the core unchanged, are left out.
std::vector<std::string> local_file_paths(const std::vector<std::string>& uris);
