/*
 * Maps a menu item's name to a short script and runs that script on the exec point's object. exec
 * evaluates the name, find_item searches the fixed table for it, and doText runs the script of the
 * row found. A name that is not in the table is no error: exec builds a message around it and
 * leaves that in the result.
 */
#include "commands/values/domenu.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/qbstring.h"
#include "core/script/globals.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "expressions/base/operands.h"
#include "objects/base/object.h"

namespace {

// One row of the table: the name must match in full, including any trailing dots, so "find" does
// not select "find...". Letter case does not matter.
struct MenuItem {
  const char* name;
  const char* script;
};

// The menu items and what each does; a script's lines are joined by line feeds.
constexpr MenuItem kMenuItems[] = {
    {"new stack...",
     "create stack\n    set the mainStack of the topStack to \"Home\"\n    modal \"Stack Properties\""},
    {"open stack...",
     "answer file \"Choose a stack to open...\"\n    if it is not empty then\n    set the cursor to watch\n"
     "    topLevel it\n    end if"},
    {"close stack", "close this stack"},
    {"compact stack", "compact stack"},
    {"print card", "print this card"},
    {"print stack...", "print this stack"},
    {"quit hypercard", "quit"},
    {"quit", "quit"},
    {"undo", "undo"},
    {"cut", "cut"},
    {"copy", "copy"},
    {"paste", "paste"},
    {"new card", "create card"},
    {"delete card", "delete this card"},
    {"cut card", "cut this card"},
    {"copy card", "copy this card"},
    {"background", "edit background"},
    {"back", "go back"},
    {"home", "go home"},
    {"help", "help"},
    {"recent", "go recent"},
    {"first", "go to first card"},
    {"prev", "go to prev card"},
    {"next", "go to next card"},
    {"last", "go to last card"},
    {"find...", "modeless \"Find\""},
    {"message", "modeless \"Message Box\""},
    {"bring closer", "set the layer of the selobj to the layer of the selobj+1"},
    {"send farther", "set the layer of the selobj to the layer of the selobj-1"},
    {"new button", "create button"},
    {"new field", "create field"},
    {"new background", "create background"},
};

// Returns a pointer into the static table, which the caller must not free, or null when no row
// matches.
const MenuItem* find_item(const QBString& name) {
  // From the last row back, as the menus were searched.
  for (size_t i = sizeof(kMenuItems) / sizeof(kMenuItems[0]); i-- > 0;) {
    const QBString row = QBString::fromCString(kMenuItems[i].name);
    // The lengths are compared first because the text comparison covers name.length characters of
    // both sides. Without this test "quit" would match the start of "quit hypercard", and a long
    // name could read past the end of a short row.
    if (row.length == name.length && util_compare_nocase(row.sptr, name.sptr, name.length) == 0) {
      return &kMenuItems[i];
    }
  }
  return nullptr;
}

// The lengths are written by hand and must change with the texts: 8 and 17 characters, quotes and
// spaces included.
constexpr QBString kPrefix{"doMenu \"", 8};
constexpr QBString kSuffix{"\" not implemented", 17};

}  // namespace

QBParseResult QBDoMenu::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (sp.parseExpression(false, true, item_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_DOMENU_ITEM, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBDoMenu::exec(QBExecPoint& ep) {
  if (item_->eval(ep) == QBEvalStatus::kError || !operand_own_text(ep)) {
    QBexecerrors.addExec(QB_EE_DOMENU_ITEM, line_, column_);
    return QBExecStatus::kError;
  }
  const MenuItem* item = find_item(ep.getString());
  if (item != nullptr) {
    // The item's script reports its own failures; the command goes on either way.
    auto* object = dynamic_cast<QBObject*>(ep.object);
    // Without an object of this type nothing runs, and the statement still ends normally.
    if (object != nullptr) object->doText(item->script);
    return QBExecStatus::kNormal;
  }
  // The message is built in an exec point of its own, because ep must keep the item's name until
  // it is appended. For the item "Foo" the parts are 8, 3 and 17 characters, 28 in all.
  QBExecPoint message;
  message.copyFrom(ep);
  // The message is to hold text alone, so it gives up the array pointer that came with the copy.
  message.array = nullptr;
  if (!message.copyString(kPrefix.sptr, kPrefix.length) ||
      !message.appendWithSeparator(ep.getString(), QB_SEPARATOR_NONE, true) ||
      !message.appendWithSeparator(kSuffix, QB_SEPARATOR_NONE, true) ||
      (QBresult != nullptr && !QBresult->store(message, QBString(), false, false))) {
    QBexecerrors.addExec(QB_EE_DOMENU_ITEM, line_, column_);
    return QBExecStatus::kError;
  }
  return QBExecStatus::kNormal;
}
