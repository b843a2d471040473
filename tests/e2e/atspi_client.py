#!/usr/bin/python3
"""Reads a running program's accessibility tree over AT-SPI, as a screen
reader does, for the end-to-end tests.

  atspi_client.py dump PID
      waits (up to 20 s) for the program to be on the accessibility bus,
      then prints one line per object, depth first: the path of child
      indices, role, name, description, states (comma-separated) and, for
      an object with a value, its current value, tab-separated.
  atspi_client.py press PID NAME
      performs the press action of the button called NAME and prints the
      description and value changes the program reports within 2 s, one
      "event" line each (type, role, name, description), then "pressed".

The bus is the one the session bus in DBUS_SESSION_BUS_ADDRESS points to.
"""

import sys
import warnings
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The action calls the Atspi.Accessible object offers in this libatspi are
# marked deprecated in favour of ones it does not have yet.
warnings.simplefilter("ignore", DeprecationWarning)

STATES = [
    ("active", Atspi.StateType.ACTIVE),
    ("focusable", Atspi.StateType.FOCUSABLE),
    ("focused", Atspi.StateType.FOCUSED),
    ("showing", Atspi.StateType.SHOWING),
    ("checked", Atspi.StateType.CHECKED),
]


def application(pid):
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == pid and app.get_child_count() > 0:
                    return app
            except GLib.Error:
                pass
        time.sleep(0.2)
    sys.exit("no application of process %d on the accessibility bus" % pid)


def clean(text):
    return (text or "").replace("\t", " ").replace("\n", " ")


def describe(obj):
    states = obj.get_state_set()
    names = [name for name, state in STATES if states.contains(state)]
    value = ""
    if "Value" in obj.get_interfaces():
        value = "%g" % obj.get_current_value()
    return "\t".join([obj.get_role_name(), clean(obj.get_name()), clean(obj.get_description()),
                      ",".join(names), value])


def walk(obj, path, out, depth=0):
    out.append((path, obj))
    if depth > 12:
        return
    for i in range(obj.get_child_count()):
        child = obj.get_child_at_index(i)
        if child is not None:
            walk(child, path + "/" + str(i) if path else str(i), out, depth + 1)


def dump(pid):
    objects = []
    app = application(pid)
    for i in range(app.get_child_count()):
        walk(app.get_child_at_index(i), str(i), objects)
    for path, obj in objects:
        print(path + "\t" + describe(obj))


def press(pid, name):
    app = application(pid)
    objects = []
    walk(app, "", objects)
    buttons = [o for _, o in objects if o.get_role_name() == "push button" and o.get_name() == name]
    if not buttons:
        sys.exit("no button called %r" % name)
    button = buttons[0]
    events = []

    def heard(event):
        source = event.source
        try:
            if source.get_process_id() != pid:
                return
            events.append("\t".join(["event", event.type, source.get_role_name(), clean(source.get_name()),
                                     clean(source.get_description())]))
        except GLib.Error:
            pass

    listener = Atspi.EventListener.new(heard)
    listener.register("object:property-change:accessible-description")
    listener.register("object:property-change:accessible-value")
    index = [button.get_action_name(i) for i in range(button.get_n_actions())].index("Press")
    button.do_action(index)
    loop = GLib.MainLoop()
    GLib.timeout_add(2000, loop.quit)
    loop.run()
    for line in events:
        print(line)
    print("pressed")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "dump":
        dump(int(sys.argv[2]))
    elif len(sys.argv) == 4 and sys.argv[1] == "press":
        press(int(sys.argv[2]), sys.argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
