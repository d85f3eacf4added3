"""The accessibility tree of a running application over AT-SPI, what a screen reader reads.

  atspi.py APP           the push buttons, labels, menu items and alerts of APP with their
                         place on screen, as a JSON list (to click elements of other programs)
  atspi.py tree APP      the tree of APP's web document, as JSON: role, name, states, text
                         and children of every element
  atspi.py listen APP    one JSON line per event of APP (focus, children, text and name
                         changes, announcements) until stopped; prints "ready" first

Only interfaces an object declares are called: asking a GTK widget for one it lacks aborts a
program run with fatal criticals."""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

ROLES = {"push button", "label", "menu item", "alert", "menu", "check menu item"}
# at-spi2-core 2.56 (Debian 13) names these roles as ARIA does; the tests keep the older names.
RENAMED = {"button": "push button"}
DOCUMENTS = {"document web", "document frame"}
STATES = {
    Atspi.StateType.MODAL: "modal",
    Atspi.StateType.FOCUSED: "focused",
    Atspi.StateType.FOCUSABLE: "focusable",
    Atspi.StateType.CHECKED: "checked",
    Atspi.StateType.CHECKABLE: "checkable",
    Atspi.StateType.EXPANDABLE: "expandable",
    Atspi.StateType.EXPANDED: "expanded",
    Atspi.StateType.SENSITIVE: "sensitive",
    Atspi.StateType.SHOWING: "showing",
}


def applications(wanted):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == wanted:
            yield app


def role_of(node):
    role = node.get_role_name()
    return RENAMED.get(role, role)


def walk(node, out, depth=0):
    if depth > 40:
        return
    try:
        role = role_of(node)
        if role in ROLES:
            box = node.get_extents(Atspi.CoordType.SCREEN)
            states = node.get_state_set()
            out.append(
                {
                    "role": role,
                    "name": node.get_name() or "",
                    "x": box.x,
                    "y": box.y,
                    "width": box.width,
                    "height": box.height,
                    "showing": states.contains(Atspi.StateType.SHOWING),
                }
            )
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            if child is not None:
                walk(child, out, depth + 1)
    except Exception:  # an element that went away while being read
        pass


def text_of(node):
    if "Text" not in (node.get_interfaces() or []):
        return None
    return Atspi.Text.get_text(node, 0, -1)


def describe(node):
    """Role, name, text and states of one object, without its children."""
    states = node.get_state_set()
    out = {"role": role_of(node), "name": node.get_name() or ""}
    text = text_of(node)
    if text:
        # Embedded children stand in the text as U+FFFC; they are described on their own.
        out["text"] = text.replace("\ufffc", "").strip()
    out["states"] = [name for state, name in STATES.items() if states.contains(state)]
    return out


def subtree(node, depth=0):
    out = describe(node)
    if depth < 200:
        children = []
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            if child is not None:
                children.append(subtree(child, depth + 1))
        if children:
            out["children"] = children
    return out


def documents(node, found, depth=0):
    if depth > 40:
        return
    if role_of(node) in DOCUMENTS:
        found.append(node)
        return
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            documents(child, found, depth + 1)


def tree(wanted):
    found = []
    for app in applications(wanted):
        documents(app, found)
    return [subtree(document) for document in found]


EVENTS = [
    "object:state-changed:focused",
    "object:children-changed",
    "object:text-changed",
    "object:property-change:accessible-name",
    "object:announcement",
]


def listen(wanted):
    def on_event(event):
        try:
            source = event.source
            app = source.get_application() if source is not None else None
            if app is None or app.get_name() != wanted:
                return
            if event.type.startswith("object:state-changed:focused") and event.detail1 != 1:
                return
            line = {"type": event.type, "detail1": event.detail1, "source": describe(source)}
            data = event.any_data
            if isinstance(data, Atspi.Accessible):
                line["child"] = describe(data)
            elif isinstance(data, str):
                line["data"] = data
            print(json.dumps(line), flush=True)
        except Exception:  # an object that went away before it was read
            pass

    listener = Atspi.EventListener.new(on_event)
    for name in EVENTS:
        listener.register(name)
    print("ready", flush=True)
    Atspi.event_main()


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "tree":
        print(json.dumps(tree(sys.argv[2])))
    elif len(sys.argv) == 3 and sys.argv[1] == "listen":
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, lambda: Atspi.event_quit() or False)
        listen(sys.argv[2])
    else:
        out = []
        for app in applications(sys.argv[1]):
            walk(app, out)
        print(json.dumps(out))


main()
