#!/usr/bin/env python3
"""Reads a program's windows over AT-SPI as a screen reader does, and prints what it got as
JSON on stdout.

  read_screen.py read PID      every object of the program that has a name: its role, name,
                               whole text (Text interface, 0 to -1), value, whether its text
                               is editable, and the line a reader like Orca would speak
  read_screen.py listen PID    prints "ready" once listening, then each text change and
                               value change of the program's objects for three seconds

Exit status 77 (with the reason) where pyatspi cannot be had or the program is not found.
"""
import json
import sys
import time

try:
    import gi
    gi.require_version("Atspi", "2.0")
    import pyatspi
    from gi.repository import GLib
except (ImportError, ValueError) as e:
    print(f"SKIPPED: pyatspi is not installed ({e}); apt-get install python3-pyatspi")
    sys.exit(77)


def find_app(pid, seconds=10.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        time.sleep(0.1)
    return None


def text_of(obj):
    try:
        return obj.queryText().getText(0, -1)
    except NotImplementedError:
        return None


def value_of(obj):
    try:
        return obj.queryValue().currentValue
    except NotImplementedError:
        return None


def spoken(role, name, text):
    """The line a screen reader speaks on focus: the name, the role, and the text for a
    field (a label is spoken by its name)."""
    parts = [name, role]
    if text is not None and role not in ("label", "push button", "check box", "radio button"):
        parts.append(text)
    return " ".join(p for p in parts if p)


def walk(obj, out, depth=0):
    if obj is None or depth > 40:
        return
    name = obj.name or ""
    role = obj.getRoleName()
    if name:
        interfaces = pyatspi.listInterfaces(obj)
        text = text_of(obj)
        states = obj.getState()
        out.append({
            "name": name,
            "role": role,
            "text": text,
            "value": value_of(obj),
            "editableText": "EditableText" in interfaces,
            "editable": states.contains(pyatspi.STATE_EDITABLE),
            "readOnly": states.contains(pyatspi.STATE_READ_ONLY),
            "spoken": spoken(role, name, text),
        })
    for i in range(obj.childCount):
        walk(obj.getChildAtIndex(i), out, depth + 1)


def read(pid):
    app = find_app(pid)
    if app is None:
        print(f"SKIPPED: no program with pid {pid} on the accessibility bus")
        return 77
    out = []
    walk(app, out)
    print(json.dumps(out))
    return 0


def listen(pid):
    events = []

    def on_event(event):
        try:
            if event.source.get_process_id() != pid:
                return
            events.append({"type": event.type, "name": event.source.name or "",
                           "detail1": event.detail1, "text": str(event.any_data)})
        except Exception:
            pass

    if find_app(pid) is None:
        print(f"SKIPPED: no program with pid {pid} on the accessibility bus")
        return 77
    for kind in ("object:text-changed:insert", "object:text-changed:delete",
                 "object:property-change:accessible-value",
                 "object:property-change:accessible-name", "object:state-changed"):
        pyatspi.Registry.registerEventListener(on_event, kind)

    def ready():
        print("ready", flush=True)
        return False

    def stop():
        pyatspi.Registry.stop()
        return False

    GLib.timeout_add(700, ready)  # the program hears of the listeners first
    GLib.timeout_add(3700, stop)
    pyatspi.Registry.start()
    print(json.dumps(events), flush=True)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("read", "listen"):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(read(int(sys.argv[2])) if sys.argv[1] == "read" else listen(int(sys.argv[2])))
