// "import": a picture of the screen ("import snapshot") or an image file (with a PBM
// mask file) becomes a new image on the current card of the default stack, or on the
// card or group named; an EPS file a new EPS object on that card; an audio or video
// clip file becomes a clip of the default stack; a HyperCard stack becomes an engine
// stack that is opened.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/qbstring.h"
#include "core/script/statement.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBScriptPoint;

class QBImport : public QBStatement {
 public:
  // "import" "snapshot" ["from" ["rect" RECT] ["of"] ["window" WINDOW] ["of"]
  // ["display" DISPLAY]], or "import" FORMAT "from" ("file" | "folder" ...) NAME
  // ["with" FORMAT MASK] [("in" | "into" | "to") DESTINATION]. 1, or 0 after parse
  // error 196, 192, 194, 193, 190, 195, 191 or 65.
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal (a snapshot that cannot be taken sets the result "can't take
  // snapshot"), or QBExecStatus::kError after execution error 261 (file access is disabled
  // or a file cannot be read), 263 (the stack cannot be modified), 260 (a name,
  // the rectangle or the window), 131 (the destination is no card or group) or 262
  // (the file is no image the engine reads).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  QBExecStatus snapshot(QBExecPoint& ep);
  QBExecStatus importFile(QBExecPoint& ep);
  // An audio or video clip read from the file joins the default stack; error 262
  // when its class is not built or the file is no clip of it.
  QBExecStatus importClip(const char* path, const QBString& shown_name);
  // The HyperCard stack in the file, read by the foreign stack reader, is opened
  // (once: the import may have opened it beside its status window); error 262 when
  // the file holds none.
  QBExecStatus importStack(const char* path, const QBString& shown_name);
  // An EPS object read from the file is placed on the current card; error 262 when
  // the class is not built or the file cannot be read.
  QBExecStatus importEps(const char* path, const QBString& shown_name);

  std::unique_ptr<QBExpression> source_;   // the file name, or the snapshot's rectangle
  std::unique_ptr<QBExpression> second_;   // the mask file, or the snapshot's window
  std::unique_ptr<QBExpression> display_;  // the snapshot's display
  std::unique_ptr<QBChunk> destination_;
  uint16_t format_ = 0;
};
