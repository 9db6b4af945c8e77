// QBPlayerServices: what the play, prepare, start and stop commands ask of players
// and video clips, which lie above them. The media layer installs one implementation
// in QBplayerservices; until then no player is found or made, and a video clip does
// not play.
#pragma once

#include <cstdint>

#include "core/graphics/geometry.h"

class QBClip;
class QBControl;
class QBStack;
struct QBString;

// A player the play command makes for a movie: a video clip's temporary file, or a
// movie file named by the script.
struct QBClipPlayerRequest {
  const char* name = nullptr;  // the player's name
  const char* path = nullptr;  // the movie file
  bool ownsFile = false;       // the player deletes the file when its movie closes
  double scale = 1.0;
  bool dontRefresh = false;
  bool looping = false;
  bool hidden = false;         // prepare: made invisible
  QBPoint at{0, 0};            // the centre of the movie, in card coordinates
};

class QBPlayerServices {
 public:
  QBPlayerServices() = default;
  QBPlayerServices(const QBPlayerServices&) = delete;
  QBPlayerServices& operator=(const QBPlayerServices&) = delete;

  // The newest player with an open movie, or null.
  virtual QBControl* newestOpen() = 0;
  // The player with an open movie whose name is `text` (any case) or, with `byId`,
  // whose alternate id is its number; null when none.
  virtual QBControl* findOpen(const QBString& text, bool byId) = 0;
  // Whether the player was made by the play command (it goes when its movie closes).
  virtual bool isClipPlayer(QBControl* player) = 0;
  // Opens the player's movie (prepare) and plays it (play); false when it does not
  // open, with the reason in the result.
  virtual bool prepare(QBControl* player) = 0;
  virtual bool play(QBControl* player) = 0;
  // Pauses or resumes; false when no movie is open.
  virtual bool setPause(QBControl* player, bool pause) = 0;
  virtual void step(QBControl* player, bool forward) = 0;
  // Closes the movie; a player the play command made is deleted with it, after its
  // card has "playStopped" with its name.
  virtual void close(QBControl* player) = 0;
  // A new temporary file holding the video clip's movie (its path, owned by the
  // caller, engine_delete) and the clip's scale and dontRefresh; null when the clip
  // has no data or the file could not be written.
  virtual char* clipFile(QBClip* clip, double& scale, bool& dontRefresh) = 0;
  // The scale and dontRefresh of templateVideoClip.
  virtual void templateClip(double& scale, bool& dontRefresh) = 0;
  // A new player made from templatePlayer for the request, on the current card of
  // the stack, open; null when the stack has no card or memory ran out (the file is
  // then left to the caller).
  virtual QBControl* makeClipPlayer(QBStack* stack, const QBClipPlayerRequest& request) = 0;
  // Deletes a player makeClipPlayer made (its owned file with it).
  virtual void discard(QBControl* player) = 0;

 protected:
  ~QBPlayerServices() = default;
};

extern QBPlayerServices* QBplayerservices;  // borrowed from the media layer; null until installed
