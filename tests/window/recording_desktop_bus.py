"""A stand-in for the desktop's notification server and file manager on the
session bus, for the in-window tests.

It owns org.freedesktop.Notifications and org.freedesktop.FileManager1 and
appends every call it receives to a log, one JSON object a line. Commands on
standard input act like the user on the desktop:
  click ID   the user clicks notification ID (ActionInvoked "default", then
             NotificationClosed with reason 2, as servers do)
It prints "ready" once both names are owned.

With --never-answer it stands for a hung notification server: every call to
org.freedesktop.Notifications is logged and left unanswered, so the caller
waits until its own timeout.

Usage: recording_desktop_bus.py [--never-answer] LOG
"""

import json
import sys
import threading

from gi.repository import Gio, GLib

INTROSPECTION = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" name="app_name" direction="in"/>
      <arg type="u" name="replaces_id" direction="in"/>
      <arg type="s" name="app_icon" direction="in"/>
      <arg type="s" name="summary" direction="in"/>
      <arg type="s" name="body" direction="in"/>
      <arg type="as" name="actions" direction="in"/>
      <arg type="a{sv}" name="hints" direction="in"/>
      <arg type="i" name="expire_timeout" direction="in"/>
      <arg type="u" name="id" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" name="id" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="uris" direction="in"/>
      <arg type="s" name="startup_id" direction="in"/>
    </method>
    <method name="ShowFolders">
      <arg type="as" name="uris" direction="in"/>
      <arg type="s" name="startup_id" direction="in"/>
    </method>
  </interface>
</node>
"""

NOTIFICATIONS_PATH = "/org/freedesktop/Notifications"
FILE_MANAGER_PATH = "/org/freedesktop/FileManager1"


class Recorder:
    def __init__(self, log_path, never_answer=False):
        self.log = open(log_path, "a", buffering=1)
        self.never_answer = never_answer
        self.unanswered = []  # held, so that nothing answers them when they are dropped
        self.next_id = 1
        self.connection = None
        self.owned = set()

    def record(self, entry):
        self.log.write(json.dumps(entry) + "\n")

    def on_call(self, connection, sender, path, interface, method, parameters, invocation):
        args = parameters.unpack()
        if self.never_answer and interface == "org.freedesktop.Notifications":
            self.record({"call": method, "unanswered": True})
            self.unanswered.append(invocation)
            return
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
            return
        if method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("recorder", "tests", "1", "1.2")))
            return
        if method == "Notify":
            app_name, replaces_id, app_icon, summary, body, actions, hints, timeout = args
            nid = replaces_id or self.next_id
            self.next_id += 1
            image = hints.get("image-data")
            self.record({"call": "Notify", "id": nid, "app_name": app_name, "app_icon": app_icon,
                         "summary": summary, "body": body, "actions": actions,
                         "desktop_entry": hints.get("desktop-entry"),
                         "image": list(image[:3]) if image else None})
            invocation.return_value(GLib.Variant("(u)", (nid,)))
            return
        if method == "CloseNotification":
            self.record({"call": "CloseNotification", "id": args[0]})
            invocation.return_value(None)
            self.emit("NotificationClosed", GLib.Variant("(uu)", (args[0], 3)))
            return
        if method in ("ShowItems", "ShowFolders"):
            self.record({"call": method, "uris": args[0]})
            invocation.return_value(None)
            return
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def emit(self, signal, parameters):
        self.connection.emit_signal(None, NOTIFICATIONS_PATH, "org.freedesktop.Notifications", signal, parameters)

    def click(self, nid):
        self.emit("ActionInvoked", GLib.Variant("(us)", (nid, "default")))
        self.emit("NotificationClosed", GLib.Variant("(uu)", (nid, 2)))
        self.record({"call": "clicked", "id": nid})


def main():
    never_answer = "--never-answer" in sys.argv[1:]
    recorder = Recorder([arg for arg in sys.argv[1:] if arg != "--never-answer"][0], never_answer)
    node = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION)
    loop = GLib.MainLoop()

    def on_bus(connection, name):
        if recorder.connection:  # called once for each name owned
            return
        recorder.connection = connection
        connection.register_object(NOTIFICATIONS_PATH, node.interfaces[0], recorder.on_call, None, None)
        connection.register_object(FILE_MANAGER_PATH, node.interfaces[1], recorder.on_call, None, None)

    def on_name(connection, name):
        recorder.owned.add(name)
        if len(recorder.owned) == 2:
            print("ready", flush=True)

    def on_lost(connection, name):
        print(f"lost {name}", flush=True)
        loop.quit()

    for name in ("org.freedesktop.Notifications", "org.freedesktop.FileManager1"):
        Gio.bus_own_name(Gio.BusType.SESSION, name, Gio.BusNameOwnerFlags.NONE, on_bus, on_name, on_lost)

    def read_commands():
        for line in sys.stdin:
            words = line.split()
            if len(words) == 2 and words[0] == "click":
                GLib.idle_add(lambda nid=int(words[1]): recorder.click(nid) and False)
        GLib.idle_add(loop.quit)

    threading.Thread(target=read_commands, daemon=True).start()
    loop.run()


if __name__ == "__main__":
    main()
