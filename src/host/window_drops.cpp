/*
 * Takes over drags of files from other programs and turns a drop into an event on the page. While
 * a file is dragged, on_drag_motion accepts it; the drop makes on_drag_drop ask for the addresses.
 * These reach on_drag_data_received, which works out the local paths and hands them to a script.
 * Stopping each signal keeps the web view's default handler from acting on the same drag.
 */
#include "host/window_drops.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/dropped_files.h"

namespace {

constexpr const char* HAND_PATHS_TO_PAGE =
    "window.dispatchEvent(new CustomEvent('vantrel:files-dropped', { detail: JSON.parse(paths) }));";

GdkAtom uri_list() { return gdk_atom_intern_static_string("text/uri-list"); }

// Files dragged in from another program. Drags inside the page, and text or
// anything else without addresses, stay with the web view.
bool is_file_drag(GdkDragContext* context) {
    // GTK knows the source widget when the drag began inside this program, and gives null for a
    // foreign one.
    if (gtk_drag_get_source_widget(context) != nullptr) return false;
    for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
        if (GDK_POINTER_TO_ATOM(target->data) == uri_list()) return true;
    }
    return false;
}

// The paths go to the page as an argument of the script, never as script text;
// a script argument is a number, a text or a dictionary, so the list travels as JSON text.
void hand_paths_to_page(WebKitWebView* view, const std::vector<std::string>& paths) {
    const std::string listed = nlohmann::json(paths).dump();
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    // The key must match the name paths that the script reads.
    g_variant_dict_insert(&arguments, "paths", "s", listed.c_str());
    webkit_web_view_call_async_javascript_function(view, HAND_PATHS_TO_PAGE, -1, g_variant_dict_end(&arguments),
                                                   nullptr, nullptr, nullptr, nullptr, nullptr);
}

gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, int, int, guint time, gpointer) {
    if (!is_file_drag(context)) return FALSE;
    g_signal_stop_emission_by_name(widget, "drag-motion");
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

void on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer) {
    if (is_file_drag(context)) g_signal_stop_emission_by_name(widget, "drag-leave");
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, int, int, guint time, gpointer) {
    if (!is_file_drag(context)) return FALSE;
    g_signal_stop_emission_by_name(widget, "drag-drop");
    // This only asks: the data comes through drag-data-received, and the drag stays open until
    // gtk_drag_finish is called there.
    gtk_drag_get_data(widget, context, uri_list(), time);
    return TRUE;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, int, int, GtkSelectionData* data, guint,
                           guint time, gpointer) {
    if (!is_file_drag(context)) return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    std::vector<std::string> uris;
    // Null when the data holds no addresses; the loop and g_strfreev both accept that.
    gchar** listed = gtk_selection_data_get_uris(data);
    for (gchar** uri = listed; uri && *uri; ++uri) uris.emplace_back(*uri);
    g_strfreev(listed);
    const std::vector<std::string> paths = local_file_paths(uris);
    // Reports failure to the source when no local path came out. FALSE asks it not to delete its
    // files, since the drop is a copy.
    gtk_drag_finish(context, !paths.empty(), FALSE, time);
    if (!paths.empty()) hand_paths_to_page(WEBKIT_WEB_VIEW(widget), paths);
}

}  // namespace

void accept_dropped_files(WebKitWebView* view) {
    g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), nullptr);
    g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), nullptr);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), nullptr);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), nullptr);
}
