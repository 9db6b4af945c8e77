/*
 * Parses and runs a statement with three forms, told apart by its first words: a script, "all", or
 * a group. Parsing sets the script or "all" flag and a choice of layer, or else fills two chunks
 * for the group and its card. Execution relies on those fields, so it needs a parse that
 * succeeded. The two script forms work on the global ring of front or back scripts, and the group
 * form on the group and card themselves. Chunks are resolved to objects at each run, not while
 * parsing.
 */
#include "commands/events/remove.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/keywords.h"
#include "core/script/propertyids.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"

namespace {

constexpr uint16_t kAll = 1;  // "all" of the mark table
// A code of the script layer table; a row there with another code selects the back scripts.
constexpr uint16_t kFront = 1;

// The object a chunk names, or null.
QBObject* resolve(QBChunk& chunk, QBExecPoint& ep) {
  QBObject* object = nullptr;
  // The part number is asked for by the call but dropped, since the statement acts on whole
  // objects.
  uint32_t part = 0;
  QBTextTermsGuard guard(chunk);
  if (!chunk.resolveObject(ep, object, part, true)) return nullptr;
  return object;
}

}  // namespace

QBParseResult QBRemove::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (sp.skip(QB_TABLE_MAIN, QB_KT_THE) == QBScanResult::kError) return QBParseResult::kFailed;
  const QBScanResult script = sp.skip(QB_TABLE_MAIN, QB_KT_PROPERTY, QB_P_SCRIPT);
  if (script == QBScanResult::kError) return QBParseResult::kFailed;
  if (script == QBScanResult::kOk) {
    script_ = true;
    if (sp.skip(QB_TABLE_MAIN, QB_KT_OF) == QBScanResult::kError) return QBParseResult::kFailed;
    object_.reset(new QBChunk(false));
    if (object_ == nullptr || object_->parse(sp, false) == QBParseResult::kFailed) {
      QBparseerrors.addParse(QB_PE_REMOVE_OBJECT, sp);
      return QBParseResult::kFailed;
    }
  } else {
    const QBScanResult all = sp.skip(QB_TABLE_MARK, QB_KT_PLAIN, kAll);
    if (all == QBScanResult::kError) return QBParseResult::kFailed;
    all_ = all == QBScanResult::kOk;
    // "remove all scripts from front": the word after "all" is only read.
    if (all_ && sp.skip(QB_TABLE_MAIN, QB_KT_FROM) != QBScanResult::kOk) {
      QBTokenClass cls;
      if (sp.next(cls) != QBScanResult::kOk) {
        QBparseerrors.addParse(QB_PE_REMOVE_NO_FROM, sp);
        return QBParseResult::kFailed;
      }
    } else if (all_) {
      // "from" is put back because the shared check further down reads it again. In "remove all
      // from front" it is therefore read twice, while in "remove all scripts from front" the word
      // "scripts" is consumed above and "from" is still waiting.
      sp.backup();
    }
  }
  if (!script_ && !all_) {
    object_.reset(new QBChunk(false));
    if (object_ == nullptr || object_->parse(sp, false) == QBParseResult::kFailed) {
      QBparseerrors.addParse(QB_PE_REMOVE_OBJECT, sp);
      return QBParseResult::kFailed;
    }
    // Takes zero or more "from" words, so the group form also parses without one, unlike the
    // script forms.
    while (sp.skip(QB_TABLE_MAIN, QB_KT_FROM) == QBScanResult::kOk) {
    }
    card_.reset(new QBChunk(false));
    if (card_ == nullptr || card_->parse(sp, false) == QBParseResult::kFailed) {
      QBparseerrors.addParse(QB_PE_REMOVE_OBJECT, sp);
      return QBParseResult::kFailed;
    }
    return QBParseResult::kOk;
  }
  if (sp.skip(QB_TABLE_MAIN, QB_KT_FROM) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_REMOVE_NO_FROM, sp);
    return QBParseResult::kFailed;
  }
  QBTokenClass cls;
  const QBKeyword* row = nullptr;
  if (sp.next(cls) != QBScanResult::kOk || sp.lookup(QB_TABLE_SCRIPT_LAYER, row) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_REMOVE_NO_FRONT, sp);
    return QBParseResult::kFailed;
  }
  front_ = row->code == kFront;
  return QBParseResult::kOk;
}

QBExecStatus QBRemove::exec(QBExecPoint& ep) {
  if (!script_ && !all_) return removeGroup(ep);
  // A reference to the global head pointer, not a copy of it, so the code below works on the
  // chosen ring itself.
  QBInsertedScript*& ring = front_ ? QBfrontscripts : QBbackscripts;
  if (all_) {
    // The main loop deletes marked entries; a walk under way skips them meanwhile.
    QBInsertedScript* entry = ring;
    // The entries form a circle, so the walk ends when it is back at the head. A null head means
    // there are no scripts, and the statement still succeeds.
    if (entry != nullptr) {
      do {
        entry->removed = true;
        entry = qb_next(entry);
      } while (entry != ring);
    }
    return QBExecStatus::kNormal;
  }
  QBObject* object = resolve(*object_, ep);
  if (object == nullptr) {
    QBexecerrors.addExec(QB_EE_REMOVE_OBJECT, line_, column_);
    return QBExecStatus::kError;
  }
  object->removeFromScripts(ring);
  return QBExecStatus::kNormal;
}

QBExecStatus QBRemove::removeGroup(QBExecPoint& ep) {
  QBObject* group = resolve(*object_, ep);
  if (group == nullptr) {
    QBexecerrors.addExec(QB_EE_REMOVE_OBJECT, line_, column_);
    return QBExecStatus::kError;
  }
  // The type is checked before the card is resolved, so when both references are bad the group's
  // error is the one reported.
  if (group->getType() != QB_TYPE_GROUP) {
    QBexecerrors.addExec(QB_EE_REMOVE_NOT_A_GROUP, line_, column_);
    return QBExecStatus::kError;
  }
  QBObject* card = resolve(*card_, ep);
  if (card == nullptr) {
    QBexecerrors.addExec(QB_EE_REMOVE_OBJECT, line_, column_);
    return QBExecStatus::kError;
  }
  if (card->getType() != QB_TYPE_CARD) {
    QBexecerrors.addExec(QB_EE_REMOVE_NOT_ON_CARD, line_, column_);
    return QBExecStatus::kError;
  }
  group->setFlag(false, QB_GROUP_CARD_GROUP);
  // The cast relies on the card type check above.
  static_cast<QBCard*>(card)->removeControl(group);
  return QBExecStatus::kNormal;
}
