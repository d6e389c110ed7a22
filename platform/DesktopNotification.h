// A desktop notification: how a run that nobody watches (the timer's) tells
// the user what it found.
#pragma once

#include <string>

// Shows a notification of the application "Trevano" through the session's
// notification service (org.freedesktop.Notifications, via libnotify). True
// when the service took it.
//
// False, quietly, when there is nothing to show it: no session bus (neither
// DBUS_SESSION_BUS_ADDRESS nor a user bus at $XDG_RUNTIME_DIR/bus; no bus is
// ever started for it), no notification service on the bus, or one that does
// not answer within a few seconds. Never writes to stderr and never ends
// the program, not even when the bus goes away later. Calls are taken one at
// a time; best made on the main thread, whose main loop is where libnotify
// hears what the service tells it later.
bool SendDesktopNotification(const std::string& summary, const std::string& body);
