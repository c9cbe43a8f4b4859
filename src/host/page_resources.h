#pragma once
// The page files compiled into the program (index.html, the script bundle, the
// stylesheet and the images), served from memory by the window and browser mode.
#include <span>
#include <string_view>

struct PageFile {
    std::string_view path;   // relative to the page folder, for example "assets/index.js"
    std::string_view bytes;
};

// Every embedded file; the list is generated at build time (page_files.cpp).
std::span<const PageFile> page_files();

// The file a request path names ("/" is index.html), or nullptr.
const PageFile* find_page_file(std::string_view request_path);

// The Content-Type header for a page file, chosen by its extension.
std::string_view page_content_type(std::string_view path);

// Sent with every page file. The page reaches the program only through the
// window's message channel or same-origin calls in browser mode.
inline constexpr std::string_view PAGE_CONTENT_SECURITY_POLICY =
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; connect-src 'self'";
