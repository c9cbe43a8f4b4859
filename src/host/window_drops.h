#pragma once
// Files dropped on the window reach the page as their local paths, in the
// event "vantrel:files-dropped" whose detail is the list of paths. The web
// view's own handling of such drops is kept out: it hands the page files
// without their paths.

#include <webkit2/webkit2.h>

void accept_dropped_files(WebKitWebView* view);
