#include "core/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <random>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/kill_point.h"
#include "core/out_of_space.h"
#include "core/writer_lock.h"

namespace {

constexpr size_t kBufferLimit = 1 << 16;

// A full disk is noted with the name of the file being saved.
std::unexpected<Failure> system_failure(std::string_view what, const std::filesystem::path& path,
                                        const std::filesystem::path& final_path) {
    if (errno_is_out_of_space()) note_out_of_space(final_path.filename().string());
    return fail(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
}

// Makes a rename in `folder` survive a power loss. Best effort: the rename has
// already happened, and some file systems cannot sync a folder at all.
void sync_folder(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) (void)::fsync(fd.get());
}

std::string random_suffix() {
    static constexpr std::string_view kCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, kCharacters.size() - 1);
    std::string suffix(6, ' ');
    for (char& c : suffix) c = kCharacters[pick(generator)];
    return suffix;
}

}  // namespace

Result<AtomicFile> AtomicFile::create(std::filesystem::path final_path, const std::filesystem::path& temporary_prefix,
                                      Existing existing) {
    // Created exclusively, so a name that exists (another writer's file, or a
    // link someone left there) is never written through; mkstemp itself is not
    // used because it creates the file readable by its owner only.
    remove_abandoned_temporaries(temporary_prefix.parent_path(), temporary_prefix.filename().string() + "-");
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path temporary_path = temporary_prefix;
        temporary_path += "-" + random_suffix();
        FileDescriptor fd(::open(temporary_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!fd && errno != EEXIST) return system_failure("cannot create", temporary_path, final_path);
        if (!fd) continue;
        // Another writer's cleaning may take the new file before it is locked;
        // then it is gone and the next name is tried.
        auto lock = lock_new_temporary(temporary_path);
        if (!lock) continue;
        return AtomicFile(std::move(final_path), std::move(temporary_path), existing, std::move(fd), std::move(*lock));
    }
    return fail("cannot find a free temporary name beside " + final_path.string());
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : final_path_(std::move(other.final_path_)),
      temporary_path_(std::move(other.temporary_path_)),
      existing_(other.existing_),
      lock_(std::move(other.lock_)),
      fd_(std::move(other.fd_)),
      buffer_(std::move(other.buffer_)),
      temporary_exists_(std::exchange(other.temporary_exists_, false)) {}

AtomicFile::~AtomicFile() {
    fd_.close();
    if (temporary_exists_) ::unlink(temporary_path_.c_str());
}

Status AtomicFile::write(std::string_view bytes) {
    if (!fd_) return fail("the file " + temporary_path_.string() + " is already finished");
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferLimit) return flush_buffer();
    return {};
}

Status AtomicFile::flush_buffer() {
    size_t written = 0;
    while (written < buffer_.size()) {
        ssize_t n = ::write(fd_.get(), buffer_.data() + written, buffer_.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return system_failure("cannot write", temporary_path_, final_path_);
        }
        written += static_cast<size_t>(n);
    }
    buffer_.clear();
    kill_point("file-flushed");
    return {};
}

Status AtomicFile::finish() {
    if (!fd_) return fail("the file " + temporary_path_.string() + " is already finished");
    TRY_VOID(flush_buffer());
    if (::fsync(fd_.get()) != 0) return system_failure("cannot sync", temporary_path_, final_path_);
    if (!fd_.close()) return system_failure("cannot close", temporary_path_, final_path_);
    return {};
}

Status AtomicFile::move_into_place() {
    if (fd_ || !temporary_exists_) return fail("the file " + temporary_path_.string() + " is not ready to be moved");
    kill_point("file-before-rename");
    if (existing_ == Existing::replace) {
        if (::rename(temporary_path_.c_str(), final_path_.c_str()) != 0) return system_failure("cannot rename onto", final_path_, final_path_);
        temporary_exists_ = false;
    } else {
        TRY_VOID(rename_without_replacing());
    }
    sync_folder(final_path_);
    return {};
}

// The kernel checks for an existing file and renames in one step, so a file
// that appears at the final name meanwhile is never replaced.
Status AtomicFile::rename_without_replacing() {
    if (::renameat2(AT_FDCWD, temporary_path_.c_str(), AT_FDCWD, final_path_.c_str(), RENAME_NOREPLACE) == 0) {
        temporary_exists_ = false;
        return {};
    }
    if (errno != EINVAL && errno != ENOSYS) return system_failure("cannot rename onto", final_path_, final_path_);
    // File systems without that rename flag: a hard link fails just the same
    // when the name is taken; the temporary name is dropped afterwards.
    if (::link(temporary_path_.c_str(), final_path_.c_str()) != 0) return system_failure("cannot link", final_path_, final_path_);
    if (::unlink(temporary_path_.c_str()) == 0) temporary_exists_ = false;
    return {};
}
