/*
 * Runs the start and stop statements, which share one word table and a global list of library
 * stacks. Parsing stores the word's code with either a stack name expression, for the using form,
 * or an object reference; exec branches on what was stored. The using forms find the stack by name
 * from the default stack, change the list and then tell the stack by message. The other forms act
 * through the player services, the sound services, the moves or the stack's background editing.
 */
#include "commands/events/library.h"

#include <cstring>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/base/moves.h"
#include "objects/base/object.h"
#include "objects/control/control.h"
#include "objects/control/group.h"
#include "objects/stack/globals.h"
#include "objects/stack/player_services.h"
#include "objects/stack/sound_services.h"
#include "objects/stack/stack.h"

namespace {

constexpr uint16_t kStackWord = 39;  // "stack" of the main table
constexpr QBString kLibraryStack{"libraryStack", 12};
constexpr QBString kReleaseStack{"releaseStack", 12};

// The stack that the name's value names as the default stack finds it (a substack,
// a loaded main stack, a stack file), or null.
QBStack* find_stack(QBExecPoint& ep, QBExpression& name) {
  if (name.eval(ep) == QBEvalStatus::kError) return nullptr;
  // A name may be a number, which is looked up by its text; arrays and undefined values name no
  // stack.
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return nullptr;
  if (ep.kind != QB_VALUE_STRING && ep.kind != QB_VALUE_BOTH) return nullptr;
  auto* from = dynamic_cast<QBStack*>(QBdefaultstack);
  if (from == nullptr) return nullptr;
  return from->findStackByName(ep.getString());
}

// The object the reference names at this moment, or null. The guard covers just the resolving and
// ends on return.
QBObject* resolve(QBChunk& chunk, QBExecPoint& ep) {
  QBObject* object = nullptr;
  uint32_t part = 0;
  QBTextTermsGuard guard(chunk);
  if (!chunk.resolveObject(ep, object, part, true)) return nullptr;
  return object;
}

// Takes the stack out of the library list; later entries move down.
void remove_library(const QBStack* stack) {
  for (uint16_t i = 0; i < QBlibrarystackcount; ++i) {
    if (QBlibrarystacks[i] != stack) continue;
    // With 4 entries and the match at index 1, 4 - 1 - 1 = 2 pointers move down and the count
    // becomes 3. For the last entry nothing moves. The block is not shrunk here; the next append
    // resizes it from the count.
    memmove(QBlibrarystacks + i, QBlibrarystacks + i + 1, static_cast<size_t>(QBlibrarystackcount - i - 1) * sizeof(QBStack*));
    --QBlibrarystackcount;
    return;
  }
}

// Appends the stack as the newest library; false when memory ran out or the list
// is full (its count is 16 bits).
bool append_library(QBStack* stack) {
  // One more entry at 65535 would wrap the count to 0.
  if (QBlibrarystackcount == UINT16_MAX) return false;
  // The result goes into a local first, so the list pointer and count stay as they were when null
  // comes back.
  void* grown = engine_realloc(QBlibrarystacks, (static_cast<size_t>(QBlibrarystackcount) + 1) * sizeof(QBStack*));
  if (grown == nullptr) return false;
  QBlibrarystacks = static_cast<QBStack**>(grown);
  QBlibrarystacks[QBlibrarystackcount++] = stack;
  return true;
}

// The word of start or stop; 1 with its code, else 0 after `none` or `unknown`.
QBParseResult parse_mode(QBScriptPoint& sp, uint16_t& mode, QBParseError none, QBParseError unknown) {
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(none, sp);
    return QBParseResult::kFailed;
  }
  const QBKeyword* row = nullptr;
  if (sp.lookup(QB_TABLE_START, row) != QBScanResult::kOk) {
    QBparseerrors.addParse(unknown, sp);
    return QBParseResult::kFailed;
  }
  mode = row->code;
  return QBParseResult::kOk;
}

// ["stack"] STACK: the name expression.
QBParseResult parse_stack_name(QBScriptPoint& sp, std::unique_ptr<QBExpression>& name) {
  // The word is optional: only an error of the scan fails. Start and stop both come through here,
  // so they report a bad stack with the same parse error.
  if (sp.skip(QB_TABLE_MAIN, QB_KT_CHUNK, kStackWord) == QBScanResult::kError ||
      sp.parseExpression(false, true, name) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_START_OBJECT, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

}  // namespace

QBParseResult QBStart::parse(QBScriptPoint& sp) {
  initPoint(sp);
  // The library form arrives with its mode set by the constructor, so no word is read and the
  // stack name follows directly.
  if (mode_ == 0 &&
      parse_mode(sp, mode_, QB_PE_START_NOTHING, QB_PE_START_BAD_WORD) == QBParseResult::kFailed) return QBParseResult::kFailed;
  if (mode_ == QB_START_USING) return parse_stack_name(sp, stack_);
  // "start player 1": the word begins the reference.
  if (mode_ == QB_START_PLAYER) sp.backup();
  object_.reset(new QBChunk(false));
  if (object_ == nullptr || object_->parse(sp, false) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_START_OBJECT, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBStart::exec(QBExecPoint& ep) {
  // The type of the object decides here, not the word that was written: a player plays and a group
  // opens for editing.
  if (mode_ != QB_START_USING) {
    if (resolve(*object_, ep) == nullptr) {
      QBexecerrors.addExec(QB_EE_START_OBJECT, line_, column_);
      return QBExecStatus::kError;
    }
    QBObject* object = resolve(*object_, ep);
    if (object == nullptr) {
      QBexecerrors.addExec(QB_EE_START_OBJECT, line_, column_);
      return QBExecStatus::kError;
    }
    // Without player services a player drops through to the last error of this branch.
    if (object->getType() == QB_TYPE_PLAYER && QBplayerservices != nullptr) {
      QBplayerservices->play(static_cast<QBControl*>(object));
      return QBExecStatus::kNormal;
    }
    if (object->getType() == QB_TYPE_GROUP) {
      auto* stack = dynamic_cast<QBStack*>(object->getStack());
      if (stack == nullptr || stack->isCantModify()) {
        QBexecerrors.addExec(QB_EE_START_CANT_MODIFY, line_, column_);
        return QBExecStatus::kError;
      }
      stack->startBackgroundEdit(static_cast<QBGroup*>(object));
      return QBExecStatus::kNormal;
    }
    QBexecerrors.addExec(QB_EE_START_NOT_A_PLAYER, line_, column_);
    return QBExecStatus::kError;
  }
  QBStack* stack = find_stack(ep, *stack_);
  // A stack whose script does not compile is refused before the list is touched.
  if (stack == nullptr || !stack->compileScript(true)) {
    QBexecerrors.addExec(QB_EE_START_OBJECT, line_, column_);
    return QBExecStatus::kError;
  }
  // Removing first keeps a stack from being listed twice and makes a repeated start the newest
  // entry: A, B, C becomes B, C, A after starting A again.
  remove_library(stack);
  if (!append_library(stack)) {
    QBexecerrors.addExec(QB_EE_START_OBJECT, line_, column_);
    return QBExecStatus::kError;
  }
  // Sent after the append, so the stack is already a library when its handler runs.
  stack->sendMessage(kLibraryStack, nullptr, true, false);
  return QBExecStatus::kNormal;
}

QBParseResult QBStop::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (parse_mode(sp, mode_, QB_PE_STOP_NOTHING, QB_PE_STOP_BAD_WORD) == QBParseResult::kFailed) return QBParseResult::kFailed;
  switch (mode_) {
    case QB_START_USING:
      return parse_stack_name(sp, stack_);
    case QB_START_RECORDING:
      return QBParseResult::kOk;
    case QB_START_PLAYER:
      // The word is part of the object reference, as in "stop player 1", so it is given back
      // before the reference is parsed.
      sp.backup();
      break;
    default:
      break;
  }
  // The object is tried, not required: this copy of the position lets the script go on from here
  // when what follows is no object reference.
  QBScriptPoint saved(sp);
  std::unique_ptr<QBChunk> object(new QBChunk(false));
  bool parsed;
  {
    // A failed try may be legal, so its errors must not reach the script's error list.
    QBErrorSuppressor quiet;
    parsed = object != nullptr && object->parse(sp, false) != QBParseResult::kFailed;
  }
  if (parsed) {
    object_ = std::move(object);
    return QBParseResult::kOk;
  }
  // Moving and a player need their object; the others may stand alone ("stop playing").
  if (mode_ == QB_START_MOVING || mode_ == QB_START_PLAYER) {
    QBparseerrors.addParse(QB_PE_STOP_OBJECT, sp);
    return QBParseResult::kFailed;
  }
  // Gives back what the failed try consumed; object_ stays null, which exec reads as no object
  // given.
  sp.restore(saved);
  return QBParseResult::kOk;
}

QBExecStatus QBStop::exec(QBExecPoint& ep) {
  if (mode_ == QB_START_USING) {
    QBStack* stack = find_stack(ep, *stack_);
    if (stack == nullptr) {
      QBexecerrors.addExec(QB_EE_STOP_OBJECT, line_, column_);
      return QBExecStatus::kError;
    }
    // A stack that is not in the list leaves it unchanged, yet still gets the message below.
    remove_library(stack);
    stack->sendMessage(kReleaseStack, nullptr, true, false);
    return QBExecStatus::kNormal;
  }
  QBObject* object = nullptr;
  if (object_ != nullptr) {
    object = resolve(*object_, ep);
    // A reference that finds nothing ends here, so a null object further down means that none was
    // written.
    if (object == nullptr) {
      QBexecerrors.addExec(QB_EE_STOP_OBJECT, line_, column_);
      return QBExecStatus::kError;
    }
  }
  switch (mode_) {
    case QB_START_EDITING: {
      if (object != nullptr && object->getType() != QB_TYPE_GROUP) {
        QBexecerrors.addExec(QB_EE_STOP_NOT_A_GROUP, line_, column_);
        return QBExecStatus::kError;
      }
      // Without an object, editing ends in the default stack; if there is none, nothing happens
      // and the statement still succeeds.
      auto* stack = dynamic_cast<QBStack*>(object != nullptr ? object->getStack() : QBdefaultstack);
      if (stack != nullptr) stack->leaveEditBackground();
      break;
    }
    case QB_START_MOVING:
      // The object is not null here, since parse refuses this form without one.
      QBmoves.stopMove(object, false);
      break;
    case QB_START_PLAYER:
    case QB_START_PLAYING:
      // Only "stop playing" can come here without an object, since parse demands one for a player.
      if (object == nullptr) {
        if (QBsoundservices != nullptr) QBsoundservices->stop();
      } else if (object->getType() == QB_TYPE_PLAYER && QBplayerservices != nullptr) {
        auto* player = static_cast<QBControl*>(object);
        // A clip player is closed and any other player only paused. An object of another type is
        // passed over without an error.
        if (QBplayerservices->isClipPlayer(player)) {
          QBplayerservices->close(player);
        } else {
          QBplayerservices->setPause(player, true);
        }
      }
      break;
    default:
      // drag, and recording, which needs what this engine does not have.
      break;
  }
  return QBExecStatus::kNormal;
}
