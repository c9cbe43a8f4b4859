/*
 * Reads a project's id and name from its metadata.json; the id is required, the name is not.
 */
#include "commands/project/metadata.h"

#include "core/json.h"
#include "core/read_file.h"

Result<ProjectIdentity> read_project_identity(const std::filesystem::path& project_folder) {
    auto text = read_file(project_folder / "metadata.json");
    if (!text) return fail("The project metadata could not be read.");
    auto metadata = parse_json(*text);
    if (!metadata) return fail("The project metadata is damaged.");
    // A top level that is not an object, such as an array, becomes end() and is reported as a
    // missing identifier.
    auto id = metadata->is_object() ? metadata->find("projectId") : metadata->end();
    if (id == metadata->end() || !id->is_string()) return fail("The project identifier is missing.");
    ProjectIdentity identity{id->get<std::string>(), kDefaultProjectName};
    auto name = metadata->find("name");
    if (name != metadata->end() && name->is_string()) identity.name = name->get<std::string>();
    return identity;
}
