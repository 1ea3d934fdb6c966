"""A notification daemon for tests, on the session bus of its environment: it owns
org.freedesktop.Notifications, answers Notify with increasing ids and logs each call to LOG as
one line

    Notify "app" replaces "icon" "summary" "body" ["action", ...] {hints} timeout

and, on the interface org.freedesktop.DBus.Mock, lists the calls it had (GetCalls: time,
method, arguments) and emits a signal of its own interface when asked (EmitSignal: interface,
name, signature, arguments), so that a test can click a notification's action.

Usage: notification_daemon.py LOG [CAPABILITY ...]   (capabilities default to body actions)
"""
import sys

from gi.repository import Gio, GLib

NAME = 'org.freedesktop.Notifications'
PATH = '/org/freedesktop/Notifications'
XML = '''
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
  <interface name="org.freedesktop.DBus.Mock">
    <method name="EmitSignal">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="av" direction="in"/>
    </method>
    <method name="GetCalls"><arg type="a(tsav)" direction="out"/></method>
  </interface>
</node>
'''

log_path = sys.argv[1]
capabilities = sys.argv[2:] or ['body', 'actions']
last_id = [0]
calls = []  # (microseconds, method, arguments as variants)


def log(line):
    with open(log_path, 'a', encoding='utf-8') as out:
        out.write(line + '\n')


def on_call(connection, sender, path, interface, method, parameters, invocation):
    if interface == NAME:
        calls.append((GLib.get_real_time(), method, [parameters.get_child_value(i) for i in range(parameters.n_children())]))
    if method == 'Notify':
        app, replaces, icon, summary, body, actions, hints, timeout = parameters.unpack()
        log('Notify "%s" %d "%s" "%s" "%s" [%s] {%s} %d' % (
            app, replaces, icon, summary, body, ', '.join('"%s"' % a for a in actions),
            ', '.join('"%s": %s' % (k, v) for k, v in sorted(hints.items())), timeout))
        if not replaces:
            last_id[0] += 1
        invocation.return_value(GLib.Variant('(u)', (replaces or last_id[0],)))
    elif method == 'GetCapabilities':
        invocation.return_value(GLib.Variant('(as)', (capabilities,)))
    elif method == 'GetServerInformation':
        invocation.return_value(GLib.Variant('(ssss)', ('test', 'duvo3', '1.0', '1.2')))
    elif method == 'CloseNotification':
        log('CloseNotification %d' % parameters.unpack()[0])
        invocation.return_value(None)
    elif method == 'GetCalls':
        invocation.return_value(GLib.Variant('(a(tsav))', (calls,)))
    elif method == 'EmitSignal':
        target, name, signature, arguments = parameters.unpack()
        values = GLib.Variant('(%s)' % signature, tuple(arguments))
        connection.emit_signal(None, PATH, target or NAME, name, values)
        invocation.return_value(None)


def main():
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    for interface in node.interfaces:
        bus.register_object(PATH, interface, on_call, None, None)
    loop = GLib.MainLoop()
    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE, None,
                                   lambda *args: loop.quit())
    loop.run()


main()
