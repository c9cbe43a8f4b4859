#include "core/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

std::optional<std::string> read_file(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // The size is only a hint: the loop reads until end of file whatever it says.
    std::string out;
    size_t have = 0;
    size_t capacity = static_cast<size_t>(std::max<off_t>(st.st_size, 0)) + 1;
    bool failed = false;
    for (;;) {
        if (have == out.size()) {
            out.resize_and_overwrite(std::max(capacity, have * 2), [&](char*, size_t n) { return n; });
        }
        ssize_t n = ::read(fd, out.data() + have, out.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            failed = true;
            break;
        }
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    ::close(fd);
    if (failed) return std::nullopt;
    out.resize(have);
    return out;
}
