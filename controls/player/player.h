// QBPlayer: the control that shows a movie or sound file on a card (type 50, tag 23).
// It opens its file through the movie backend (platform/movie.h) when it is prepared,
// drawn or played, sizes itself to the movie's picture, and plays on the engine's
// clock: a frame timer works out the movie time from the time played and the rate,
// shows the picture of that time and fires the callbacks passed. Times are in
// milliseconds (timeScale 1000). With showController the engine draws a 15-pixel bar
// of its own below the picture: a play/pause button and the time track. Where the
// build has no movie backend nothing opens and the result says so.
#pragma once

#include <cstdint>

#include "core/base/memory.h"
#include "objects/control/control.h"
#include "platform/io_status.h"

struct QBMovie;
struct QBSoundDevice;

// Player flags (the object flags word).
enum QBPlayerFlag : uint32_t {
  QB_PLAYER_ALWAYS_BUFFER = 0x8000,
  QB_PLAYER_DONT_REFRESH = 0x10000,
  QB_PLAYER_SHOW_CONTROLLER = 0x20000,
  QB_PLAYER_SHOW_BADGE = 0x40000,
  QB_PLAYER_LOOPING = 0x80000,
  QB_PLAYER_PLAY_SELECTION = 0x100000,
  QB_PLAYER_SHOW_SELECTION = 0x200000,
};

// Player state bits (the object state word).
enum QBPlayerState : uint32_t {
  QB_PSTATE_MOVIE_OPEN = 0x2000,
};

// The controller bar's height, and the largest rate a player plays at either way.
inline constexpr uint16_t QB_PLAYER_CONTROLLER_HEIGHT = 15;
inline constexpr double QB_PLAYER_MAX_RATE = 10.0;

// The texts the result takes when a movie does not open.
inline constexpr char QB_PLAYER_NO_BACKEND[] = "no movie support";
inline constexpr char QB_PLAYER_CANT_OPEN[] = "could not open movie file";

class QBPlayer : public QBControl {
 public:
  // 128 x 128, traversalOn, rate and scale 1, no selection, loudness 100.
  QBPlayer();
  QBPlayer& operator=(const QBPlayer&) = delete;
  // Closes the movie.
  ~QBPlayer() override;

  static QBIOStatus read(QBStream* stream, const char* version, QBObject* owner, QBControl*& control);
  QBIOStatus load(QBStream* stream, const char* version);

  uint16_t getType() const override { return QB_TYPE_PLAYER; }
  const char* getTypeName() const override { return "player"; }
  // The last close of the control closes the movie (without redrawing).
  void close() override;
  bool mouseDown(uint16_t button) override;
  bool mouseUp(uint16_t button) override;
  // A drag on the controller bar, then the control's own; an open movie reports its
  // changes.
  bool mouseMove(int16_t x, int16_t y) override;
  bool keyDown(const char* text, uint32_t key) override;
  // The frame timer plays on; other messages go to the control base.
  void timer(const char* name, QBParameter* params) override;
  void setRect(const QBRectangle& rect) override;
  QBEvalStatus getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                           bool effective) override;
  QBEvalStatus setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                           const QBString& index, bool effective) override;
  void draw(QBDrawContext& dc, const QBRectangle& dirty) override;
  QBIOStatus save(QBStream* stream) override;
  QBControl* clone(bool attach, uint16_t how) override;

  // Opens the movie when it is not open: true when one is open afterwards, and also
  // with no fileName. A player that is not open on a card fails, and so does a file
  // that does not open (the reason in the result).
  bool prepare();
  // prepare, then setPause(false).
  bool play();
  // Stops or starts playing; false when no movie is open.
  bool setPause(bool pause);
  // One picture on or back, paused.
  void stepForward();
  void stepBackward();
  // Closes the movie: the natural size becomes 0, the time 0, an owned file is
  // deleted, the player redrawn (unless dontRefresh), and a movie that stopped before
  // its end sends "playStopped". False when nothing was open.
  bool closeMovie();
  // Makes it the player of a clip: names it and points it at the file (closing what
  // was open); with ownsFile the player deletes the file when its movie closes or it
  // goes. False when memory ran out.
  bool setClip(const char* name, const char* path, bool ownsFile);
  // Made by the play command: its movie's end, or a stop, ends the player itself.
  bool isClipPlayer() const { return clip_player_; }
  // A clip player's end: the movie closes, the player leaves its card and stack and
  // is deleted, and the card gets "playStopped" with the player's name (as without
  // QuickTime, every close counts as stopped early). Nothing of the player may be
  // used after.
  void endClip();
  // Takes the player off the card that holds it (found among the stack's cards when
  // a closed card gave it back to the stack) and out of its stack, without deleting
  // it; the card it left, or null.
  QBObject* leaveCard();
  void setScale(double scale) { scale_ = scale; }
  // Not playing (or not open).
  bool isStopped() const { return !playing_; }
  bool isMovieOpen() const { return (state_ & QB_PSTATE_MOVIE_OPEN) != 0; }
  // The movie time now: the open movie's, else the time the next open starts at.
  uint32_t currentTime() const;
  double getPlayRate() const { return play_rate_; }
  const char* getFileName() const { return filename_.get(); }
  bool ownsFile() const { return owns_file_; }

  // The rate as the record stores it (clamped to +/-10) and back.
  static int32_t storedRate(double rate);
  static double readRate(int32_t stored);

  QBPlayer* next = nullptr;  // link in QBplayers while a movie is open

 private:
  QBPlayer(const QBPlayer& source, bool& ok);

  bool openMovie();
  // Deletes the owned file, if any, and forgets it.
  void dropOwnedFile();
  // The rectangle the movie's picture takes: inside the border, above the controller.
  QBRectangle movieArea() const;
  QBRectangle controllerArea() const;
  // Fits the rectangle to the movie's natural size (unless lockLoc).
  void fitRect();
  // The movie time shown becomes `time` (kept inside the movie); the picture follows.
  void seek(uint32_t time);
  // The play range: the selection with playSelection, else the whole movie.
  uint32_t rangeStart() const;
  uint32_t rangeEnd() const;
  // The movie time the clock has reached at the rate since play_clock_.
  double clockTime() const;
  // Works out the time from the clock while playing, fires callbacks, stops or loops
  // at the ends, and queues the next tick.
  void tick();
  void queueTick();
  // Posts the message of each callback whose time lies in (from, to] (or [to, from)
  // backwards).
  void fireCallbacks(uint32_t from, uint32_t to);
  // Queues a message to this player for now, with the parameter when one is given.
  void post(const char* message, const char* parameter);
  // Decodes the picture of the current time into the frame pixmap.
  bool makeFrame();
  void freeFrame();
  void drawController(QBDrawContext& dc) const;
  // A browse press on the controller bar: its button plays and pauses, a press on
  // its track moves the time there (with shift and showSelection it sets the
  // selection from the time to there). False when the press is not on the bar.
  bool pressController();
  // A drag on the track goes on moving the time, or the selection's end.
  void dragController();
  // Sends "selectionChanged" when the selection moved and "currentTimeChanged" with
  // the time when the time did, since they were last reported.
  void reportChanges();
  // The movie time under the pointer on the track.
  uint32_t trackTime() const;
  void redrawMovie();
  // The movie's sound from the time shown to the end of the range, when it plays
  // forward at rate 1 (else none), and its end.
  void startSound();
  void stopSound();
  // Closes the movie without sending or redrawing; whether it stopped before its end.
  bool shutMovie();
  bool setFileName(const QBString& name);
  QBEvalStatus setStartOrEnd(uint16_t property, QBExecPoint& value);
  QBEvalStatus setEnabledTracks(const QBString& list);
  QBEvalStatus tracksText(QBExecPoint& ep) const;
  QBEvalStatus mediaTypesText(QBExecPoint& ep) const;

  QBOwnedText filename_;        // null when none
  QBOwnedText callbacks_;       // null when none
  QBMovie* movie_ = nullptr;    // owned while the movie is open
  QBDrawable* frame_ = nullptr; // owned pixmap of the picture shown (the screen's), or null
  uint32_t* pixels_ = nullptr;  // owned: frame_width_ x frame_height_ words of the decode
  uint16_t frame_width_ = 0;
  uint16_t frame_height_ = 0;
  uint32_t frame_time_ = UINT32_MAX;  // the time the frame pixmap shows
  double scale_ = 1.0;
  double play_rate_ = 1.0;
  int32_t start_time_ = -1;
  int32_t end_time_ = -1;
  uint16_t formatted_width_ = 0;
  uint16_t formatted_height_ = 0;
  uint16_t loudness_ = 100;
  uint32_t last_time_ = 0;
  uint32_t enabled_tracks_ = UINT32_MAX;  // bit i: track i + 1 is enabled
  // Playing: the movie time and the clock's seconds when the rate last applied.
  bool playing_ = false;
  uint32_t play_origin_ = 0;
  double play_clock_ = 0;
  bool owns_file_ = false;
  bool clip_player_ = false;
  // The movie's sound while it plays forward at rate 1 on a device that opened.
  QBSoundDevice* sound_ = nullptr;   // owned
  QBOwnedBlock<uint8_t> sound_samples_;  // what sound_ plays
  // What a press on the controller bar's track drags.
  enum class ControllerDrag : uint8_t { none, time, selection };
  ControllerDrag controller_drag_ = ControllerDrag::none;
  uint32_t selection_anchor_ = 0;  // where a selection drag began
  // The selection and time last reported by "selectionChanged" and
  // "currentTimeChanged".
  int32_t reported_start_ = -1;
  int32_t reported_end_ = -1;
  uint32_t reported_time_ = 0;
};

// Installs the reader of player records and the maker of new players.
void player_connect();
