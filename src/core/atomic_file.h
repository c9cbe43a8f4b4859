#pragma once
// Files that appear complete or not at all. The bytes go to a temporary sibling
// of the final file; only when they are all on disk is the sibling renamed onto
// the final name. A crash leaves at most the temporary sibling behind, never a
// half-written final file. An AtomicFile dropped before it was moved into place
// removes its temporary sibling.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/file_descriptor.h"
#include "core/result.h"

class AtomicFile {
public:
    // Whether moving into place may replace a file already at the final name.
    enum class Existing { replace, refuse };

    // Creates the temporary file, replacing any earlier file of that name (a
    // leftover of an interrupted write).
    static Result<AtomicFile> create(std::filesystem::path final_path, std::filesystem::path temporary_path,
                                     Existing existing);

    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&&) = delete;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    Status write(std::string_view bytes);
    // Writes out what is buffered, forces it to stable storage and closes the file.
    Status finish();
    // Renames the finished temporary file onto the final name and forces the
    // rename to stable storage. With Existing::refuse it fails, leaving both
    // files as they are, when anything exists at the final name at that moment.
    Status move_into_place();

private:
    AtomicFile(std::filesystem::path final_path, std::filesystem::path temporary_path, Existing existing, FileDescriptor fd)
        : final_path_(std::move(final_path)),
          temporary_path_(std::move(temporary_path)),
          existing_(existing),
          fd_(std::move(fd)) {}

    Status flush_buffer();
    Status rename_without_replacing();

    std::filesystem::path final_path_;
    std::filesystem::path temporary_path_;
    Existing existing_;
    FileDescriptor fd_;
    std::string buffer_;
    bool temporary_exists_ = true;
};
