"""Writes down what a screen reader is told as the keyboard focus moves and
check boxes are ticked, one JSON object a line: the event, the pid of the
program, the accessible it is about (role, name, states) and, when that
accessible lies in a part of the window that its parent does not list, the
whole of that part.

That part is what the walk of atspi_dump.py cannot reach: the web engine's
own dialogs over the page (its sign-in dialog) hang below the view without
being among its children, so a screen reader meets them only as the focus
enters them. The tree is the same shape as atspi_dump.py's, boxes in screen
coordinates.

Run with Debian's /usr/bin/python3 (python3-pyatspi) on the programs' session
bus; it prints "ready" once it listens.

Usage: atspi_watch.py LOG
"""

import json
import sys

import pyatspi

from atspi_dump import MAX_DEPTH, MAX_NODES, describe

EVENTS = ("object:state-changed:focused", "object:state-changed:checked")


def walk(node, depth, out):
    # As atspi_dump.py's walk, but into everything: a dialog holds no page.
    if node is None or len(out) >= MAX_NODES or depth > MAX_DEPTH:
        return
    out.append(describe(node, depth))
    for i in range(node.childCount):
        try:
            walk(node.getChildAtIndex(i), depth + 1, out)
        except Exception:  # a child that went away while we looked
            continue


def unlisted_part(node):
    """The nearest of `node` and its ancestors that its parent does not list, or None."""
    while node is not None and node.getRoleName() != "application":
        parent = node.parent
        if parent is not None and node.getIndexInParent() < 0:
            return node
        node = parent
    return None


def main():
    log = open(sys.argv[1], "a", buffering=1)

    def on_event(event):
        try:
            source = event.source
            entry = {"event": event.type, "detail": event.detail1, "pid": source.get_process_id(),
                     "on": describe(source, 0)}
            part = unlisted_part(source)
            if part is not None:
                entry["part"] = []
                walk(part, 0, entry["part"])
        except Exception as error:  # an accessible that went away while we looked
            entry = {"event": event.type, "error": repr(error)}
        log.write(json.dumps(entry) + "\n")

    pyatspi.Registry.registerEventListener(on_event, *EVENTS)
    print("ready", flush=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    sys.exit(main())
