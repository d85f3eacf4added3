"""A stand-in for the desktop portal's org.freedesktop.portal.GlobalShortcuts, as published.

portal_stub.py MODE, MODE "bind" (binds what it is asked) or "refuse" (answers the bind with
response 1). Owns org.freedesktop.portal.Desktop on the session bus. Lines on its standard
input: "activate ID" / "deactivate ID" send Activated / Deactivated for the last session and
that shortcut id. Prints "ready", then "bound <trigger>" when it answers a bind.
"""

import sys

from gi.repository import Gio, GLib

XML = """<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/><arg type="a{sv}" name="options"/>
    </signal>
    <signal name="Deactivated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/><arg type="a{sv}" name="options"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>"""

PATH = "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.portal.GlobalShortcuts"
mode = sys.argv[1]
state = {"session": None}


def request_path(sender, token):
    return "/org/freedesktop/portal/desktop/request/%s/%s" % (
        sender[1:].replace(".", "_"), token)


def respond(connection, path, code, results):
    def later():
        connection.emit_signal(None, path, "org.freedesktop.portal.Request", "Response",
                               GLib.Variant("(ua{sv})", (code, results)))
        return False
    GLib.idle_add(later)


def on_call(connection, sender, _path, _iface, method, params, invocation):
    if method == "CreateSession":
        options = params.unpack()[0]
        session = "/org/freedesktop/portal/desktop/session/%s/%s" % (
            sender[1:].replace(".", "_"), options.get("session_handle_token", "s"))
        state["session"] = session
        path = request_path(sender, options.get("handle_token", "t"))
        invocation.return_value(GLib.Variant("(o)", (path,)))
        respond(connection, path, 0, {"session_handle": GLib.Variant("s", session)})
    elif method == "BindShortcuts":
        session, shortcuts, _parent, options = params.unpack()
        path = request_path(sender, options.get("handle_token", "t"))
        invocation.return_value(GLib.Variant("(o)", (path,)))
        if mode == "refuse":
            respond(connection, path, 1, {})
            print("refused", flush=True)
            return
        bound = [(sid, {"description": GLib.Variant("s", props.get("description", "")),
                        "trigger_description": GLib.Variant("s", props.get("preferred_trigger", ""))})
                 for sid, props in shortcuts]
        respond(connection, path, 0, {"shortcuts": GLib.Variant("a(sa{sv})", bound)})
        print("bound " + " ".join(props.get("preferred_trigger", "") for _, props in shortcuts),
              flush=True)


def on_property(*_args):
    return GLib.Variant("u", 1)


def on_stdin(channel, _condition):
    line = channel.readline()
    if not line:
        loop.quit()
        return False
    what, _, sid = line.strip().partition(" ")
    if state["session"] is not None and what in ("activate", "deactivate"):
        bus.emit_signal(None, PATH, IFACE, "Activated" if what == "activate" else "Deactivated",
                        GLib.Variant("(osta{sv})", (state["session"], sid, 0, {})))
        bus.flush_sync(None)
        print("sent " + line.strip(), flush=True)
    return True


bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
info = Gio.DBusNodeInfo.new_for_xml(XML)
bus.register_object(PATH, info.interfaces[0], on_call, on_property, None)
loop = GLib.MainLoop()


def owned(*_args):
    print("ready", flush=True)


Gio.bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop", 0, owned, None)
GLib.io_add_watch(GLib.IOChannel.unix_new(0), GLib.IO_IN | GLib.IO_HUP, on_stdin)
loop.run()
