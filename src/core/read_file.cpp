/*
 * Reads in 64 KiB chunks until end of file, without asking for the size first.
 */
#include "core/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/file_descriptor.h"

std::optional<std::string> read_file(const std::filesystem::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    std::string content;
    char chunk[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        // An error part way drops what was already read, so a caller never receives a truncated
        // file.
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        content.append(chunk, static_cast<size_t>(n));
    }
    return content;
}
