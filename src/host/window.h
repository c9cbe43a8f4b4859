#pragma once
// The desktop window: a GTK window holding a web view that shows the embedded
// page from app://vantrel/ and answers the page's calls on the "vantrel"
// message channel. It lives in the module libvantrel-window.so beside the
// program, loaded only when the window opens.

// True when a graphical display is there to open the window on.
bool has_display();

// Loads the window module and runs the window until it is closed; returns the exit code.
int run_window();

// The module's entry point, called by run_window.
extern "C" int vantrel_run_window();
