/*
 * Makes new objects, folders and file aliases for scripts. Parsing settles on one of three forms
 * (folder, alias or object) and execution branches on the same flags. Objects are copied from
 * global templates while a scope guard lends the template another owner or visibility, so that the
 * copy starts out with them. A new stack is listed and opened and may then take in a group or get
 * a main stack, while cards and controls need a default stack that can be modified. Naming comes
 * last, and the long id is stored only once it has succeeded.
 */
#include "commands/editing/create.h"

#include "commands/editing/targets.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/script/handlercall.h"
#include "core/script/keywords.h"
#include "core/script/propertyids.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/control/control.h"
#include "objects/control/globals.h"
#include "objects/control/group.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stacklist.h"
#include "objects/stack/templates.h"
#include "platform/files.h"
#include "platform/globals.h"

namespace {

// Object words of create (their chunk codes).
constexpr uint16_t kAlias = 31;
constexpr uint16_t kBackground = 42;
constexpr uint16_t kMenu = 48;
constexpr uint16_t kWith = 7;  // of the repeat table

constexpr char kCantCreateFolder[] = "can't create that directory";
constexpr char kCantCreateAlias[] = "can't create that alias";

// Decides which chunk words parse() lets through. A word accepted here may still have no template,
// which createControl() finds out and reports when the command runs.
bool creatable(uint16_t type) {
  switch (type) {
    case QB_TYPE_STACK:
    case kBackground:
    case QB_TYPE_CARD:
    case QB_TYPE_GROUP:
    case QB_TYPE_BUTTON:
    case kMenu:
    case QB_TYPE_SCROLLBAR:
    case QB_TYPE_PLAYER:
    case QB_TYPE_IMAGE:
    case QB_TYPE_GRAPHIC:
    case QB_TYPE_EPS:
    case QB_TYPE_FIELD:
      return true;
    default:
      return false;
  }
}

// Puts the object's owner and visibility back on every way out.
class TemplateScope {
 public:
  // The old owner and flag are read in the initializer list, before the body overwrites them. The
  // flag is the AND of both wishes: "invisible" hides the copy of a visible template, but a
  // template that is hidden itself gives a hidden copy even when visible is true.
  TemplateScope(QBObject& object, QBObject* owner, bool visible)
      : object_(object), owner_(object.getOwner()), visible_((object.getFlags() & QB_FLAG_VISIBLE) != 0) {
    object_.setOwner(owner);
    object_.setFlag(visible && visible_, QB_FLAG_VISIBLE);
  }
  ~TemplateScope() {
    object_.setOwner(owner_);
    object_.setFlag(visible_, QB_FLAG_VISIBLE);
  }
  // A copied scope would restore the template a second time, at the end of its own life.
  TemplateScope(const TemplateScope&) = delete;
  TemplateScope& operator=(const TemplateScope&) = delete;

 private:
  // Held by reference, so the template must outlive the scope: the destructor writes to it.
  QBObject& object_;
  QBObject* owner_;
  bool visible_;
};

}  // namespace

QBParseResult QBCreate::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (sp.skip(QB_TABLE_MAIN, QB_KT_PROPERTY, QB_P_INVISIBLE) == QBScanResult::kOk) visible_ = false;
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_CREATE_NOTHING, sp);
    return QBParseResult::kFailed;
  }
  const QBKeyword* row = nullptr;
  if (sp.lookup(QB_TABLE_MAIN, row) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_CREATE_NOT_A_TYPE, sp);
    return QBParseResult::kFailed;
  }
  // For an alias or a folder type_ stays 0, so exec() has to test those two flags before it looks
  // at type_.
  if (row->type == QB_KT_CHUNK && row->code == kAlias) {
    alias_ = true;
  } else if (row->type == QB_KT_CHUNK && creatable(static_cast<uint16_t>(row->code))) {
    type_ = static_cast<uint16_t>(row->code);
  } else if (row->type == QB_KT_PROPERTY && row->code == QB_P_DEFAULT_FOLDER) {
    folder_ = true;
  } else {
    QBparseerrors.addParse(QB_PE_CREATE_BAD_TYPE, sp);
    return QBParseResult::kFailed;
  }
  itVariable(sp, it_);
  {
    // The name is optional for objects, so it is tried with errors suppressed and the script point
    // is put back if that fails. In "create button in group 1" the attempt fails at "in", which
    // must still be unread when the container is looked for below.
    QBScriptPoint saved(sp);
    bool named;
    {
      QBErrorSuppressor quiet;
      named = sp.parseExpression(false, true, name_) != QBScanResult::kError;
    }
    if (!named) {
      // Drops whatever the failed attempt left behind, because exec() takes a non-null name_ as a
      // name to set.
      name_.reset();
      sp.restore(saved);
      if (folder_ || alias_) {
        QBparseerrors.addParse(QB_PE_CREATE_NAME, sp);
        return QBParseResult::kFailed;
      }
    }
  }
  if (folder_) return QBParseResult::kOk;
  if (alias_) {
    if (sp.skip(QB_TABLE_MAIN, QB_KT_TO) != QBScanResult::kOk) {
      QBparseerrors.addParse(QB_PE_CREATE_ALIAS_TO, sp);
      return QBParseResult::kFailed;
    }
    // An optional "file" before the target.
    if (sp.next(cls) == QBScanResult::kOk) {
      const QBString word = sp.getToken();
      // Any other word belongs to the target expression and is given back. The length test keeps a
      // longer word such as "files" from matching on its first four letters.
      if (!(word.length == 4 && util_compare_nocase(word.sptr, "file", 4) == 0)) sp.backup();
    }
    if (sp.parseExpression(false, true, alias_target_) == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_CREATE_ALIAS_TARGET, sp);
      return QBParseResult::kFailed;
    }
    return QBParseResult::kOk;
  }
  // "in" is tried first and rules out "with", which is read for stacks only. Both fill container_,
  // so createStack() treats "in" and "with" alike.
  const bool in = sp.skip(QB_TABLE_MAIN, QB_KT_IN) == QBScanResult::kOk;
  const bool with = !in && type_ == QB_TYPE_STACK && sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith) == QBScanResult::kOk;
  if (in || with) {
    container_.reset(new QBChunk(false));
    if (container_ == nullptr || container_->parse(sp, false) == QBParseResult::kFailed) {
      QBparseerrors.addParse(QB_PE_CREATE_CONTAINER, sp);
      return QBParseResult::kFailed;
    }
  }
  return QBParseResult::kOk;
}

QBExecStatus QBCreate::exec(QBExecPoint& ep) {
  if (folder_) return createFolder(ep);
  if (alias_) return createAlias(ep);
  QBObject* made = nullptr;
  const QBExecStatus status = type_ == QB_TYPE_STACK ? createStack(ep, made) : createControl(ep, made);
  // The helpers have already reported their own errors, so the status is passed on as it is.
  if (status != QBExecStatus::kNormal || made == nullptr) return status;
  if (name_ != nullptr) {
    // eval() leaves the name in ep, and setProperty() takes its value from there, so the two calls
    // must stay in this order with nothing that changes ep between them.
    if (name_->eval(ep) == QBEvalStatus::kError ||
        made->setProperty(0, QB_P_NAME, ep, QBString(), QBString(), false) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_CREATE_FOLDER, line_, column_);
      return QBExecStatus::kError;
    }
  }
  editing_store_long_id(made, it_.get(), ep);
  return QBExecStatus::kNormal;
}

QBExecStatus QBCreate::createFolder(QBExecPoint& ep) {
  if (QBnofiles) {
    QBexecerrors.addExec(QB_EE_DELETE_NO_FILES, line_, column_);
    return QBExecStatus::kError;
  }
  // parse() refuses a folder without a name, so name_ needs no null test here.
  if (name_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_CREATE_FOLDER, line_, column_);
    return QBExecStatus::kError;
  }
  QBOwnedText path(editing_path(ep));
  // A null path counts like a refusal by the system: the test stops before os_create_folder(), the
  // result gets the message and the script goes on.
  editing_set_result(path != nullptr && os_create_folder(path.get()) ? nullptr : kCantCreateFolder);
  return QBExecStatus::kNormal;
}

QBExecStatus QBCreate::createAlias(QBExecPoint& ep) {
  if (QBnofiles) {
    QBexecerrors.addExec(QB_EE_DELETE_NO_FILES, line_, column_);
    return QBExecStatus::kError;
  }
  if (name_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_CREATE_ALIAS, line_, column_);
    return QBExecStatus::kError;
  }
  // The path is taken out of ep before the target is evaluated, because that evaluation puts its
  // own value into the same ep.
  QBOwnedText name(editing_path(ep));
  if (alias_target_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_CREATE_FOLDER, line_, column_);
    return QBExecStatus::kError;
  }
  QBOwnedText target(editing_path(ep));
  const bool made = name != nullptr && target != nullptr && os_create_alias(target.get(), name.get());
  editing_set_result(made ? nullptr : kCantCreateAlias);
  return QBExecStatus::kNormal;
}

QBExecStatus QBCreate::createStack(QBExecPoint& ep, QBObject*& made) {
  QBObject* with = nullptr;
  if (container_ != nullptr) {
    // Resolved before anything is made, so a wrong container leaves nothing to undo.
    with = editing_resolve(*container_, ep);
    if (with == nullptr || (with->getType() != QB_TYPE_GROUP && with->getType() != QB_TYPE_STACK)) {
      QBexecerrors.addExec(QB_EE_CREATE_NOT_A_GROUP, line_, column_);
      return QBExecStatus::kError;
    }
  }
  if (QBtemplatestack == nullptr) {
    QBexecerrors.addExec(QB_EE_CHUNK_NO_START, line_, column_);
    return QBExecStatus::kError;
  }
  std::unique_ptr<QBStack> stack;
  {
    // The template keeps its own owner here; the scope serves only to pass on "invisible".
    TemplateScope scope(*QBtemplatestack, QBtemplatestack->getOwner(), visible_);
    bool ok = true;
    stack.reset(new QBStack(*QBtemplatestack, ok));
    if (stack != nullptr && !ok) {
      // ok is false when the copy did not succeed. The unfinished stack is destroyed with messages
      // locked, so that its end is not announced to scripts.
      QBSavedGlobal<bool> locked(QBlockmessages, true);
      stack.reset();
    }
  }
  // The stack needs a card before it is opened, and the group branch below relies on a current
  // card. Up to here the unique_ptr still owns the stack and frees it on failure.
  if (stack == nullptr || !stack->ensureCard()) {
    QBexecerrors.addExec(QB_EE_CREATE_NOT_A_GROUP, line_, column_);
    return QBExecStatus::kError;
  }
  QBStack* home = QBStack::getHomeStack();
  stack->setOwner(home != nullptr ? static_cast<QBObject*>(home) : QBdispatcher);
  // From here on the unique_ptr no longer frees the stack. A later failure has to take it down
  // with del() and stack_destroy_deleted().
  QBStack* fresh = stack.release();
  QBStack::addMainStack(fresh);
  // The new stack is the default stack while it opens and is filled; the previous one comes back
  // when this function returns.
  QBSavedGlobal<QBObject*> default_stack(QBdefaultstack, fresh);
  fresh->open();
  if (with != nullptr && with->getType() == QB_TYPE_GROUP) {
    auto* group = static_cast<QBGroup*>(with);
    QBObject* old_stack = group->getStack();
    // Keeps the new stack's position and takes the size of the group's stack: a stack at 100,100
    // with a source stack of 640 by 480 ends up at 100,100 and 640 by 480.
    QBRectangle rect = fresh->getRect();
    if (old_stack != nullptr) {
      rect.width = old_stack->getRect().width;
      rect.height = old_stack->getRect().height;
    }
    fresh->setRect(rect);
    QBObject* card = fresh->getCurrentCard();
    // The group belongs to the new card only while it is cloned, then goes back to its real owner,
    // so the original stays where it was.
    QBObject* saved_owner = group->getOwner();
    group->setOwner(card);
    QBControl* copy = group->clone(false, 0);
    group->setOwner(saved_owner);
    if (copy != nullptr) {
      copy->setOwner(card);
      copy->changeStack(old_stack);
      copy->attach(0);
    }
  } else if (with != nullptr) {
    const QBString main_name = QBString::fromCString(with->getName() != nullptr ? with->getName() : "");
    if (fresh->setPropertyText(QB_P_MAIN_STACK, main_name) == QBEvalStatus::kError) {
      // The stack is already listed and open, so it is deleted the regular way, with messages
      // locked, and its memory is released only if del() agreed.
      QBSavedGlobal<bool> locked(QBlockmessages, true);
      if (fresh->del()) stack_destroy_deleted(fresh);
      QBexecerrors.addExec(QB_EE_CREATE_NOT_A_GROUP, line_, column_);
      return QBExecStatus::kError;
    }
  }
  made = fresh;
  return QBExecStatus::kNormal;
}

QBExecStatus QBCreate::createControl(QBExecPoint& ep, QBObject*& made) {
  // The cast gives null both for a missing default stack and for an object that is no stack, so
  // one test covers both.
  auto* stack = dynamic_cast<QBStack*>(QBdefaultstack);
  if (stack == nullptr || stack->isCantModify()) {
    QBexecerrors.addExec(QB_EE_CREATE_CANT_MODIFY, line_, column_);
    return QBExecStatus::kError;
  }
  QBObject* container = nullptr;
  if (container_ != nullptr) {
    container = editing_resolve(*container_, ep);
    if (container == nullptr || container->getType() != QB_TYPE_GROUP) {
      QBexecerrors.addExec(QB_EE_CREATE_NOT_A_GROUP, line_, column_);
      return QBExecStatus::kError;
    }
  }
  if (type_ == QB_TYPE_CARD) {
    if (QBtemplatecard == nullptr) {
      QBexecerrors.addExec(QB_EE_CHUNK_NO_START, line_, column_);
      return QBExecStatus::kError;
    }
    // As for stacks, the owner stays the template's own and only the visibility can change.
    TemplateScope scope(*QBtemplatecard, QBtemplatecard->getOwner(), visible_);
    made = QBtemplatecard->duplicate(true, false);
    if (made == nullptr) {
      QBexecerrors.addExec(QB_EE_CREATE_CANT_MODIFY, line_, column_);
      return QBExecStatus::kError;
    }
    return QBExecStatus::kNormal;
  }
  // A missing template and one that is no control both become null here.
  auto* source = dynamic_cast<QBControl*>(templates_of(type_));
  if (source == nullptr) {
    // A control class this engine does not build.
    QBexecerrors.addExec(QB_EE_CHUNK_NO_START, line_, column_);
    return QBExecStatus::kError;
  }
  // A menu without a container goes to the current menu bar, or else to the default one. If there
  // is neither, it lands on the current card like other controls.
  if (container == nullptr && type_ == kMenu) container = QBmenubar != nullptr ? QBmenubar : QBdefaultmenubar;
  if (container == nullptr) container = stack->getCurrentCard();
  QBControl* copy;
  {
    // Cloning, the menu properties and attach() all happen while the template belongs to the
    // container and carries the wanted visibility.
    TemplateScope scope(*source, container, visible_);
    copy = source->clone(false, 0);
    if (copy != nullptr && type_ == kMenu) {
      // Set before attach(), so that the copy is already a pulldown menu when it joins its
      // container.
      copy->setPropertyText(QB_P_STYLE, "menu"_qb);
      copy->setPropertyText(QB_P_MENU_MODE, "pulldown"_qb);
    }
    if (copy != nullptr) copy->attach(3);
  }
  if (copy == nullptr) {
    QBexecerrors.addExec(QB_EE_CREATE_CANT_MODIFY, line_, column_);
    return QBExecStatus::kError;
  }
  made = copy;
  return QBExecStatus::kNormal;
}
