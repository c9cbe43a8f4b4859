#include "commands/project/files.h"

#include <filesystem>
#include <initializer_list>

#include "core/atomic_file.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A link at the chosen name is followed, as writing to it in place would.
fs::path resolved_destination(const std::string& path) {
    std::error_code error;
    if (!fs::is_symlink(path, error)) return path;
    fs::path target = fs::canonical(path, error);
    return error ? fs::path(path) : target;
}

// Goes through a uniquely named sibling, so a failed save never leaves a
// half-written file in place of the one the user had.
Status save_file(const std::string& path, std::initializer_list<std::string_view> pieces) {
    fs::path destination = resolved_destination(path);
    fs::path temporary_prefix = destination;
    temporary_prefix += ".saving";
    AtomicFile file = TRY(AtomicFile::create(destination, temporary_prefix, AtomicFile::Existing::replace));
    for (std::string_view piece : pieces) TRY_VOID(file.write(piece));
    TRY_VOID(file.finish());
    return file.move_into_place();
}

}  // namespace

Status write_text_file(const std::string& path, std::string_view contents) {
    fs::path folder = fs::path(path).parent_path();
    std::error_code error;
    if (!folder.empty() && !fs::exists(folder, error)) return fail("Choose a folder that exists.");
    return with_sentence(save_file(path, {kByteOrderMark, contents}), "The file could not be saved there.");
}

Status write_binary_file(const std::string& path, std::string_view bytes) {
    return with_sentence(save_file(path, {bytes}), "The image could not be saved there.");
}
