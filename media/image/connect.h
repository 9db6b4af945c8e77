// Start-up's wiring of the media layer into the layers below: the stack reader takes
// image records through it, and buttons show images as icons through it.
#pragma once

void media_connect_services();
// Buttons reach their icons through the image layer.
void media_connect_icons();
// The import and export commands make and export images through the image layer.
void media_connect_image_services();
