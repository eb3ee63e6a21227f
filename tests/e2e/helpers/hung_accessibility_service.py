#!/usr/bin/python3
"""hung_accessibility_service.py silent|ADDRESS: the accessibility service of a
desktop (org.a11y.Bus on the session bus named by DBUS_SESSION_BUS_ADDRESS)
gone wrong. With "silent" it never answers a call; with an ADDRESS it says
that the screen reader is on and that the accessibility bus is at ADDRESS,
which the caller makes a bus that never answers. Says "owned" on its standard
output once it has the name; runs until it is ended. Through GDBus."""

import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

SERVICE = "org.a11y.Bus"
PATH = "/org/a11y/bus"


def main():
    mode = sys.argv[1]
    connection = Gio.bus_get_sync(Gio.BusType.SESSION)

    def answer(_, message, incoming):
        if not incoming or message.get_message_type() != Gio.DBusMessageType.METHOD_CALL \
                or message.get_path() != PATH:
            return message
        if mode != "silent":
            reply = message.new_method_reply()
            if message.get_member() == "GetAddress":
                reply.set_body(GLib.Variant("(s)", (mode,)))
            else:
                # Status's properties: the screen reader is on.
                reply.set_body(GLib.Variant("(v)", (GLib.Variant("b", True),)))
            connection.send_message(reply, Gio.DBusSendMessageFlags.NONE)
        # Dropped: no answer but the one above, if any.
        return None

    connection.add_filter(answer)
    loop = GLib.MainLoop()

    def owned(*_):
        print("owned", flush=True)

    def lost(*_):
        print("the name was not given", flush=True)
        loop.quit()

    Gio.bus_own_name_on_connection(connection, SERVICE, Gio.BusNameOwnerFlags.NONE, owned, lost)
    loop.run()
    return 1


if __name__ == "__main__":
    sys.exit(main())
