"""Prints, as JSON, the accessible elements of one running application: role, name and
position on screen. The tests use it to find buttons drawn by other programs (the
notification server, the tray menu) and click them with xdotool like a user would."""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

ROLES = {"push button", "label", "menu item", "alert", "menu", "check menu item"}


def walk(node, out, depth=0):
    if depth > 40:
        return
    try:
        role = node.get_role_name()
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


def main():
    wanted = sys.argv[1]
    desktop = Atspi.get_desktop(0)
    out = []
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == wanted:
            walk(app, out)
    print(json.dumps(out))


main()
