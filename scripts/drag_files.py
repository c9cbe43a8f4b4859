# A drag source in a program of its own: XTEST moves the real pointer from it
# onto the studio window and releases the button there; then the screen is saved.
#   drag_files.py SCREENSHOT FILE...
import ctypes
import sys

import gi

gi.require_version('Gdk', '3.0')
gi.require_version('Gtk', '3.0')
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

screenshot, paths = sys.argv[1], sys.argv[2:]
uris = [GLib.filename_to_uri(path) for path in paths]
xlib = ctypes.CDLL('libX11.so.6')
xtest = ctypes.CDLL('libXtst.so.6')
xlib.XOpenDisplay.restype = ctypes.c_void_p
display = ctypes.c_void_p(xlib.XOpenDisplay(None))


def move(x, y):
    xtest.XTestFakeMotionEvent(display, -1, x, y, 0)
    xlib.XFlush(display)


def button(pressed):
    xtest.XTestFakeButtonEvent(display, 1, pressed, 0)
    xlib.XFlush(display)


source = Gtk.Window(title='files to drop')
source.set_default_size(200, 200)
source.move(2200, 100)
handle = Gtk.EventBox()
handle.add(Gtk.Label(label='files'))
source.add(handle)
handle.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [Gtk.TargetEntry.new('text/uri-list', 0, 0)], Gdk.DragAction.COPY)
handle.connect('drag-data-get', lambda widget, context, data, info, time: data.set_uris(uris))
source.show_all()


def steps():
    start_x, start_y, end_x, end_y = 2300, 200, 700, 400
    move(start_x, start_y)
    yield 500
    button(True)
    yield 300
    for step in range(1, 41):
        move(start_x + (end_x - start_x) * step // 40, start_y + (end_y - start_y) * step // 40)
        yield 50
    yield 500
    button(False)
    yield 8000  # the studio reads the files
    root = Gdk.get_default_root_window()
    Gdk.pixbuf_get_from_window(root, 0, 0, 1440, 900).savev(screenshot, 'png', [], [])
    Gtk.main_quit()


script = steps()


def next_step():
    try:
        GLib.timeout_add(next(script), next_step)
    except StopIteration:
        pass
    return False


GLib.timeout_add(1500, next_step)
Gtk.main()
