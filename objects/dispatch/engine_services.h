// The dispatcher's side of start-up, the main loop and shutdown
// (core/engine/engine_services.h).
#pragma once

// Installs the dispatcher layer's engine services in QBengineservices, and the
// delivery of pending messages with locks of their own (start-up's wiring).
void dispatch_connect_engine();

// Installs the dispatcher's window-event entry points in QBwindowevents, for a display
// whose windows the user acts on.
void dispatch_connect_window_events();
