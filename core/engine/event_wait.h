// The window system's wait: a display whose windows need their events while the
// engine waits installs it, and the pending-message queue's waits call it in place of
// their sleep.
#pragma once

// Waits at most `seconds` for the window system's events and handles those that came;
// without `dispatch` the user's input is held back for a later wait that dispatches.
// True when an event was handled.
using QBEventWait = bool (*)(double seconds, bool dispatch);

// Null: the waits sleep.
extern QBEventWait QBeventwait;
