// The drawing statics every object shares: the seven colours of the Appearance
// Manager look, the default hilite and accent colours, and the gray stipple. Start-up makes them once the display is open;
// shutdown frees them before it closes.
#pragma once

// The theme colours of the display, where it has some, replace the second to sixth
// colours; all seven are allocated through QBscreen.
void object_init_statics();
void object_free_statics();
