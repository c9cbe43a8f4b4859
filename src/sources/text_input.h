#pragma once
// A text file read in chunks as UTF-8. A UTF-8 byte-order mark at the start is
// an encoding mark, not text, and is dropped. A file that starts with a UTF-16
// mark (FF FE or FE FF) is transcoded to UTF-8 as it is read, malformed units
// becoming U+FFFD; any other file is passed on as it is.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/file_descriptor.h"

struct UConverter;

class TextInput {
public:
    // Nothing when the file cannot be opened or is a folder.
    static std::optional<TextInput> open(const std::filesystem::path& path);

    TextInput(TextInput&& other) noexcept;
    TextInput& operator=(TextInput&&) = delete;
    TextInput(const TextInput&) = delete;
    ~TextInput();

    // Fills up to `capacity` bytes (at least 4); 0 at the end of the file, -1
    // when it cannot be read.
    ssize_t read(char* buffer, size_t capacity);

private:
    explicit TextInput(FileDescriptor fd);
    ssize_t read_file(char* buffer, size_t capacity);
    bool start();  // reads the first bytes and looks for a byte-order mark
    ssize_t transcode(char* buffer, size_t capacity);

    FileDescriptor fd_;
    bool started_ = false;
    std::string head_;  // bytes read while looking for the mark, not yet handed on
    size_t head_pos_ = 0;

    // UTF-16 files only.
    struct Transcoding;
    std::unique_ptr<Transcoding> utf16_;
};
