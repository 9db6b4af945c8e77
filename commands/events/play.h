// "play" and "prepare": audio and video clips and players. The whole statement
// parses (a stop, pause or step; the clip, its stack, looping, the video location
// and options, the audio tempo and notes). An audio clip of the stack, found by name,
// number or id, or a sound file or URL played as a temporary clip, becomes the one
// clip that plays, through the audio clips' services; without them it answers "no
// sound support". A player of the card, or an open player by its name, is played,
// paused, stepped or stopped through the players' services; a video clip, a movie
// file or a URL's movie data plays through a player made for it, which goes when its
// movie ends. The notes and tempo of an audio clip are read and not played.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"
#include "expressions/chunks/chunk.h"
#include "objects/base/object.h"

class QBControl;
class QBExecPoint;
class QBScriptPoint;
class QBStack;
struct QBClipPlayerRequest;

class QBPlay : public QBStatement {
 public:
  // "prepare" is the same statement: it differs from "play" only in how a player
  // is shown.
  explicit QBPlay(bool prepare) : prepare_(prepare) {}
  // 1, or 0 after parse error 273 (the clip), 277 (the stack), 274 (the location),
  // 275 (the options) or 276 (the tempo).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal with the result set as above (empty for a stop without a
  // clip, "no data in audioClip" or "no data in videoClip" for a URL without data,
  // "videoClip is not playing" for a pause, stop or step of no open player, the
  // player's reason when its movie does not open); QBExecStatus::kError after
  // execution error 390 (the stack or clip, or a sound that cannot be read, with
  // "error reading audioClip"), 391 (the location is no point) or 392 (the options).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  // The words before the clip; `done` after an audio stop, which has no more.
  void parseLeadingWords(QBScriptPoint& sp, bool& done);
  // What follows the clip. The audio tempo and notes are read and not kept: no
  // notes are played.
  QBParseResult parseClauses(QBScriptPoint& sp);
  QBExecStatus playAudio(QBExecPoint& ep, QBStack* stack, const QBString& name);
  // A pause, step, stop or play of a player found.
  void actOn(QBControl* player);
  QBExecStatus playVideo(QBExecPoint& ep, QBStack* stack, QBExecPoint& clip);
  // A new player of the movie of the request; the file is deleted on the ways out
  // that make none when the request owns it.
  QBExecStatus makePlayer(QBExecPoint& ep, QBStack* stack, QBClipPlayerRequest& request);

  std::unique_ptr<QBExpression> clip_;  // null: the statement acts on what plays
  std::unique_ptr<QBChunk> stack_;      // null: the default stack
  std::unique_ptr<QBExpression> location_;  // null: the centre of the card
  std::unique_ptr<QBExpression> options_;
  bool audioclip_ = false;
  bool videoclip_ = false;
  bool player_ = false;
  bool pause_ = false;
  bool step_forward_ = false;
  bool step_back_ = false;
  bool stop_ = false;
  bool looping_ = false;
  bool by_id_ = false;  // "id": the clip is named by its id
  bool prepare_ = false;
  uint16_t owner_type_ = QB_TYPE_CARD;  // the level a player is looked for on
};
