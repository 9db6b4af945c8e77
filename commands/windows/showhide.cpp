/*
 * Parses and runs the statements that make things visible or hide them, with one class serving
 * both by its show_ flag. parse settles on a target code and fills just the operands that target
 * needs; exec switches on the code and either acts at once, calls a helper, or goes on to the
 * general case of an object reference. There the order is location, then visibility, with an
 * effect played last. Several targets work on the default stack and quietly do nothing when there
 * is none.
 */
#include "commands/windows/showhide.h"

#include <cmath>

#include "commands/editing/targets.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/script/handlercall.h"
#include "core/script/keywords.h"
#include "core/script/propertyids.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/base/object_properties.h"
#include "objects/base/objref.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/effectrequest.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stacklist.h"

namespace {

// The words of the show table, and the targets the statement keeps.
enum : uint16_t {
  // These numbers have to agree with the codes in the show table, because parse compares them with
  // row->code and stores some of those codes in target_ as they are.
  kAll = 1,
  kObject = 2,
  kBackground = 3,
  kCards = 5,
  kGroups = 6,
  kMarked = 7,
  kMenubar = 8,
  kMessageBox = 9,
  kWindowOf = 10,
  kPicture = 11,
  kTitlebar = 12,
  kWindow = 13,
};

constexpr uint16_t kAt = 3;       // the preposition
constexpr uint16_t kWith = 7;     // "with" of the repeat table
constexpr uint16_t kVisual = 116; // the command word
constexpr uint16_t kThis = 9;     // the ordinal
constexpr uint16_t kModeless = 3;

// The next word's row in the show table, or null (the word is put back).
const QBKeyword* table_word(QBScriptPoint& sp) {
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) return nullptr;
  const QBKeyword* row = nullptr;
  // Other tokens, and identifiers without a row, fall through to the backup, so a caller can try
  // for a word and still parse it in another way.
  if (cls == QB_TOKEN_IDENTIFIER && sp.lookup(QB_TABLE_SHOW, row) == QBScanResult::kOk) return row;
  sp.backup();
  return nullptr;
}

// Null when no default stack is set as well as when the object is not a stack; the callers test
// for it.
QBStack* default_stack() { return dynamic_cast<QBStack*>(QBdefaultstack); }

// The picture of a card is its lowest image of its own, a background's the lowest
// image in it (a card or background picture imported with a stack is one). Null
// when there is none.
QBObject* picture_of(QBObject* holder) {
  if (holder == nullptr) return nullptr;
  if (holder->getType() == QB_TYPE_CARD) {
    auto* card = static_cast<QBCard*>(holder);
    QBObjref* first = card->getChildren();
    // The children form a ring, so the walk ends on coming back to the first; the null test covers
    // a card without children. A card holds references, and one that does not resolve is passed
    // over.
    for (QBObjref* ref = first; ref != nullptr;) {
      QBObject* control = ref->resolve();
      if (control != nullptr && control->getType() == QB_TYPE_IMAGE) return control;
      ref = qb_next(ref);
      if (ref == first) break;
    }
    return nullptr;
  }
  if (holder->getType() == QB_TYPE_GROUP) {
    QBControl* first = static_cast<QBGroup*>(holder)->getChildren();
    for (QBControl* child = first; child != nullptr;) {
      if (child->getType() == QB_TYPE_IMAGE) return child;
      child = qb_next(child);
      if (child == first) break;
    }
  }
  return nullptr;
}

}  // namespace

QBParseResult QBShowHide::parseEffect(QBScriptPoint& sp) {
  // The effect is optional: without "with" this succeeds and effect_ stays null, which exec takes
  // as a plain change of visibility.
  if (sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith) != QBScanResult::kOk) return QBParseResult::kOk;
  // The result is ignored because the word may be left out before the effect's own words.
  sp.skip(QB_TABLE_COMMAND, QB_KT_COMMAND, kVisual);
  effect_.reset(new QBVisualEffect);
  if (effect_ == nullptr || effect_->parse(sp) == QBParseResult::kFailed) {
    QBparseerrors.addParse(show_ ? QB_PE_SHOW_EFFECT : QB_PE_HIDE_EFFECT, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBParseResult QBShowHide::parse(QBScriptPoint& sp) {
  initPoint(sp);
  const QBParseError nothing = show_ ? QB_PE_SHOW_NOTHING : QB_PE_HIDE_NOTHING;
  // Kept so that a word found in the show table can be given back when it turns out to begin an
  // object reference.
  QBScriptPoint start(sp);
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(nothing, sp);
    return QBParseResult::kFailed;
  }
  sp.backup();
  if (const QBKeyword* row = table_word(sp)) {
    switch (row->code) {
      case kAll:
      // These two words need the word for cards after them and are accepted for show alone; hide
      // fails here with its own error.
      case kMarked: {
        const QBKeyword* cards = table_word(sp);
        if (!show_ || cards == nullptr || cards->code != kCards) {
          QBparseerrors.addParse(nothing, sp);
          return QBParseResult::kFailed;
        }
        target_ = row->code;
        return QBParseResult::kOk;
      }
      case kBackground:
      // One more word decides: a picture or a window settles the target. With anything else the
      // scan goes back to the start, and the break leads to the reference parse below, which must
      // see the first word again.
      case kCards: {
        const QBKeyword* next = table_word(sp);
        if (next != nullptr && next->code == kPicture) {
          target_ = kPicture;
          card_ = row->code == kCards;
          return QBParseResult::kOk;
        }
        if (next != nullptr && next->code == kWindow) {
          target_ = kWindowOf;
          return QBParseResult::kOk;
        }
        sp.restore(start);
        break;
      }
      case kWindow:
        sp.restore(start);
        break;
      case kGroups:
        target_ = kGroups;
        return QBParseResult::kOk;
      // A picture named first takes its holder from a reference, so object_ is set and
      // changePicture does not look at card_.
      case kPicture:
        sp.skip(QB_TABLE_MAIN, QB_KT_OF);
        object_.reset(new QBChunk(false));
        if (object_ == nullptr || object_->parse(sp, false) == QBParseResult::kFailed) {
          QBparseerrors.addParse(nothing, sp);
          return QBParseResult::kFailed;
        }
        target_ = kPicture;
        return QBParseResult::kOk;
      default:
        // The menu bar, the message box, the title bar, the tools, a page break.
        target_ = row->code;
        // Takes the remaining words of a target written in several words; the first word's code
        // has already decided it.
        while (table_word(sp) != nullptr) {
        }
        if (show_ && sp.skip(QB_TABLE_MAIN, QB_KT_PREPOSITION, kAt) == QBScanResult::kOk &&
            sp.parseExpression(false, true, at_) == QBScanResult::kError) {
          QBparseerrors.addParse(QB_PE_SHOW_LOCATION, sp);
          return QBParseResult::kFailed;
        }
        return QBParseResult::kOk;
    }
  }
  // "show 3 cards": a count before the word cards.
  if (show_) {
    // The count is only a trial, since an object reference may also begin here. If the word for
    // cards does not follow, the scan returns to this point and the words are parsed as a
    // reference.
    QBScriptPoint before(sp);
    bool counted = false;
    {
      // Keeps a failed trial from leaving errors behind. The block ends before parseEffect is
      // called, so errors in the effect are still reported.
      QBErrorSuppressor quiet;
      std::unique_ptr<QBExpression> count;
      if (sp.parseExpression(false, true, count) != QBScanResult::kError) {
        const QBKeyword* cards = table_word(sp);
        if (cards != nullptr && cards->code == kCards) {
          count_ = std::move(count);
          counted = true;
        }
      }
    }
    if (counted) {
      target_ = kCards;
      return parseEffect(sp);
    }
    sp.restore(before);
  }
  object_.reset(new QBChunk(false));
  if (object_ == nullptr || object_->parse(sp, false) == QBParseResult::kFailed) {
    QBparseerrors.addParse(nothing, sp);
    return QBParseResult::kFailed;
  }
  target_ = kObject;
  // The location has to come before the effect. For hide the word is not looked for, so at_ stays
  // null.
  if (show_ && sp.skip(QB_TABLE_MAIN, QB_KT_PREPOSITION, kAt) == QBScanResult::kOk &&
      sp.parseExpression(false, true, at_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_SHOW_LOCATION, sp);
    return QBParseResult::kFailed;
  }
  return parseEffect(sp);
}

// With a count the stack is told to show that many cards. Without one, the cards are counted first
// and that number is shown, with the marked setting deciding which cards are meant.
QBExecStatus QBShowHide::showCards(QBExecPoint& ep, bool marked) {
  QBStack* stack = default_stack();
  if (stack == nullptr) return QBExecStatus::kNormal;
  uint32_t n = 0;
  if (count_ != nullptr) {
    double value = 0;
    const bool number = count_->eval(ep) != QBEvalStatus::kError &&
                        (ep.kind == QB_VALUE_NUMBER || ep.kind == QB_VALUE_BOTH ||
                         (ep.kind == QB_VALUE_STRING && util_strtonum(ep.getString(), value, ep.convertOctals)));
    if (!number) {
      QBexecerrors.addExec(QB_EE_SHOW_COUNT, line_, column_);
      return QBExecStatus::kError;
    }
    // For a text, util_strtonum has already filled value; the other two kinds carry the number in
    // ep.
    if (ep.kind != QB_VALUE_STRING) value = ep.number;
    // Rounds halves up: 3.4 gives 3 and 3.5 gives 4. Results of 0 or less become 0, and large ones
    // stop at UINT32_MAX, because converting a double outside the range of uint32_t is undefined.
    value = std::floor(value + 0.5);
    n = value <= 0 ? 0 : value >= UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
    stack->showCards(n);
    return QBExecStatus::kNormal;
  }
  // Set before the count as well as the display, so that both work on the same cards, and turned
  // off after them.
  stack->setMarkedOnly(marked);
  uint16_t count = 0;
  stack->count(QB_TYPE_CARD, 0, nullptr, count);
  stack->showCards(count);
  stack->setMarkedOnly(false);
  return QBExecStatus::kNormal;
}

QBExecStatus QBShowHide::changePicture(QBExecPoint& ep) {
  QBObject* holder = nullptr;
  // A reference that names nothing is an error, but a missing default stack is not: holder then
  // stays null and picture_of returns null for it.
  if (object_ != nullptr) {
    holder = editing_resolve(*object_, ep);
    if (holder == nullptr) {
      QBexecerrors.addExec(show_ ? QB_EE_SHOW_OBJECT : QB_EE_HIDE_OBJECT, line_, column_);
      return QBExecStatus::kError;
    }
  } else if (QBStack* stack = default_stack()) {
    holder = card_ ? static_cast<QBObject*>(stack->getCurrentCard())
                   : stack->backgroundByOrdinal(kThis, QBString(), QB_TYPE_GROUP);
  }
  // A holder without an image leaves everything as it is and still counts as success.
  if (QBObject* picture = picture_of(holder)) picture->setPropertyText(QB_P_VISIBLE, show_ ? "true"_qb : "false"_qb);
  return QBExecStatus::kNormal;
}

void QBShowHide::messageBox(QBExecPoint& ep) {
  auto* me = dynamic_cast<QBObject*>(ep.object);
  // The search starts from the stack of the running script's object, or from the default stack if
  // there is no such object or its stack cannot be had.
  auto* own = dynamic_cast<QBStack*>(me != nullptr ? me->getStack() : QBdefaultstack);
  QBStack* from = own != nullptr ? own : default_stack();
  QBStack* box = from != nullptr ? from->findStackByName("Message Box"_qb) : nullptr;
  if (box == nullptr) return;
  if (!show_) {
    box->close();
    return;
  }
  // Opening a window may change the default stack, so the old one is put back and later statements
  // of the script keep their target.
  QBObject* default_before = QBdefaultstack;
  box->openWindow(own != nullptr ? own->getRect() : box->getRect(), kModeless);
  QBdefaultstack = default_before;
}

QBExecStatus QBShowHide::exec(QBExecPoint& ep) {
  switch (target_) {
    case kAll:
    case kMarked:
    case kCards:
      return showCards(ep, target_ == kMarked);
    case kPicture:
      return changePicture(ep);
    case kMenubar:
      if (QBscreen != nullptr) show_ ? QBscreen->showMenuBar() : QBscreen->hideMenuBar();
      return QBExecStatus::kNormal;
    case kMessageBox:
      messageBox(ep);
      return QBExecStatus::kNormal;
    case kGroups:
      // Grouped text shows its underline while groups are shown.
      QBdefaultlinkcolors.underline = show_ ? 1 : 0;
      // The underline setting is global, so the stacks are redrawn together, not just the default
      // one.
      QBstacks.redrawAll(true);
      return QBExecStatus::kNormal;
    case kTitlebar:
      // Without a title bar a window has no other decorations either.
      if (QBStack* stack = default_stack()) stack->setPropertyText(QB_P_DECORATIONS, show_ ? "default"_qb : ""_qb);
      return QBExecStatus::kNormal;
    case kWindowOf:
      if (QBStack* stack = default_stack()) stack->setPropertyText(QB_P_VISIBLE, show_ ? "true"_qb : "false"_qb);
      return QBExecStatus::kNormal;
    case kObject:
      break;
    default:
      return QBExecStatus::kNormal;
  }
  QBObject* object = editing_resolve(*object_, ep);
  if (object == nullptr) {
    QBexecerrors.addExec(show_ ? QB_EE_SHOW_OBJECT : QB_EE_HIDE_OBJECT, line_, column_);
    return QBExecStatus::kError;
  }
  // The move comes before the change of visibility, so a shown object appears at its new place,
  // and a refused location returns with the visibility untouched.
  if (at_ != nullptr) {
    // The property is set from text, so a value that is just a number is turned into text first.
    if (at_->eval(ep) == QBEvalStatus::kError || (ep.kind == QB_VALUE_NUMBER && !ep.numberToString())) {
      QBexecerrors.addExec(QB_EE_SHOW_AT, line_, column_);
      return QBExecStatus::kError;
    }
    bool moved = false;
    {
      // The refusal is reported as the statement's own, with the text.
      QBErrorSuppressor quiet;
      moved = object->setPropertyText(QB_P_LOC, ep.getString()) == QBEvalStatus::kOk;
    }
    if (!moved) {
      QBexecerrors.add(QB_EE_SHOW_LOCATION, line_, column_, ep.getString());
      return QBExecStatus::kError;
    }
  }
  if (effect_ == nullptr) {
    object->setPropertyText(QB_P_VISIBLE, show_ ? "true"_qb : "false"_qb);
    return QBExecStatus::kNormal;
  }
  return showWithEffect(ep, *object);
}

QBExecStatus QBShowHide::showWithEffect(QBExecPoint& ep, QBObject& object) {
  // Run before anything changes: if the effect fails, the object keeps its visibility.
  if (effect_->exec(ep) != QBExecStatus::kNormal) {
    QBexecerrors.addExec(show_ ? QB_EE_SHOW_EFFECT : QB_EE_HIDE_EFFECT, line_, column_);
    return QBExecStatus::kError;
  }
  auto* stack = dynamic_cast<QBStack*>(object.getStack());
  // The change is made with the screen locked, so that the window keeps the old
  // picture for the effects to start from.
  {
    // Adds one lock for this block and restores the old count at its end. At 65535 the count stays
    // as it is, since one more would wrap to 0 and read as unlocked.
    QBSavedGlobal<uint16_t> locked(QBlockscreen, QBlockscreen == UINT16_MAX ? QBlockscreen : QBlockscreen + 1);
    object.setPropertyText(QB_P_VISIBLE, show_ ? "true"_qb : "false"_qb);
  }
  // The block's own lock is gone by now, so a count other than 0 means the screen was locked
  // before the statement. The visibility has changed, but no effect is played.
  if (stack == nullptr || QBlockscreen != 0) return QBExecStatus::kNormal;
  // Types above the card are controls and use their own rectangle; a card or stack uses the whole
  // card area.
  const QBRectangle area = object.getType() > QB_TYPE_CARD ? object.getRect() : stack->cardRect();
  // True means the effect was cut short. The visibility stays changed even though the statement
  // then ends with an error.
  if (effect_show_area(*stack, area)) {
    QBexecerrors.addExec(QB_EE_INTERRUPTED, line_, column_);
    return QBExecStatus::kError;
  }
  return QBExecStatus::kNormal;
}
