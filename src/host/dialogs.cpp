/*
 * Shows the native GTK file dialogs and turns the user's answer into JSON. show_file_dialog sets
 * up the chooser and returns at once; the answer comes later through the response signal, which
 * on_dialog_response turns into one call of the callback. What must survive until then is held in
 * a heap-allocated PendingDialog, owned by the signal handler from the moment it fires.
 */
#include "host/dialogs.h"

#include <gtk/gtk.h>

#include <memory>

namespace {

// A glob that matches the extension in any letter case ("csv" gives "*.[cC][sS][vV]"),
// since exports often come with upper-case names.
std::string extension_pattern(std::string_view extension) {
    // The single star means any file, including names without a dot, which "*.*" would miss.
    if (extension == "*") return "*";
    std::string pattern = "*.";
    for (char c : extension) {
        char lower = g_ascii_tolower(c);
        char upper = g_ascii_toupper(c);
        // Digits and other characters without case go in as they are, so "7z" gives "*.7[zZ]". The
        // ASCII functions ignore the locale and leave bytes of non-ASCII letters unchanged.
        if (lower == upper) pattern += c;
        else pattern += std::string{'[', lower, upper, ']'};
    }
    return pattern;
}

// Carries what the response handler needs after show_file_dialog has returned and its request may
// be gone.
struct PendingDialog {
    bool save;
    std::function<void(Json)> done;
};

// Saving gives one path and opening gives an array, even for a single file; either gives null when
// the chooser has no path.
Json chosen_paths(GtkFileChooser* chooser, const PendingDialog& pending) {
    if (pending.save) {
        g_autofree char* path = gtk_file_chooser_get_filename(chooser);
        return path ? Json(path) : Json(nullptr);
    }
    Json paths = Json::array();
    GSList* names = gtk_file_chooser_get_filenames(chooser);
    for (GSList* item = names; item; item = item->next) paths.push_back(static_cast<const char*>(item->data));
    // GTK hands over both the list and its strings, so both are freed here, after the paths are in
    // the JSON array.
    g_slist_free_full(names, g_free);
    return paths.empty() ? Json(nullptr) : paths;
}

void on_dialog_response(GtkNativeDialog* dialog, int response, gpointer data) {
    // Takes ownership, so the data is freed on return. This relies on one response per dialog.
    std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
    Json answer = response == GTK_RESPONSE_ACCEPT ? chosen_paths(GTK_FILE_CHOOSER(dialog), *pending) : Json(nullptr);
    // The paths are read before this, because the chooser is the dialog itself. A native dialog
    // belongs to its creator, so this drops the reference from gtk_file_chooser_native_new.
    g_object_unref(dialog);
    pending->done(std::move(answer));
}

const char* default_title(const DialogRequest& request) {
    if (request.save) return "Save";
    if (request.directory) return "Choose a folder";
    return request.multiple ? "Choose files" : "Choose a file";
}

// The caller must have checked that default_path is set, as it is dereferenced without a test.
void propose_path(GtkFileChooser* chooser, const DialogRequest& request) {
    const std::string& path = *request.default_path;
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
    } else if (request.save) {
        g_autofree char* folder = g_path_get_dirname(path.c_str());
        g_autofree char* name = g_path_get_basename(path.c_str());
        // A bare name such as "results.csv" has the folder ".", which would mean the program's
        // working directory, so only absolute paths set the folder. "/data/out.csv" gives folder
        // "/data" and name "out.csv".
        if (g_path_is_absolute(path.c_str())) gtk_file_chooser_set_current_folder(chooser, folder);
        gtk_file_chooser_set_current_name(chooser, name);
    } else {
        gtk_file_chooser_set_filename(chooser, path.c_str());
    }
}

}  // namespace

void show_file_dialog(GtkWindow* parent, const DialogRequest& request, std::function<void(Json)> done) {
    // Saving takes precedence over choosing a folder, the same order default_title uses, so title
    // and action agree.
    GtkFileChooserAction action = request.save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                  : request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                      : GTK_FILE_CHOOSER_ACTION_OPEN;
    const char* title = request.title ? request.title->c_str() : default_title(request);
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title, parent, action, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_file_chooser_set_select_multiple(chooser, !request.save && request.multiple);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, request.save);
    for (const FileFilter& filter : request.filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        for (const std::string& extension : filter.extensions) {
            gtk_file_filter_add_pattern(gtk_filter, extension_pattern(extension).c_str());
        }
        // A new filter has a floating reference that the chooser takes over, so it is not released
        // here.
        gtk_file_chooser_add_filter(chooser, gtk_filter);
    }
    if (request.default_path && !request.default_path->empty()) propose_path(chooser, request);
    // Freed by on_dialog_response. The save flag is copied and the callback moved in, so the
    // request need not outlive this call.
    auto* pending = new PendingDialog{request.save, std::move(done)};
    g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}
