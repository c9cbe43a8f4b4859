#pragma once
// Files that appear complete or not at all. The bytes go to a temporary sibling
// of the final file; only when they are all on disk is the sibling renamed onto
// the final name. A crash leaves at most the temporary sibling behind, never a
// half-written final file. An AtomicFile dropped before it was moved into place
// removes its temporary sibling. Every writer has a temporary sibling of its
// own, so two writers of the same file never disturb each other's bytes (the
// last rename wins). A writer holds a lock on its temporary sibling until it is
// done with it; a temporary sibling that no writer holds (the leftover of a
// killed one) is removed by the next writer of the same file.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/file_descriptor.h"
#include "core/result.h"

class AtomicFile {
public:
    // Whether moving into place may replace a file already at the final name.
    enum class Existing { replace, refuse };

    // Creates a new temporary file named `temporary_prefix`, "-" and six random
    // letters and digits, as mkstemp does; a name already taken (another
    // writer's, or a leftover of an interrupted write) is never reused.
    // Leftovers under the same prefix are removed first.
    static Result<AtomicFile> create(std::filesystem::path final_path, const std::filesystem::path& temporary_prefix,
                                     Existing existing);

    const std::filesystem::path& temporary_path() const { return temporary_path_; }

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
    AtomicFile(std::filesystem::path final_path, std::filesystem::path temporary_path, Existing existing, FileDescriptor fd,
               FileDescriptor lock)
        : final_path_(std::move(final_path)),
          temporary_path_(std::move(temporary_path)),
          existing_(existing),
          lock_(std::move(lock)),
          fd_(std::move(fd)) {}

    Status flush_buffer();
    Status rename_without_replacing();

    std::filesystem::path final_path_;
    std::filesystem::path temporary_path_;
    Existing existing_;
    FileDescriptor lock_;  // declared before fd_, so it is let go last
    FileDescriptor fd_;
    std::string buffer_;
    bool temporary_exists_ = true;
};
