/*
 * Defines the head of the engine's player list, empty at start.
 */
#include "controls/player/globals.h"

QBPlayer* QBplayers = nullptr;
