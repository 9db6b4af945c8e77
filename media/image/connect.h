// Start-up's wiring of the media layer into the layers below: the stack reader takes
// image records through it.
#pragma once

void media_connect_services();
