#!/usr/bin/python3
"""A media player for tests: MPRIS (org.mpris.MediaPlayer2 with its Player
and TrackList interfaces) on the session bus under the name given as the
first argument, with full introspection data (properties declared), and a
control interface org.vondrel.test.FakePlayer through which a test sets the
state and reads back the calls it received.

Usage: fake_mpris_player.py <name suffix> <identity>
Ends with status 0 on Quit, on the control's Leave and on SIGTERM."""

import json
import signal
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

PATH = "/org/mpris/MediaPlayer2"
ROOT = "org.mpris.MediaPlayer2"
PLAYER = "org.mpris.MediaPlayer2.Player"
TRACKLIST = "org.mpris.MediaPlayer2.TrackList"
PROPS = "org.freedesktop.DBus.Properties"
CONTROL = "org.vondrel.test.FakePlayer"

INTROSPECTION = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg name="xml" type="s" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg name="interface" type="s" direction="in"/><arg name="name" type="s" direction="in"/><arg name="value" type="v" direction="out"/></method>
    <method name="GetAll"><arg name="interface" type="s" direction="in"/><arg name="values" type="a{sv}" direction="out"/></method>
    <method name="Set"><arg name="interface" type="s" direction="in"/><arg name="name" type="s" direction="in"/><arg name="value" type="v" direction="in"/></method>
    <signal name="PropertiesChanged"><arg name="interface" type="s"/><arg name="changed" type="a{sv}"/><arg name="invalidated" type="as"/></signal>
  </interface>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg name="Offset" type="x" direction="in"/></method>
    <method name="SetPosition"><arg name="TrackId" type="o" direction="in"/><arg name="Position" type="x" direction="in"/></method>
    <method name="OpenUri"><arg name="Uri" type="s" direction="in"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="LoopStatus" type="s" access="readwrite"/>
    <property name="Rate" type="d" access="readwrite"/>
    <property name="Shuffle" type="b" access="readwrite"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="readwrite"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.TrackList">
    <method name="GetTracksMetadata"><arg name="TrackIds" type="ao" direction="in"/><arg name="Metadata" type="aa{sv}" direction="out"/></method>
    <method name="AddTrack"><arg name="Uri" type="s" direction="in"/><arg name="AfterTrack" type="o" direction="in"/><arg name="SetAsCurrent" type="b" direction="in"/></method>
    <method name="RemoveTrack"><arg name="TrackId" type="o" direction="in"/></method>
    <method name="GoTo"><arg name="TrackId" type="o" direction="in"/></method>
    <property name="Tracks" type="ao" access="read"/>
    <property name="CanEditTracks" type="b" access="read"/>
  </interface>
  <interface name="org.vondrel.test.FakePlayer">
    <method name="SetStatus"><arg name="status" type="s" direction="in"/></method>
    <method name="SetMetadata"><arg name="json" type="s" direction="in"/></method>
    <method name="SetPosition"><arg name="microseconds" type="x" direction="in"/></method>
    <method name="SetTrackCount"><arg name="count" type="i" direction="in"/></method>
    <method name="Calls"><arg name="calls" type="as" direction="out"/></method>
    <method name="Leave"/>
  </interface>
</node>
"""


def typed(value):
    """JSON values as MPRIS types: lists of texts (as), whole numbers (x),
    other numbers (d), texts (s), booleans (b)."""
    if isinstance(value, bool):
        return dbus.Boolean(value)
    if isinstance(value, int):
        return dbus.Int64(value)
    if isinstance(value, float):
        return dbus.Double(value)
    if isinstance(value, list):
        return dbus.Array([dbus.String(v) for v in value], signature="s")
    return dbus.String(value)


class Player(dbus.service.Object):
    def __init__(self, bus, identity, loop):
        super().__init__(bus, PATH)
        self.loop = loop
        self.calls = []
        self.props = {
            ROOT: {
                "CanQuit": dbus.Boolean(True), "CanRaise": dbus.Boolean(True),
                "HasTrackList": dbus.Boolean(True), "Identity": dbus.String(identity),
                "DesktopEntry": dbus.String("fake"),
                "SupportedUriSchemes": dbus.Array(["file"], signature="s"),
                "SupportedMimeTypes": dbus.Array(["audio/mpeg"], signature="s"),
            },
            PLAYER: {
                "PlaybackStatus": dbus.String("Stopped"), "LoopStatus": dbus.String("None"),
                "Rate": dbus.Double(1.0), "Shuffle": dbus.Boolean(False),
                "Metadata": dbus.Dictionary({}, signature="sv"), "Volume": dbus.Double(0.5),
                "Position": dbus.Int64(0), "MinimumRate": dbus.Double(1.0), "MaximumRate": dbus.Double(1.0),
                "CanGoNext": dbus.Boolean(True), "CanGoPrevious": dbus.Boolean(True),
                "CanPlay": dbus.Boolean(True), "CanPause": dbus.Boolean(True),
                "CanSeek": dbus.Boolean(True), "CanControl": dbus.Boolean(True),
            },
            TRACKLIST: {
                "Tracks": dbus.Array([], signature="o"), "CanEditTracks": dbus.Boolean(False),
            },
        }

    def log(self, text):
        self.calls.append(text)

    # org.freedesktop.DBus.Introspectable
    @dbus.service.method("org.freedesktop.DBus.Introspectable", out_signature="s")
    def Introspect(self):
        return INTROSPECTION

    # org.freedesktop.DBus.Properties
    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        try:
            return self.props[interface][name]
        except KeyError:
            raise dbus.exceptions.DBusException("No such property " + name,
                                                name="org.freedesktop.DBus.Error.UnknownProperty")

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.props.get(interface, {})

    @dbus.service.method(PROPS, in_signature="ssv")
    def Set(self, interface, name, value):
        self.log("Set %s %s" % (name, value if not isinstance(value, float) else round(value, 6)))
        self.props[interface][name] = value

    # org.mpris.MediaPlayer2
    @dbus.service.method(ROOT)
    def Raise(self):
        self.log("Raise")

    @dbus.service.method(ROOT)
    def Quit(self):
        self.log("Quit")
        GLib.idle_add(self.loop.quit)

    # org.mpris.MediaPlayer2.Player
    @dbus.service.method(PLAYER)
    def Next(self):
        self.log("Next")

    @dbus.service.method(PLAYER)
    def Previous(self):
        self.log("Previous")

    @dbus.service.method(PLAYER)
    def Pause(self):
        self.log("Pause")

    @dbus.service.method(PLAYER)
    def PlayPause(self):
        self.log("PlayPause")

    @dbus.service.method(PLAYER)
    def Stop(self):
        self.log("Stop")

    @dbus.service.method(PLAYER)
    def Play(self):
        self.log("Play")

    @dbus.service.method(PLAYER, in_signature="x")
    def Seek(self, offset):
        self.log("Seek %d" % offset)

    # The control interface of the tests.
    @dbus.service.method(CONTROL, in_signature="s")
    def SetStatus(self, status):
        self.props[PLAYER]["PlaybackStatus"] = dbus.String(status)

    @dbus.service.method(CONTROL, in_signature="s")
    def SetMetadata(self, text):
        data = json.loads(text)
        self.props[PLAYER]["Metadata"] = dbus.Dictionary({k: typed(v) for k, v in data.items()}, signature="sv")

    @dbus.service.method(CONTROL, in_signature="x")
    def SetPosition(self, microseconds):
        self.props[PLAYER]["Position"] = dbus.Int64(microseconds)

    @dbus.service.method(CONTROL, in_signature="i")
    def SetTrackCount(self, count):
        self.props[TRACKLIST]["Tracks"] = dbus.Array(
            [dbus.ObjectPath("/org/vondrel/track/%d" % i) for i in range(count)], signature="o")

    @dbus.service.method(CONTROL, out_signature="as")
    def Calls(self):
        return dbus.Array(self.calls, signature="s")

    @dbus.service.method(CONTROL)
    def Leave(self):
        GLib.idle_add(self.loop.quit)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    loop = GLib.MainLoop()
    bus = dbus.SessionBus()
    player = Player(bus, sys.argv[2] if len(sys.argv) > 2 else "Fake Player", loop)
    name = dbus.service.BusName("org.mpris.MediaPlayer2." + sys.argv[1], bus, do_not_queue=True)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    loop.run()
    del name, player
    return 0


if __name__ == "__main__":
    sys.exit(main())
