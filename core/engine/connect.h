// Start-up's wiring of the layers of the core: each lower layer answers a question
// that a higher one asks through a hook.
#pragma once

// Installs the display's abort key and the terminal's interrupt key as the script
// layer's interrupt check.
void engine_connect_layers();
// The interrupt check it installs: the terminal's interrupt key or the display's abort
// key was pressed.
bool engine_interrupted();
// Whether an interrupt waits, without taking it: the terminal's interrupt key was
// pressed and not yet taken, or the display reports its abort key (which the display
// reports as a state, so asking takes nothing).
bool engine_interrupt_pending();
