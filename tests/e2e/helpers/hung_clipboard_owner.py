#!/usr/bin/python3
"""hung_clipboard_owner.py: an X client that takes the clipboard, takes it back
at once whenever another client takes it, and never answers a request for
its contents, as a hung clipboard manager would. Says "held" on its standard
output once it holds the clipboard; runs until it is ended. Through libxcb,
on the display named by DISPLAY."""

import ctypes
import sys

xcb = ctypes.CDLL("libxcb.so.1")


class GenericEvent(ctypes.Structure):
    _fields_ = [("response_type", ctypes.c_uint8), ("pad0", ctypes.c_uint8), ("sequence", ctypes.c_uint16)]


class InternAtomReply(ctypes.Structure):
    _fields_ = [("response_type", ctypes.c_uint8), ("pad0", ctypes.c_uint8), ("sequence", ctypes.c_uint16),
                ("length", ctypes.c_uint32), ("atom", ctypes.c_uint32)]


class ScreenIterator(ctypes.Structure):
    _fields_ = [("data", ctypes.POINTER(ctypes.c_uint32)), ("rem", ctypes.c_int), ("index", ctypes.c_int)]


SELECTION_CLEAR = 29
CURRENT_TIME = 0

xcb.xcb_connect.restype = ctypes.c_void_p
xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
xcb.xcb_connection_has_error.argtypes = [ctypes.c_void_p]
xcb.xcb_get_setup.restype = ctypes.c_void_p
xcb.xcb_get_setup.argtypes = [ctypes.c_void_p]
xcb.xcb_setup_roots_iterator.restype = ScreenIterator
xcb.xcb_setup_roots_iterator.argtypes = [ctypes.c_void_p]
xcb.xcb_generate_id.restype = ctypes.c_uint32
xcb.xcb_generate_id.argtypes = [ctypes.c_void_p]
xcb.xcb_create_window.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32, ctypes.c_uint32, ctypes.c_int16,
                                  ctypes.c_int16, ctypes.c_uint16, ctypes.c_uint16, ctypes.c_uint16, ctypes.c_uint16,
                                  ctypes.c_uint32, ctypes.c_uint32, ctypes.c_void_p]
xcb.xcb_create_window.restype = ctypes.c_uint32
xcb.xcb_intern_atom.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint16, ctypes.c_char_p]
xcb.xcb_intern_atom.restype = ctypes.c_uint32
xcb.xcb_intern_atom_reply.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_void_p]
xcb.xcb_intern_atom_reply.restype = ctypes.POINTER(InternAtomReply)
xcb.xcb_set_selection_owner.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_uint32, ctypes.c_uint32]
xcb.xcb_set_selection_owner.restype = ctypes.c_uint32
xcb.xcb_flush.argtypes = [ctypes.c_void_p]
xcb.xcb_wait_for_event.argtypes = [ctypes.c_void_p]
xcb.xcb_wait_for_event.restype = ctypes.POINTER(GenericEvent)
libc = ctypes.CDLL(None)
libc.free.argtypes = [ctypes.c_void_p]


def main():
    connection = xcb.xcb_connect(None, None)
    if not connection or xcb.xcb_connection_has_error(connection):
        sys.exit("cannot connect to the X display")
    root = xcb.xcb_setup_roots_iterator(xcb.xcb_get_setup(connection)).data[0]
    window = xcb.xcb_generate_id(connection)
    xcb.xcb_create_window(connection, 0, window, root, 0, 0, 1, 1, 0, 1, 0, 0, None)
    reply = xcb.xcb_intern_atom_reply(connection, xcb.xcb_intern_atom(connection, 0, 9, b"CLIPBOARD"), None)
    clipboard = reply.contents.atom
    libc.free(reply)
    xcb.xcb_set_selection_owner(connection, window, clipboard, CURRENT_TIME)
    xcb.xcb_flush(connection)
    print("held", flush=True)
    while True:
        event = xcb.xcb_wait_for_event(connection)
        if not event:
            return
        kind = event.contents.response_type & 0x7F
        libc.free(event)
        # A request for the contents (SelectionRequest) is left unanswered.
        if kind == SELECTION_CLEAR:
            xcb.xcb_set_selection_owner(connection, window, clipboard, CURRENT_TIME)
            xcb.xcb_flush(connection)


if __name__ == "__main__":
    main()
