// "answer" and "ask": a request written into the dialog data (the kind, the title,
// the prompt and the buttons or the default answer, parted by NUL bytes), the dialog
// stack that the scripts supply ("Answer Dialog", "Ask Dialog", "File Selector",
// "Color Chooser") opened modally, and its reply read back into "it". A missing
// dialog stack is a Cancel. Where the display has the system's standard dialogs,
// files and folders (with systemFileSelector) and colours (with systemColorSelector)
// are chosen in those instead; the printer dialog is always the printer's.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/expression.h"
#include "core/script/statement.h"
#include "core/script/varref.h"

class QBExecPoint;
class QBScriptPoint;

// The dialog kinds (their words in the dialog table).
enum QBDialogKind : uint16_t {
  QB_DIALOG_PLAIN = 0,
  QB_DIALOG_CLEAR = 1,
  QB_DIALOG_COLOR = 2,
  QB_DIALOG_EFFECT = 3,
  QB_DIALOG_FILE = 5,
  QB_DIALOG_FOLDER = 6,
  QB_DIALOG_PASSWORD = 8,
  QB_DIALOG_PRINTER = 9,
  QB_DIALOG_RECORD = 12,
  QB_DIALOG_COUNT = 15,
};

class QBAnswer : public QBStatement {
 public:
  // Parse errors 11 (the prompt), 12 (a button, the filter or the colour) and 13
  // (the title).
  QBParseResult parse(QBScriptPoint& sp) override;
  // Execution errors 28 (the prompt), 21 (a button or the filter) and 22 (the title).
  QBExecStatus exec(QBExecPoint& ep) override;
  ~QBAnswer() override;

 private:
  // The system's colour dialog starting from that colour text (empty: the pen colour).
  QBExecStatus answerColor(QBExecPoint& ep, const char* initial, uint32_t length);

  std::unique_ptr<QBExpression> prompt_;  // the initial colour for kind color
  std::unique_ptr<QBExpression> filter_;
  std::unique_ptr<QBExpression> title_;
  QBExpression** buttons_ = nullptr;  // owned array of owned expressions
  uint16_t buttonCount_ = 0;
  uint16_t kind_ = QB_DIALOG_PLAIN;
  std::unique_ptr<QBVarRef> it_;
};

class QBAsk : public QBStatement {
 public:
  // Parse errors 19 (the prompt), 20 (the default answer or the filter) and 21 (the
  // title).
  QBParseResult parse(QBScriptPoint& sp) override;
  // Execution errors 28 (the prompt), 29 (the default answer fails or is longer than
  // 259 characters), 30 (the title) and 21 (the filter).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> prompt_;
  std::unique_ptr<QBExpression> default_;
  std::unique_ptr<QBExpression> filter_;
  std::unique_ptr<QBExpression> title_;
  uint16_t kind_ = QB_DIALOG_PLAIN;
  std::unique_ptr<QBVarRef> it_;
};
