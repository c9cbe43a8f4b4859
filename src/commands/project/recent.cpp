#include "commands/project/recent.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "commands/project/metadata.h"
#include "commands/system/status.h"
#include "core/atomic_file.h"
#include "core/clock.h"
#include "core/file_descriptor.h"
#include "core/read_file.h"
#include "core/text.h"

namespace fs = std::filesystem;

namespace {

using RecentList = std::vector<RecentProject>;

// VANTREL_DATA_DIR, else $XDG_DATA_HOME/<app id>, else ~/.local/share/<app id>.
// A relative XDG_DATA_HOME is ignored, as the XDG rules ask.
Result<fs::path> registry_path() {
    fs::path folder;
    if (const char* own = std::getenv("VANTREL_DATA_DIR"); own && *own) {
        folder = own;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        folder = fs::path(xdg) / kAppIdentifier;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        folder = fs::path(home) / ".local" / "share" / kAppIdentifier;
    } else {
        return fail("Vantrel could not locate its local settings folder.");
    }
    return folder / "recent-projects.json";
}

std::optional<RecentProject> entry_from_json(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    RecentProject entry;
    for (auto [key, field] : {std::pair{"projectId", &entry.project_id}, std::pair{"projectName", &entry.project_name},
                              std::pair{"projectPath", &entry.project_path},
                              std::pair{"lastOpenedAt", &entry.last_opened_at}}) {
        auto it = value.find(key);
        if (it == value.end() || !it->is_string()) return std::nullopt;
        *field = it->get<std::string>();
    }
    // Every entry this program writes has `available`; one without it is
    // accepted as not known to be available.
    auto available = value.find("available");
    if (available != value.end()) {
        if (!available->is_boolean()) return std::nullopt;
        entry.available = available->get<bool>();
    }
    return entry;
}

Result<RecentList> read_registry(const fs::path& path) {
    std::error_code error;
    if (!fs::exists(path, error)) return RecentList{};  // missing, or its presence cannot be told
    auto text = read_file(path);
    if (!text) return fail("The recent-project list could not be read.");
    auto parsed = parse_json(*text);
    if (!parsed || !parsed->is_array()) return fail("The recent-project list is damaged and needs to be rebuilt.");
    RecentList list;
    for (const Json& item : *parsed) {
        auto entry = entry_from_json(item);
        if (!entry) return fail("The recent-project list is damaged and needs to be rebuilt.");
        list.push_back(std::move(*entry));
    }
    return list;
}

Status make_data_folder(const fs::path& registry) {
    std::error_code error;
    fs::create_directories(registry.parent_path(), error);
    if (error) return fail("Vantrel could not create its local settings folder.");
    return {};
}

// An exclusive advisory lock on recent-projects.json.lock beside the registry,
// held until the descriptor is closed. Holding it across read, change and
// write means two processes (the window and a `call`) changing the list at the
// same time each see the other's entry instead of writing over it.
Result<FileDescriptor> lock_registry(const fs::path& registry) {
    TRY_VOID(make_data_folder(registry));
    fs::path lock_path = fs::path(registry).replace_extension("json.lock");
    FileDescriptor lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (!lock) return fail("The recent-project list could not be saved.");
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return fail("The recent-project list could not be saved.");
    }
    return lock;
}

// Written through a temporary sibling (recent-projects.json.tmp-XXXXXX) and a
// rename, so that a crash leaves either the old list or the new one.
Status write_registry(const fs::path& path, const RecentList& list) {
    TRY_VOID(make_data_folder(path));
    Json array = Json::array();
    for (const RecentProject& entry : list) array.push_back(to_json(entry));
    std::string text = array.dump(2, ' ', false, Json::error_handler_t::replace);

    fs::path temporary_prefix = fs::path(path).replace_extension("json.tmp");
    constexpr std::string_view kNotSaved = "The recent-project list could not be saved.";
    AtomicFile file =
        TRY(with_sentence(AtomicFile::create(path, temporary_prefix, AtomicFile::Existing::replace), kNotSaved));
    TRY_VOID(with_sentence(file.write(text), kNotSaved));
    TRY_VOID(with_sentence(file.finish(), kNotSaved));
    return with_sentence(file.move_into_place(), "The recent-project list could not be updated safely.");
}

bool looks_complete(const fs::path& folder) {
    std::error_code error;
    return fs::is_directory(folder, error) && fs::is_regular_file(folder / "metadata.json", error) &&
           fs::is_regular_file(folder / "dataset.db", error);
}

// The canonical absolute path (links and relative parts resolved) when it can
// be computed, as UTF-8 text.
std::string stored_path(const std::string& project_path) {
    std::error_code error;
    fs::path canonical = fs::canonical(project_path, error);
    return utf8_lossy(error ? project_path : canonical.native());
}

}  // namespace

Json to_json(const RecentProject& project) {
    Json out = Json::object();
    out["projectId"] = project.project_id;
    out["projectName"] = project.project_name;
    out["projectPath"] = project.project_path;
    out["lastOpenedAt"] = project.last_opened_at;
    out["available"] = project.available;
    return out;
}

Result<RecentList> list_recent_projects() {
    fs::path registry = TRY(registry_path());
    RecentList list = TRY(read_registry(registry));
    for (RecentProject& entry : list) entry.available = looks_complete(entry.project_path);
    return list;
}

Result<RecentList> register_recent_project(const std::string& project_path) {
    fs::path registry = TRY(registry_path());
    std::error_code error;
    if (!fs::is_directory(project_path, error) || !fs::is_regular_file(fs::path(project_path) / "dataset.db", error)) {
        return fail("Only a complete .vantrel project can be added to Recent Projects.");
    }
    ProjectIdentity identity = TRY(read_project_identity(project_path));
    std::string path = stored_path(project_path);
    FileDescriptor lock = TRY(lock_registry(registry));
    RecentList list = TRY(read_registry(registry));
    std::erase_if(list, [&](const RecentProject& entry) {
        return entry.project_id == identity.project_id || entry.project_path == path;
    });
    list.insert(list.begin(), RecentProject{identity.project_id, identity.name, path, now_rfc3339(), true});
    TRY_VOID(write_registry(registry, list));
    return list;
}

Result<RecentList> forget_recent_project(const std::string& project_path) {
    fs::path registry = TRY(registry_path());
    FileDescriptor lock = TRY(lock_registry(registry));
    RecentList list = TRY(read_registry(registry));
    std::erase_if(list, [&](const RecentProject& entry) { return entry.project_path == project_path; });
    TRY_VOID(write_registry(registry, list));
    return list;
}
