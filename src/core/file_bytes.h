#pragma once
// A whole file read into memory of its own. Large exports are read this way:
// the memory is mapped for them and asks for huge pages, because on the
// machines we run on first-touch page faults on hundreds of megabytes cost
// more than parsing them. (Mapping the file itself would be cheaper still,
// but a file truncated while mapped crashes the reader.)
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class FileBytes {
public:
    // Nothing when the file cannot be opened, is a folder, or cannot be read.
    static std::optional<FileBytes> read(const std::filesystem::path& path);

    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();

    std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

private:
    FileBytes() = default;
    void* data_ = nullptr;
    size_t capacity_ = 0;
    size_t size_ = 0;
};

// A whole file as UTF-8 text: its bytes as read, or a repaired copy (bad
// sequences replaced by U+FFFD) when they held any.
class FileText {
public:
    // Nothing when the file cannot be read.
    static std::optional<FileText> read(const std::filesystem::path& path);

    std::string_view text() const { return bytes_ ? bytes_->bytes() : std::string_view(repaired_); }

private:
    std::optional<FileBytes> bytes_;
    std::string repaired_;
};
