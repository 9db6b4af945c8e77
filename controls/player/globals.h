// The engine-wide state of players.
#pragma once

class QBPlayer;

extern QBPlayer* QBplayers;  // borrowed: the players with an open movie, newest first
