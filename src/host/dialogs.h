#pragma once
// The native file dialogs the page asks for with the `dialog_open` and
// `dialog_save` calls: open one or several files or one folder, or choose
// where to save, each with name filters and a proposed path.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot; "*" matches every file
};

struct DialogRequest {
    bool save = false;
    bool multiple = false;
    bool directory = false;
    std::optional<std::string> title;
    std::vector<FileFilter> filters;
    std::optional<std::string> default_path;  // a folder, a file, or for saving a proposed name
};

// `dialog_open` args: {multiple?, directory?, title?, filters?, defaultPath?};
// `dialog_save` args: {title?, filters?, defaultPath?}.
Result<DialogRequest> decode_dialog_request(std::string_view command, const Json& args);

typedef struct _GtkWindow GtkWindow;

// Shows the dialog over `parent` without blocking the main loop. `done` gets
// the chosen paths as a JSON array when opening, one path when saving, or
// null when the user cancels.
void show_file_dialog(GtkWindow* parent, const DialogRequest& request, std::function<void(Json)> done);
