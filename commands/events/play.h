// "play" and "prepare": audio and video clips and players. The engine has no sound
// output and no players yet, so what can be done is: the whole statement parses (a
// stop, pause or step; the clip, its stack, looping, the video location and
// options, the audio tempo and notes), a pause, stop or step of a video clip that is
// not playing answers "videoClip is not playing", and an audio clip answers "no
// sound support". Playing a video clip fails with execution error 390: no player
// can be made for it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBScriptPoint;

class QBPlay : public QBStatement {
 public:
  // "prepare" is the same statement: it differs from "play" only in how a player
  // is shown.
  QBPlay() = default;
  // 1, or 0 after parse error 273 (the clip), 277 (the stack), 274 (the location),
  // 275 (the options) or 276 (the tempo).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal with the result set as above (empty for a stop without a clip);
  // QBExecStatus::kError after execution error 390 (the stack or clip, or a video clip that
  // would need a player).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  // The words before the clip; `done` after an audio stop, which has no more.
  void parseLeadingWords(QBScriptPoint& sp, bool& done);
  // What follows the clip. The words that choose and place a player (card or
  // background, id, looping, the location and options) and the audio tempo and
  // notes are read and not kept: no player can be made, and no notes are played.
  QBParseResult parseClauses(QBScriptPoint& sp);

  std::unique_ptr<QBExpression> clip_;  // null: the statement acts on what plays
  std::unique_ptr<QBChunk> stack_;      // null: the default stack
  bool audioclip_ = false;
  bool videoclip_ = false;
  bool player_ = false;
  bool pause_ = false;
  bool step_forward_ = false;
  bool step_back_ = false;
  bool stop_ = false;
};
