/*
 * Hands out a new raster display for the screen and none for a printer.
 */
#include "platform/raster/raster_display.h"
#include "platform/raster/screen.h"

QBDisplay* platform_make_screen() { return new QBRasterDisplay; }
QBDisplay* platform_make_printer() { return nullptr; }
