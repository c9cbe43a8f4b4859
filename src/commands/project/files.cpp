#include "commands/project/files.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <initializer_list>

#include "core/atomic_file.h"
#include "core/text.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_project_folder_name(const fs::path& name) {
    std::string lower = ascii_lower(name.string());
    return lower.ends_with(".vantrel") || lower.find(".vantrel.creating-") != std::string::npos;
}

bool inside_project_folder(const fs::path& folder) {
    for (const fs::path& part : folder) {
        if (is_project_folder_name(part)) return true;
    }
    return false;
}

// Goes through a uniquely named sibling, so a failed save never leaves a
// half-written file in place of the one the user had. The folder is taken as
// it resolves (a folder chosen through a link is the folder it names), but the
// name itself is written as a file of its own: a link there is refused, never
// followed. `failed` is the writer's sentence for every other failure.
Status save_file(const std::string& path, bool replace_confirmed, std::initializer_list<std::string_view> pieces,
                 std::string_view failed) {
    std::error_code error;
    fs::path chosen = fs::absolute(path, error);
    if (error || !chosen.has_filename()) return fail(std::string(failed));
    fs::path folder = fs::canonical(chosen.parent_path(), error);
    if (error) return fail(std::string(failed));
    if (inside_project_folder(folder)) return fail("Files cannot be saved inside a Vantrel project folder.");

    fs::path destination = folder / chosen.filename();
    struct stat existing {};
    bool exists = ::lstat(destination.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) return fail(std::string(failed));
    if (exists && S_ISLNK(existing.st_mode)) return fail("A link cannot be saved over; choose another name.");
    if (exists && !S_ISREG(existing.st_mode)) return fail(std::string(failed));
    if (exists && !replace_confirmed) return fail("A file with this name already exists; choose another name.");

    fs::path temporary_prefix = destination;
    temporary_prefix += ".saving";
    // Only the file that was confirmed may be replaced: anything that appears
    // at a name that was free is left alone.
    auto existing_rule = exists ? AtomicFile::Existing::replace : AtomicFile::Existing::refuse;
    auto written = [&]() -> Status {
        AtomicFile file = TRY(AtomicFile::create(destination, temporary_prefix, existing_rule));
        for (std::string_view piece : pieces) TRY_VOID(file.write(piece));
        TRY_VOID(file.finish());
        return file.move_into_place();
    }();
    return with_sentence(std::move(written), failed);
}

}  // namespace

Status write_text_file(const std::string& path, std::string_view contents, bool replace_confirmed) {
    fs::path folder = fs::path(path).parent_path();
    std::error_code error;
    if (!folder.empty() && !fs::exists(folder, error)) return fail("Choose a folder that exists.");
    return save_file(path, replace_confirmed, {kByteOrderMark, contents}, "The file could not be saved there.");
}

Status write_binary_file(const std::string& path, std::string_view bytes, bool replace_confirmed) {
    return save_file(path, replace_confirmed, {bytes}, "The image could not be saved there.");
}
