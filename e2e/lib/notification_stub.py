"""A notification server that answers as a Wayland one does: with an activation token first.
It names itself mako, whose body click is the default action, so that the program offers it.

Owns org.freedesktop.Notifications (version 1.2 of the published interface). Prints
"notify ID SUMMARY | BODY" for each notification; a line "invoke ID ACTION TOKEN" on its standard
input sends ActivationToken(ID, TOKEN), then ActionInvoked(ID, ACTION). Prints "ready" first.
"""

from gi.repository import Gio, GLib

XML = """<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="ActivationToken"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>"""

PATH = "/org/freedesktop/Notifications"
IFACE = "org.freedesktop.Notifications"
state = {"next": 0}


def on_call(connection, _sender, _path, _iface, method, params, invocation):
    if method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("mako", "vantoli-e2e", "1", "1.2")))
    elif method == "Notify":
        args = params.unpack()
        nid = args[1] or state["next"] + 1
        state["next"] = max(state["next"], nid)
        invocation.return_value(GLib.Variant("(u)", (nid,)))
        print("notify %d %s | %s" % (nid, args[3], args[4]), flush=True)
    elif method == "CloseNotification":
        (nid,) = params.unpack()
        invocation.return_value(None)
        connection.emit_signal(None, PATH, IFACE, "NotificationClosed", GLib.Variant("(uu)", (nid, 3)))


def on_stdin(channel, _condition):
    line = channel.readline()
    if not line:
        loop.quit()
        return False
    words = line.split()
    if len(words) == 4 and words[0] == "invoke":
        nid = int(words[1])
        bus.emit_signal(None, PATH, IFACE, "ActivationToken", GLib.Variant("(us)", (nid, words[3])))
        bus.emit_signal(None, PATH, IFACE, "ActionInvoked", GLib.Variant("(us)", (nid, words[2])))
        bus.flush_sync(None)
        print("invoked %d" % nid, flush=True)
    return True


bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.register_object(PATH, Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], on_call, None, None)
loop = GLib.MainLoop()
Gio.bus_own_name_on_connection(bus, IFACE, 0, lambda *_: print("ready", flush=True), None)
GLib.io_add_watch(GLib.IOChannel.unix_new(0), GLib.IO_IN | GLib.IO_HUP, on_stdin)
loop.run()
