"""Prints what a screen reader sees of one program's windows: one JSON object
per accessible, depth first, with its role, name, description, states,
on-screen box, value (progress bars) and text (labels). Also, with --focus,
only the accessible that has the keyboard focus.

Run with Debian's /usr/bin/python3 (python3-pyatspi), on the session bus of
the program, whose accessibility bridge must be on (no NO_AT_BRIDGE).

Usage: atspi_dump.py PID [--focus]
"""

import json
import sys

import pyatspi

# Depth and breadth bounds: a web page's own tree can be large, and the
# shell's controls sit near the top.
MAX_DEPTH = 40
MAX_NODES = 4000


def describe(node, depth):
    entry = {"depth": depth, "role": node.getRoleName(), "name": node.name or "",
             "description": node.description or ""}
    states = node.getState()
    entry["states"] = [pyatspi.stateToString(s) for s in states.getStates()]
    try:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        entry["box"] = [box.x, box.y, box.width, box.height]
    except NotImplementedError:
        pass
    try:
        value = node.queryValue()
        entry["value"] = [value.currentValue, value.minimumValue, value.maximumValue]
    except NotImplementedError:
        pass
    if entry["role"] in ("label", "text", "entry", "status bar"):
        try:
            text = node.queryText()
            entry["text"] = text.getText(0, -1)
        except NotImplementedError:
            pass
    return entry


def walk(node, depth, out):
    if node is None or len(out) >= MAX_NODES or depth > MAX_DEPTH:
        return
    out.append(describe(node, depth))
    # The web page's own content is not the shell's: its document is listed
    # but not entered.
    if node.getRoleName() in ("document web", "document frame"):
        return
    for i in range(node.childCount):
        try:
            walk(node.getChildAtIndex(i), depth + 1, out)
        except Exception:  # a child that went away while we looked
            continue


def main():
    pid = int(sys.argv[1])
    focus_only = "--focus" in sys.argv
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except Exception:
            continue
        nodes = []
        walk(app, 0, nodes)
        if focus_only:
            nodes = [n for n in nodes if "focused" in n["states"]]
        print(json.dumps(nodes))
        return 0
    print(json.dumps(None))
    return 0


if __name__ == "__main__":
    sys.exit(main())
