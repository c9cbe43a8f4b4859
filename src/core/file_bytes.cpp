/*
 * Loads a file into anonymous private memory that grows as needed, so the bytes no longer depend
 * on the file once read. FileBytes owns the mapping and unmaps it when destroyed. FileText builds
 * on it and keeps either that mapping or a repaired string, never both.
 */
#include "core/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/file_descriptor.h"
#include "core/text.h"

namespace {

void* map_memory(size_t size) {
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) return nullptr;
    ::madvise(data, size, MADV_HUGEPAGE);
    return data;
}

}  // namespace

std::optional<FileBytes> FileBytes::read(const std::filesystem::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
    FileBytes file;
    // The size is only a hint: the loop reads until end of file whatever it says.
    file.capacity_ = static_cast<size_t>(std::max<off_t>(st.st_size, 0)) + 4096;
    // The 4096 spare bytes keep the length above zero, which mmap requires, and leave room for the
    // read that finds end of file: 10000 bytes get a capacity of 14096 and need no growth.
    file.data_ = map_memory(file.capacity_);
    bool ok = file.data_ != nullptr;
    while (ok) {
        // A full buffer must grow before the read, because a read of zero bytes returns 0 and
        // would pass for end of file.
        if (file.size_ == file.capacity_) {
            void* grown = ::mremap(file.data_, file.capacity_, file.capacity_ * 2, MREMAP_MAYMOVE);
            // A failed mremap leaves the old mapping in place, so data_ and capacity_ stay
            // unchanged for the destructor to unmap.
            if (grown == MAP_FAILED) {
                ok = false;
                break;
            }
            file.data_ = grown;
            file.capacity_ *= 2;
        }
        ssize_t n = ::read(fd.get(), static_cast<char*>(file.data_) + file.size_, file.capacity_ - file.size_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        file.size_ += static_cast<size_t>(n);
    }
    if (!ok) return std::nullopt;
    return file;
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        if (data_) ::munmap(data_, capacity_);
        data_ = std::exchange(other.data_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

FileBytes::~FileBytes() {
    if (data_) ::munmap(data_, capacity_);
}

std::optional<FileText> FileText::read(const std::filesystem::path& path) {
    FileText file;
    file.bytes_ = FileBytes::read(path);
    if (!file.bytes_) return std::nullopt;
    if (!is_valid_utf8(file.bytes_->bytes())) {
        // The repaired copy must be made before the reset, which unmaps the bytes it is made from.
        file.repaired_ = utf8_lossy(file.bytes_->bytes());
        file.bytes_.reset();
    }
    return file;
}
