"""A plain window that takes the focus and hands out xdg-activation tokens, as a launcher does.

Prints "ready" once its window is mapped; then each line "token" on its standard input prints
"token <value>" (or "token -" when the compositor gave none). The token is asked for with the
serial of the last input event this window received, so the tests type into it first.
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gio, GLib, Gtk  # noqa: E402

window = Gtk.Window(title="token-window")
window.set_default_size(300, 200)
window.connect("destroy", Gtk.main_quit)


def mapped(*_args):
    print("ready", flush=True)


def on_stdin(channel, _condition):
    line = channel.readline()
    if not line:
        Gtk.main_quit()
        return False
    if line.strip() == "token":
        context = Gdk.Display.get_default().get_app_launch_context()
        info = Gio.AppInfo.create_from_commandline("true", "vantoli", Gio.AppInfoCreateFlags.SUPPORTS_STARTUP_NOTIFICATION)
        token = context.get_startup_notify_id(info, [])
        print("token " + (token or "-"), flush=True)
    return True


window.connect("map-event", mapped)
window.show_all()
GLib.io_add_watch(GLib.IOChannel.unix_new(0), GLib.IO_IN | GLib.IO_HUP, on_stdin)
Gtk.main()
