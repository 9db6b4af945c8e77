// "play" and "prepare": audio and video clips and players. The whole statement
// parses (a stop, pause or step; the clip, its stack, looping, the video location
// and options, the audio tempo and notes). An audio clip of the stack, found by name,
// number or id, or a sound file or URL played as a temporary clip, becomes the one
// clip that plays, through the audio clips' services; without them it answers "no
// sound support". No players exist yet: a pause, stop or step of a video clip
// answers "videoClip is not playing", and playing a video clip fails with execution
// error 390.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBScriptPoint;
class QBStack;

class QBPlay : public QBStatement {
 public:
  // "prepare" is the same statement: it differs from "play" only in how a player
  // is shown.
  QBPlay() = default;
  // 1, or 0 after parse error 273 (the clip), 277 (the stack), 274 (the location),
  // 275 (the options) or 276 (the tempo).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal with the result set as above (empty for a stop without a
  // clip, "no data in audioClip" for a URL without data); QBExecStatus::kError after
  // execution error 390 (the stack or clip, a video clip that would need a player,
  // or a sound that cannot be read, with "error reading audioClip").
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  // The words before the clip; `done` after an audio stop, which has no more.
  void parseLeadingWords(QBScriptPoint& sp, bool& done);
  // What follows the clip. The words that choose and place a player (card or
  // background, id, looping, the location and options) and the audio tempo and
  // notes are read and not kept: no player can be made, and no notes are played.
  QBParseResult parseClauses(QBScriptPoint& sp);
  QBExecStatus playAudio(QBExecPoint& ep, QBStack* stack, const QBString& name);

  std::unique_ptr<QBExpression> clip_;  // null: the statement acts on what plays
  std::unique_ptr<QBChunk> stack_;      // null: the default stack
  bool audioclip_ = false;
  bool videoclip_ = false;
  bool player_ = false;
  bool pause_ = false;
  bool step_forward_ = false;
  bool step_back_ = false;
  bool stop_ = false;
  bool looping_ = false;
  bool by_id_ = false;  // "id": the clip is named by its id
};
