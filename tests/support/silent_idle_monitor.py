#!/usr/bin/python3
"""A desktop's idle monitor that takes every question and answers none:
org.gnome.Mutter.IdleMonitor on the session bus, whose GetIdletime at
/org/gnome/Mutter/IdleMonitor/Core is received and neither answered nor
failed. Each question it takes is announced with the signal Asked of
org.vondrel.test.SilentIdleMonitor on the same path, so that a test knows
the question arrived.

Usage: silent_idle_monitor.py
Ends with status 0 on SIGTERM."""

import signal

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.gnome.Mutter.IdleMonitor"
PATH = "/org/gnome/Mutter/IdleMonitor/Core"
CONTROL = "org.vondrel.test.SilentIdleMonitor"


class SilentMonitor(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        # The answers it owes, kept for its whole life: none ever goes out.
        self.owed = []

    @dbus.service.method(NAME, in_signature="", out_signature="t", async_callbacks=("answer", "fail"))
    def GetIdletime(self, answer, fail):
        self.owed.append((answer, fail))
        self.Asked()

    @dbus.service.signal(CONTROL, signature="")
    def Asked(self):
        pass


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    monitor = SilentMonitor(bus)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    # The name once the object is there to take questions.
    name = dbus.service.BusName(NAME, bus)
    loop.run()
    del name, monitor


if __name__ == "__main__":
    main()
