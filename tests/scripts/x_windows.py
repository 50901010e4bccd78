#!/usr/bin/env python3
"""Lists the top-level windows that the X display shows, one a line:

    PID<TAB>CLASS<TAB>X<TAB>Y<TAB>WIDTH<TAB>HEIGHT<TAB>TITLE

PID is the window's _NET_WM_PID (0 when it has none), CLASS the class part of WM_CLASS, X to
HEIGHT its place on the screen and TITLE its _NET_WM_NAME (or WM_NAME), in UTF-8. Only mapped,
viewable windows are listed.

It asks the X server itself, so it sees the windows of every program on the display, also those
of programs that run in another Wine prefix than the caller's.
"""
import ctypes
import sys

xlib = ctypes.CDLL("libX11.so.6")

Window = ctypes.c_ulong
Atom = ctypes.c_ulong
IS_VIEWABLE = 2
ANY_PROPERTY_TYPE = 0


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
        ("root", Window), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
        ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
        ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
        ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
    ]


class XClassHint(ctypes.Structure):
    _fields_ = [("res_name", ctypes.c_void_p), ("res_class", ctypes.c_void_p)]


xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = Window
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XInternAtom.restype = Atom
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                            ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
xlib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
xlib.XGetClassHint.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XClassHint)]
xlib.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
    ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
xlib.XFree.argtypes = [ctypes.c_void_p]
# A window may vanish between the listing and the questions about it; that is no error here.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
ignore_errors = ERROR_HANDLER(lambda display, event: 0)
xlib.XSetErrorHandler(ignore_errors)


def window_property(display, window, name):
    """The property's bytes and format (8, 16 or 32), or (None, 0) when the window has none."""
    actual_type, fmt = Atom(), ctypes.c_int()
    count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    atom = xlib.XInternAtom(display, name, False)
    if xlib.XGetWindowProperty(display, window, atom, 0, 1 << 16, False, ANY_PROPERTY_TYPE,
                               ctypes.byref(actual_type), ctypes.byref(fmt), ctypes.byref(count),
                               ctypes.byref(after), ctypes.byref(data)) != 0 or not data.value:
        return None, 0
    # Xlib hands 32-bit items back as C longs.
    size = {8: 1, 16: ctypes.sizeof(ctypes.c_short), 32: ctypes.sizeof(ctypes.c_long)}[fmt.value]
    raw = ctypes.string_at(data.value, count.value * size)
    xlib.XFree(data)
    return raw, fmt.value


def describe(display, window, attributes):
    pid_bytes, fmt = window_property(display, window, b"_NET_WM_PID")
    pid = ctypes.c_long.from_buffer_copy(pid_bytes[:ctypes.sizeof(ctypes.c_long)]).value \
        if pid_bytes and fmt == 32 else 0
    title, _ = window_property(display, window, b"_NET_WM_NAME")
    if title is None:
        title, _ = window_property(display, window, b"WM_NAME")
    hint = XClassHint()
    window_class = b""
    if xlib.XGetClassHint(display, window, ctypes.byref(hint)):
        if hint.res_class:
            window_class = ctypes.string_at(hint.res_class)
        for part in (hint.res_name, hint.res_class):
            if part:
                xlib.XFree(part)
    text = "%d\t%s\t%d\t%d\t%d\t%d\t%s" % (
        pid, window_class.decode("utf-8", "replace"), attributes.x, attributes.y, attributes.width,
        attributes.height, (title or b"").decode("utf-8", "replace"))
    return text.replace("\n", " ")


def main():
    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the display")
    root = xlib.XDefaultRootWindow(display)
    root_back, parent = Window(), Window()
    children, count = ctypes.POINTER(Window)(), ctypes.c_uint()
    if not xlib.XQueryTree(display, root, ctypes.byref(root_back), ctypes.byref(parent),
                           ctypes.byref(children), ctypes.byref(count)):
        sys.exit("cannot list the windows")
    lines = []
    for i in range(count.value):
        attributes = XWindowAttributes()
        if xlib.XGetWindowAttributes(display, children[i], ctypes.byref(attributes)) and \
                attributes.map_state == IS_VIEWABLE:
            lines.append(describe(display, children[i], attributes))
    if children:
        xlib.XFree(children)
    print("\n".join(lines))


main()
