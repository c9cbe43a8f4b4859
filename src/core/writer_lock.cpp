#include "core/writer_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace fs = std::filesystem;

namespace {

// Opens `path` without following a link: files for reading, folders as folders.
FileDescriptor open_for_lock(const fs::path& path) {
    return FileDescriptor(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
}

// Whether `path` still names the file that `fd` has open.
bool still_named(const fs::path& path, const FileDescriptor& fd) {
    struct stat named {}, opened {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd.get(), &opened) == 0 && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
}

}  // namespace

Result<FileDescriptor> lock_new_temporary(const fs::path& path) {
    FileDescriptor fd = open_for_lock(path);
    if (!fd) return fail("cannot open " + path.string() + ": " + std::strerror(errno));
    // Where the file system cannot lock at all, no cleaner can lock either, so
    // nothing is ever taken there and the writer goes on without the lock.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return fail(path.string() + " is being removed");
    if (!still_named(path, fd)) return fail(path.string() + " was removed");
    return fd;
}

void remove_abandoned_temporaries(const fs::path& folder, std::string_view prefix) {
    std::error_code error;
    fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, error);
    if (error) return;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::path path = entries->path();
        if (!path.filename().string().starts_with(prefix)) continue;
        FileDescriptor fd = open_for_lock(path);
        if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
        // Checked under the lock: the name may have been renamed into place,
        // or reused, since it was listed.
        if (!still_named(path, fd)) continue;
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
}
