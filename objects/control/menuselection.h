// QBMenuSelection: the chosen line of a control's menu as the selection functions
// give it (selectedText, selectedLine and selectedChunk of a button). The button
// control implements it.
#pragma once

class QBExecPoint;

class QBMenuSelection {
 public:
  virtual ~QBMenuSelection() = default;
  // The chosen line's text, "line %d of button %d" and "char %d to %d of button %d";
  // false when memory ran out.
  virtual bool getSelectedText(QBExecPoint& ep) = 0;
  virtual bool getSelectedLine(QBExecPoint& ep) = 0;
  virtual bool getSelectedChunk(QBExecPoint& ep) = 0;
};
