/*
 * Turns a command id into a new statement object of the class that carries the command out. One
 * switch holds the whole mapping; it keeps no state and reads no script text, so the object has
 * only its constructor's defaults until its own parse fills it in, and exec comes after that.
 * Commands that are variants of one operation share a class, and the constructor argument chosen
 * here is what tells them apart. Nothing here keeps the pointer, so the caller owns the object.
 */
#include "core/script/nodefactory.h"

#include "commands/data/arithmetic.h"
#include "commands/editing/clipboard.h"
#include "commands/editing/clone.h"
#include "commands/editing/create.h"
#include "commands/editing/delete.h"
#include "commands/editing/enable.h"
#include "commands/editing/paintedit.h"
#include "commands/editing/revert.h"
#include "commands/editing/select.h"
#include "commands/editing/undo.h"
#include "commands/windows/lock.h"
#include "commands/windows/print.h"
#include "commands/windows/save.h"
#include "commands/windows/subwindow.h"
#include "commands/data/array.h"
#include "commands/events/beep.h"
#include "commands/events/breakpoint.h"
#include "commands/values/choose.h"
#include "commands/events/click.h"
#include "commands/files/close.h"
#include "commands/values/convert.h"
#include "commands/values/do.h"
#include "commands/values/domenu.h"
#include "commands/events/drag.h"
#include "commands/values/edit.h"
#include "commands/data/filter.h"
#include "commands/data/find.h"
#include "commands/events/focus.h"
#include "commands/values/get.h"
#include "commands/events/insert.h"
#include "commands/events/library.h"
#include "commands/events/message.h"
#include "commands/files/kill.h"
#include "commands/events/move.h"
#include "commands/navigation/navigation.h"
#include "commands/files/open.h"
#include "commands/events/play.h"
#include "commands/values/put.h"
#include "commands/values/quit.h"
#include "commands/files/read.h"
#include "commands/events/remove.h"
#include "commands/values/replace.h"
#include "commands/events/reply.h"
#include "commands/values/reset.h"
#include "commands/values/return.h"
#include "commands/files/seek.h"
#include "commands/files/socket.h"
#include "commands/values/set.h"
#include "commands/data/sort.h"
#include "commands/events/type.h"
#include "commands/events/urlmessages.h"
#include "commands/files/export.h"
#include "commands/editing/grouping.h"
#include "commands/windows/compact.h"
#include "commands/windows/dialog.h"
#include "commands/windows/showhide.h"
#include "commands/files/import.h"
#include "commands/files/launch.h"
#include "commands/files/record.h"
#include "commands/files/rename.h"
#include "commands/values/wait.h"
#include "commands/files/write.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/controlstructures.h"
#include "core/script/scriptpoint.h"
#include "core/script/declarations.h"
#include "core/script/keywords.h"
#include "core/script/statement.h"
#include "core/script/switch.h"
#include "objects/stack/stack.h"
#include "core/script/trythrow.h"

// An id with no case of its own still yields an object, a plain QBStatement, so a caller can't
// take a null result as the sign of an unknown command.
QBStatement* new_statement(uint16_t id) {
  switch (id) {
    case QB_CMD_ACCEPT:
      return new QBAccept;
    case QB_CMD_ADD:
      // Add, subtract, multiply and divide share this class. The operation is fixed at
      // construction, so the id need not be kept afterwards.
      return new QBArithmeticCommand(QBArithmeticCommand::kAdd);
    case QB_CMD_ANSWER:
      return new QBAnswer;
    case QB_CMD_ASK:
      return new QBAsk;
    case QB_CMD_BEEP:
      return new QBBeep;
    case QB_CMD_BREAK:
      return new QBBreak;
    case QB_CMD_BREAKPOINT:
      return new QBBreakpoint;
    case QB_CMD_CALL:
      // Call and send build the same class: false here stands for call, true for send. Swapping
      // the flags would still compile and would quietly exchange the two commands.
      return new QBMessage(false);
    case QB_CMD_CANCEL:
      return new QBCancel;
    case QB_CMD_CHOOSE:
      return new QBChoose;
    case QB_CMD_CLICK:
      return new QBClick;
    case QB_CMD_CLONE:
      return new QBClone;
    case QB_CMD_CLOSE:
      return new QBClose;
    case QB_CMD_COMBINE:
      // True for combine, false for split, the opposite operation in the same class.
      return new QBSplit(true);
    case QB_CMD_COMPACT:
      return new QBCompact;
    case QB_CMD_CONSTANT:
      // Constants are declared by the class that declares locals; true marks the constant form.
      return new QBLocal(true);
    case QB_CMD_CONVERT:
      return new QBConvert;
    case QB_CMD_COPY:
      return new QBCopy;
    case QB_CMD_CREATE:
      return new QBCreate;
    case QB_CMD_CUT:
      return new QBCut;
    // Both words get an identical object with no argument, so unlike the other paired commands
    // nothing set here tells define from undefine.
    case QB_CMD_DEFINE:
    case QB_CMD_UNDEFINE:
      return new QBDefine;
    case QB_CMD_DELETE:
      return new QBDelete;
    case QB_CMD_DISABLE:
      // One of four ids that lead to QBEnable. Disable, enable, hilite and unhilite each pass
      // their own enumerator, so a further state needs both an enumerator and a case.
      return new QBEnable(QBEnable::kDisable);
    case QB_CMD_DEBUGDO:
      // Only the debug form passes an argument; plain do uses the constructor without one.
      return new QBDo(true);
    case QB_CMD_DO:
      return new QBDo;
    case QB_CMD_DIVIDE:
      return new QBArithmeticCommand(QBArithmeticCommand::kDivide);
    case QB_CMD_DOMENU:
      return new QBDoMenu;
    case QB_CMD_DRAG:
      return new QBDrag;
    case QB_CMD_EDIT:
      return new QBEdit;
    case QB_CMD_ENABLE:
      return new QBEnable(QBEnable::kEnable);
    case QB_CMD_EXIT:
      return new QBExit;
    case QB_CMD_EXPORT:
      return new QBExport;
    case QB_CMD_FILTER:
      return new QBFilter;
    case QB_CMD_FLIP:
      return new QBFlip;
    case QB_CMD_ROTATE:
      return new QBRotate;
    case QB_CMD_CROP:
      return new QBCrop;
    case QB_CMD_FIND:
      return new QBFind;
    case QB_CMD_FOCUS:
      return new QBFocus;
    case QB_CMD_GET:
      return new QBGet;
    case QB_CMD_GLOBAL:
      return new QBGlobal;
    case QB_CMD_GO:
      // Starts with no destination terms, window mode 14 and visible on; these values hold for
      // whatever parse does not change.
      return new QBGo;
    case QB_CMD_GRAB:
      return new QBGrab;
    case QB_CMD_GROUP:
      return new QBGroupCmd;
    case QB_CMD_HIDE:
      // False hides and true shows; the show case further down passes the other value.
      return new QBShowHide(false);
    case QB_CMD_HILITE:
      return new QBEnable(QBEnable::kHilite);
    case QB_CMD_IF:
      return new QBIf;
    case QB_CMD_IMPORT:
      return new QBImport;
    case QB_CMD_INSERT:
      return new QBInsert;
    case QB_CMD_INTERSECT:
      // True selects intersect, false union.
      return new QBSetOp(true);
    case QB_CMD_LIBRARY:
      // Library is handled by the class behind start, with true setting it apart from the plain
      // start command.
      return new QBStart(true);
    case QB_CMD_KILL:
      return new QBKill;
    case QB_CMD_LAUNCH:
      return new QBLaunch;
    case QB_CMD_LOAD:
      return new QBLoad;
    case QB_CMD_LOCAL:
      return new QBLocal(false);
    case QB_CMD_LOCK:
      // True locks; unlock builds the same class with false.
      return new QBLock(true);
    case QB_CMD_MODAL:
      // Seven commands named after a window mode share QBSubwindow: modal, modeless, option,
      // palette, popup, pulldown and toplevel. The word itself supplies the mode, so a new command
      // of this kind needs only its case and a mode constant.
      return new QBSubwindow(QB_MODE_MODAL);
    case QB_CMD_MODELESS:
      return new QBSubwindow(QB_MODE_MODELESS);
    case QB_CMD_MARK:
      return new QBMark;
    case QB_CMD_MOVE:
      return new QBMove;
    case QB_CMD_MULTIPLY:
      return new QBArithmeticCommand(QBArithmeticCommand::kMultiply);
    case QB_CMD_NEXT:
      return new QBNext;
    case QB_CMD_OPEN:
      return new QBOpen;
    case QB_CMD_OPTION:
      return new QBSubwindow(QB_MODE_OPTION);
    case QB_CMD_PALETTE:
      return new QBSubwindow(QB_MODE_PALETTE);
    case QB_CMD_PASTE:
      return new QBPaste;
    case QB_CMD_PASS:
      return new QBPass;
    case QB_CMD_PLACE:
      return new QBPlace;
    case QB_CMD_PLAY:
      // False plays; prepare passes true to the same class.
      return new QBPlay(false);
    case QB_CMD_POST:
      return new QBPost;
    case QB_CMD_POP:
      // Starts with a null container, which exec takes as the order to go to the popped card
      // instead of storing its long id.
      return new QBPop;
    case QB_CMD_POPUP:
      return new QBSubwindow(QB_MODE_POPUP);
    case QB_CMD_PRINT:
      return new QBPrint;
    case QB_CMD_PULLDOWN:
      return new QBSubwindow(QB_MODE_PULLDOWN);
    case QB_CMD_PREPARE:
      return new QBPlay(true);
    case QB_CMD_PUSH:
      // Starts with a null reference, which stands for the current card, or the recent one once
      // that flag is set.
      return new QBPush;
    case QB_CMD_PUT:
      return new QBPut;
    case QB_CMD_QUIT:
      return new QBQuit;
    case QB_CMD_READ:
      return new QBRead;
    case QB_CMD_REMOVE:
      return new QBRemove;
    case QB_CMD_RECORD:
      return new QBRecord;
    case QB_CMD_RENAME:
      return new QBRename;
    case QB_CMD_REPEAT:
      return new QBRepeat;
    case QB_CMD_REPLACE:
      return new QBReplace;
    case QB_CMD_REPLY:
      return new QBReply;
    case QB_CMD_RESET:
      return new QBReset;
    case QB_CMD_REVERT:
      return new QBRevert;
    case QB_CMD_REQUEST:
      return new QBRequest;
    case QB_CMD_RETURN:
      // Its three parts are raw pointers that start null and are deleted by its destructor, so the
      // object can be deleted even if parse never ran.
      return new QBReturn;
    case QB_CMD_SAVE:
      return new QBSave;
    case QB_CMD_SEEK:
      return new QBSeek;
    case QB_CMD_SELECT:
      return new QBSelect;
    case QB_CMD_SEND:
      return new QBMessage(true);
    case QB_CMD_SET:
      return new QBSet;
    case QB_CMD_SHOW:
      return new QBShowHide(true);
    case QB_CMD_SORT:
      return new QBSort;
    case QB_CMD_SPLIT:
      return new QBSplit(false);
    case QB_CMD_START:
      return new QBStart(false);
    case QB_CMD_STOP:
      return new QBStop;
    case QB_CMD_SUBTRACT:
      return new QBArithmeticCommand(QBArithmeticCommand::kSubtract);
    case QB_CMD_SWITCH:
      return new QBSwitch;
    case QB_CMD_THROW:
      return new QBThrow;
    case QB_CMD_TOPLEVEL:
      return new QBSubwindow(QB_MODE_TOPLEVEL);
    case QB_CMD_TRY:
      return new QBTry;
    case QB_CMD_TYPE:
      return new QBType;
    case QB_CMD_UNDO:
      // False undoes, true redoes.
      return new QBUndo(false);
    case QB_CMD_REDO:
      return new QBUndo(true);
    case QB_CMD_UNGROUP:
      return new QBUngroup;
    case QB_CMD_UNHILITE:
      return new QBEnable(QBEnable::kUnhilite);
    case QB_CMD_UNION:
      return new QBSetOp(false);
    case QB_CMD_UNLOAD:
      return new QBUnload;
    case QB_CMD_UNLOCK:
      return new QBLock(false);
    case QB_CMD_UNMARK:
      return new QBUnmark;
    case QB_CMD_VISUAL:
      // Starts with effect 0, direction 0, speed 32 and final image 38, so words left out of the
      // statement leave these numbers in place.
      return new QBVisualEffect;
    case QB_CMD_WAIT:
      return new QBWait;
    case QB_CMD_WRITE:
      return new QBWrite;
    // An id added without a case of its own ends up here too, with no error at this point to show
    // that the case was forgotten.
    default:
      // The ids the command table leaves without a word.
      return new QBStatement;
  }
}
