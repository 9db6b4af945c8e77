// The dispatcher's side of start-up, the main loop and shutdown
// (core/engine/engine_services.h).
#pragma once

// Installs the dispatcher layer's engine services in QBengineservices, and the
// delivery of pending messages with locks of their own (start-up's wiring).
void dispatch_connect_engine();
