// Start-up's wiring of the paint tools into the image control and the paint-edit
// commands below them.
#pragma once

void paint_connect_services();
