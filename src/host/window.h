#pragma once
// The desktop window: a GTK window holding a web view that shows the embedded
// page from app://vantrel/ and answers the page's calls on the "vantrel"
// message channel.

// True when a graphical display is there to open the window on.
bool has_display();

// Runs the window until it is closed and returns the exit code.
int run_window();
