#pragma once
// The native file dialogs the page asks for with the `dialog_open` and
// `dialog_save` calls: open one or several files or one folder, or choose
// where to save, each with name filters and a proposed path.
#include <functional>

#include "core/json.h"
#include "host/page_calls.h"

typedef struct _GtkWindow GtkWindow;

// Shows the dialog over `parent` without blocking the main loop. `done` gets
// the chosen paths as a JSON array when opening, one path when saving, or
// null when the user cancels.
void show_file_dialog(GtkWindow* parent, const DialogRequest& request, std::function<void(Json)> done);
