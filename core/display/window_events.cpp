/*
 * Holds the hook, null at first, through which displays report window events.
 */
#include "core/display/window_events.h"

QBWindowEvents* QBwindowevents = nullptr;
