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
print('ready', flush=True)

for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    command, args = words[0], [int(w) for w in words[1:]]
    try:
        if command == 'abs':
            session.NotifyPointerMotionAbsolute(stream, float(args[0]), float(args[1]))
        elif command == 'rel':
            session.NotifyPointerMotionRelative(float(args[0]), float(args[1]))
        elif command in ('down', 'click'):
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
