#!/usr/bin/python3
"""A persistent injector for GNOME Shell through mutter's own remote desktop
interface: absolute motion needs a screen-cast stream of the monitor linked
to the session. Reads one command a line from stdin, answers "ok" once mutter
took it:  abs X Y | rel DX DY | down | up | click | key CODE (evdev)."""
import sys
import time

import dbus

LEFT = 0x110  # BTN_LEFT
bus = dbus.SessionBus()
mutter = 'org.gnome.Mutter.RemoteDesktop'
rd = dbus.Interface(bus.get_object(mutter, '/org/gnome/Mutter/RemoteDesktop'), mutter)
session_path = rd.CreateSession()
session_object = bus.get_object(mutter, session_path)
session = dbus.Interface(session_object, mutter + '.Session')
session_id = session_object.Get(mutter + '.Session', 'SessionId',
                                dbus_interface='org.freedesktop.DBus.Properties')
cast = 'org.gnome.Mutter.ScreenCast'
screencast = dbus.Interface(bus.get_object(cast, '/org/gnome/Mutter/ScreenCast'), cast)
cast_path = screencast.CreateSession({'remote-desktop-session-id': session_id})
cast_session = dbus.Interface(bus.get_object(cast, cast_path), cast + '.Session')
stream = cast_session.RecordMonitor('', {})
session.Start()
# Mutter makes the seat's keyboard on the first key: a Shift now, so that
# windows get the keyboard's focus from the start.
SHIFT = 42
session.NotifyKeyboardKeycode(SHIFT, True)
session.NotifyKeyboardKeycode(SHIFT, False)
print('ready', flush=True)

# Mutter drops a button pressed right after a motion: give the motion time.
SETTLE = 0.3
moved = 0.0

for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    command, args = words[0], [int(w) for w in words[1:]]
    try:
        if command == 'abs':
            session.NotifyPointerMotionAbsolute(stream, float(args[0]), float(args[1]))
            moved = time.monotonic()
        elif command == 'rel':
            session.NotifyPointerMotionRelative(float(args[0]), float(args[1]))
            moved = time.monotonic()
        elif command in ('down', 'click'):
            time.sleep(max(0.0, moved + SETTLE - time.monotonic()))
            session.NotifyPointerButton(LEFT, True)
        elif command == 'key':
            session.NotifyKeyboardKeycode(args[0], True)
        if command in ('click', 'key'):
            time.sleep(0.03)
        if command in ('up', 'click'):
            session.NotifyPointerButton(LEFT, False)
        elif command == 'key':
            session.NotifyKeyboardKeycode(args[0], False)
        print('ok', flush=True)
    except dbus.DBusException as error:
        print('error %s: %s' % (command, error), flush=True)
