// Stack files: reading one (or running a script file given in its place), loading by
// name, saving beside the old file and renaming over it, and the dispatcher's start-up.
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/script/globals.h"
#include "core/script/handlercall.h"
#include "core/stackfile/globals.h"
#include "core/stackfile/iohelpers.h"
#include "core/stackfile/replacement.h"
#include "core/stackfile/stackheader.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/base/objecthandle.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stacklist.h"
#include "platform/globals.h"
#include "platform/files.h"
#include "platform/stream.h"

namespace {

constexpr char kTransferDamage[] = "stack was corrupted by a non-binary file transfer";
constexpr char kNewerVersion[] = "stack was produced by a newer version";
constexpr char kHomeLoaded[] = "home stack already loaded";
constexpr char kCorrupted[] = "stack is corrupted, check for ~ backup file";
constexpr char kNotAStack[] = "file is not a stack";
constexpr char kNoFileName[] = "stack does not have a filename";
constexpr char kNoPermission[] = "can't open stack file, no permission";
constexpr char kCantOpen[] = "can't open stack file";
constexpr char kWriteError[] = "Error writing stack (disk full?)";
constexpr char kScriptRunning[] = "can't revert a stack while its script runs";

constexpr char kHomeStackFile[] = "qbhome.qb";
constexpr char kToolsStackFile[] = "qbtools.qb";
constexpr char kMiniToolsStackFile[] = "qbmini.qb";
constexpr QBString kReloadStack{"reloadStack", 11};
constexpr QBString kStartUp{"startUp", 7};

constexpr uint8_t kControlModifier = 2;

QBStackFileStatus fail(const char* reason) {
  if (QBresult != nullptr) QBresult->setString(QBString::fromCString(reason));
  return QBStackFileStatus::kFailed;
}

const char* program_name() { return QBcmdname != nullptr ? QBcmdname : "quillbox"; }

// The main stack of that exact name in the list, or none.
QBStack* listed_stack_named(const char* name) {
  QBStack* first = QBmainstacks;
  if (first == nullptr || name == nullptr) return nullptr;
  QBStack* stack = first;
  do {
    if (stack->getName() != nullptr && strcmp(stack->getName(), name) == 0) return stack;
    stack = static_cast<QBStack*>(stack->next());
  } while (stack != first);
  return nullptr;
}

// The main stack already made of the script file at that path.
QBStack* listed_script_stack(const char* path) {
  QBStack* first = QBmainstacks;
  if (first == nullptr || path == nullptr) return nullptr;
  QBStack* stack = first;
  do {
    if (stack->getScriptPath() != nullptr && strcmp(stack->getScriptPath(), path) == 0) return stack;
    stack = static_cast<QBStack*>(stack->next());
  } while (stack != first);
  return nullptr;
}

// The owner of a main stack read from a file: the first stack loaded, unless it is the
// home stack itself or the first is the stack of a script file, which owns nothing
// it loads; else the dispatcher.
QBObject* owner_of_loaded(QBDispatch* dispatcher, bool home) {
  QBStack* first = QBStack::getHomeStack();
  if (first == nullptr || home || first->getScriptPath() != nullptr) return dispatcher;
  return first;
}

// The reader of other programs' stacks, installed by the layer that builds it.
QBForeignStackReader foreign_reader = nullptr;

// What stays of the reading of one file whatever way it ends: the key of a
// protected stack and the Macintosh charset belong to that file only.
class ReadScope {
 public:
  ReadScope() = default;
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;
  ~ReadScope() {
    QBfilekey = nullptr;
    QBmacfile = false;
  }
};

// The stack and its substacks, tags included, then the end byte.
QBIOStatus read_stack_records(QBStack& stack, QBStream* stream, const char* version) {
  uint8_t tag = 0;
  if (io_read_u8(tag, stream) != QBIOStatus::kNormal || (tag != QB_TAG_STACK && tag != QB_TAG_PROTECTED_STACK)) {
    return QBIOStatus::kError;
  }
  if (stack.readRecord(stream, version, tag) != QBIOStatus::kNormal) return QBIOStatus::kError;
  if (stack.readSubstacks(stream, version) != QBIOStatus::kNormal) return QBIOStatus::kError;
  uint8_t end = 1;
  if (io_read_u8(end, stream) != QBIOStatus::kNormal || end != QB_TAG_END) return QBIOStatus::kError;
  return QBIOStatus::kNormal;
}

}  // namespace

QBStackFileStatus QBDispatch::readStackFile(const char* path, const char* name, QBStream* stream, QBStack*& stack) {
  stack = nullptr;
  ReadScope scope;
  QBStackFileHeader header;
  switch (stackfile_read_header(stream, header)) {
    case QB_HEADER_OK:
      break;
    case QB_HEADER_NOT_STACK:
      return readOtherFile(name != nullptr ? name : path, path, stream, stack);
    case QB_HEADER_TRANSFER:
      return fail(kTransferDamage);
    case QB_HEADER_NEWER:
      return fail(kNewerVersion);
    case QB_HEADER_CORRUPTED:
      return fail(kCorrupted);
  }
  QBmacfile = header.charset != 0;
  const bool home = header.kind == QB_STACK_FILE_HOME;
  if (home && (getFlags() & QB_DISPATCH_HOME_LOADED) != 0) return fail(kHomeLoaded);

  // Held until the whole file has been read: a failure deletes it before it is
  // listed anywhere.
  std::unique_ptr<QBStack> fresh(new QBStack);
  if (fresh == nullptr) return fail(kCorrupted);
  QBStack* first = QBStack::getHomeStack();
  fresh->setOwner(owner_of_loaded(this, home));
  if (!fresh->setFileName(path) || read_stack_records(*fresh, stream, header.version) != QBIOStatus::kNormal) {
    QBSavedGlobal<bool> locked(QBlockmessages, true);
    fresh.reset();
    return fail(kCorrupted);
  }

  if (home) {
    QBStack* loaded = fresh.release();
    // The home stack leads the list and owns every main stack loaded before it.
    for (QBStack* other = first; other != nullptr;) {
      other->setOwner(loaded);
      other = static_cast<QBStack*>(other->next());
      if (other == first) break;
    }
    QBStack::addMainStack(loaded);
    QBmainstacks = loaded;
    setFlag(true, QB_DISPATCH_HOME_LOADED);
    stack = loaded;
    return QBStackFileStatus::kOk;
  }
  QBStack* open = listed_stack_named(fresh->getName());
  if (open == nullptr) {
    stack = fresh.release();
    QBStack::addMainStack(stack);
    return QBStackFileStatus::kOk;
  }
  {
    QBSavedGlobal<bool> locked(QBlockmessages, true);
    fresh.reset();
  }
  if (open->getFileName() != nullptr && path != nullptr && strcmp(open->getFileName(), path) == 0) {
    stack = open;
    return QBStackFileStatus::kOk;
  }
  // Another file holds a stack of an open one's name: the scripts decide.
  const size_t n = strlen(open->getName());
  std::unique_ptr<char, void (*)(void*)> open_name(static_cast<char*>(engine_malloc(n + 1)), engine_delete);
  if (open_name == nullptr) return fail(kCorrupted);
  memcpy(open_name.get(), open->getName(), n + 1);
  if (QBdefaultstack != nullptr) {
    QBdefaultstack->sendMessageWithTwoStrings(kReloadStack, QBString(open_name.get(), static_cast<uint32_t>(n)),
                                              QBString::fromCString(path != nullptr ? path : ""));
  }
  stack = listed_stack_named(open_name.get());
  return QBStackFileStatus::kOk;
}

void QBDispatch::setForeignReader(QBForeignStackReader reader) { foreign_reader = reader; }

QBForeignStackReader QBDispatch::foreignReader() { return foreign_reader; }

QBStackFileStatus QBDispatch::revertStack(QBStack* stack) {
  const char* own = stack != nullptr ? stack->getFileName() : nullptr;
  if (own == nullptr || own[0] == '\0') return fail(kNoFileName);
  // The file name goes with the stack: the path is kept apart from it.
  const size_t n = strlen(own);
  std::unique_ptr<char, void (*)(void*)> path(static_cast<char*>(engine_malloc(n + 1)), engine_delete);
  if (path == nullptr) return fail(kCantOpen);
  memcpy(path.get(), own, n + 1);
  if (stack->getHandlerDepth() != 0) return fail(kScriptRunning);
  const QBRectangle rect = stack->getRect();
  // A main stack that is not open (its substack was on top) or is iconified opens
  // as its style gives.
  uint16_t mode = stack->getMode();
  if (mode == 0 || mode == QB_MODE_ICONIC) mode = QB_MODE_AS_STYLE;
  // The stack read stands in for the old one as the default stack too.
  const bool was_default = QBdefaultstack == stack;
  const bool was_static_default = QBstaticdefaultstack == stack;

  QBStream* stream = os_open_file(path.get(), "rb", true, false, 0);
  if (stream == nullptr) return fail(kCantOpen);
  struct Closer {
    QBStream* stream;
    ~Closer() { os_close_file(stream); }
  } closer{stream};
  QBStack* read = nullptr;
  ReadScope scope;
  QBStackFileHeader header;
  switch (stackfile_read_header(stream, header)) {
    case QB_HEADER_OK:
      break;
    case QB_HEADER_NOT_STACK: {
      // Another program's stack: its reader lists what it reads beside the old one.
      if (foreign_reader == nullptr || os_seek_set(stream, 0) != QBIOStatus::kNormal ||
          foreign_reader(path.get(), stream, read) != QBForeignRead::kRead || read == nullptr) {
        return fail(kNotAStack);
      }
      break;
    }
    case QB_HEADER_TRANSFER:
      return fail(kTransferDamage);
    case QB_HEADER_NEWER:
      return fail(kNewerVersion);
    case QB_HEADER_CORRUPTED:
      return fail(kCorrupted);
  }
  std::unique_ptr<QBStack> fresh;
  if (read == nullptr) {
    QBmacfile = header.charset != 0;
    if (header.kind == QB_STACK_FILE_HOME) return fail(kHomeLoaded);
    fresh.reset(new QBStack);
    if (fresh == nullptr) return fail(kCorrupted);
    fresh->setOwner(owner_of_loaded(this, false));
    if (!fresh->setFileName(path.get()) || read_stack_records(*fresh, stream, header.version) != QBIOStatus::kNormal) {
      QBSavedGlobal<bool> locked(QBlockmessages, true);
      fresh.reset();
      return fail(kCorrupted);
    }
  }
  {
    QBSavedGlobal<bool> locked(QBlockmessages, true);
    QBErrorSuppressor quiet;
    // Its substacks go with it: none stays open.
    for (QBStack* sub = stack->getSubstacks(); sub != nullptr;) {
      while (sub->isOpen()) sub->close();
      sub = static_cast<QBStack*>(sub->next());
      if (sub == stack->getSubstacks()) break;
    }
    if (!stack->del()) {
      if (read != nullptr) deleteStack(read, true);
      fresh.reset();
      return fail(kScriptRunning);
    }
    stack_destroy_deleted(stack);
  }
  if (read == nullptr) {
    read = fresh.release();
    QBStack::addMainStack(read);
  }
  if (was_static_default) QBstaticdefaultstack = read;
  if (was_default) QBdefaultstack = read;
  read->openWindow(rect, mode);
  return QBStackFileStatus::kOk;
}

QBStackFileStatus QBDispatch::readOtherFile(const char* name, const char* path, QBStream* stream, QBStack*& stack) {
  if (foreign_reader != nullptr) {
    if (os_seek_set(stream, 0) != QBIOStatus::kNormal) return fail(kNotAStack);
    switch (foreign_reader(name, stream, stack)) {
      case QBForeignRead::kRead: return QBStackFileStatus::kOk;
      case QBForeignRead::kFailed: return fail(kNotAStack);
      case QBForeignRead::kNotForeign: break;
    }
  }
  if (QBmainstacks != nullptr) {
    if (QBStack* made = listed_script_stack(path)) {
      stack = made;
      return QBStackFileStatus::kOk;
    }
  }
  if (os_seek_set(stream, 0) != QBIOStatus::kNormal) return fail(kNotAStack);
  QBExecPoint ep;
  if (io_read_rest(stream, ep) != QBIOStatus::kNormal) return fail(kNotAStack);
  const uint32_t n = ep.length;
  std::unique_ptr<char, void (*)(void*)> text(static_cast<char*>(engine_malloc(static_cast<size_t>(n) + 2)),
                                              engine_delete);
  if (text == nullptr) return fail(kNotAStack);
  if (n != 0) memcpy(text.get(), ep.text, n);
  text.get()[n] = '\n';
  text.get()[n + 1] = '\0';
  ep.release(0);

  // Once the program runs, a file with a NUL byte in it is no script to load.
  if (QBmainstacks != nullptr && memchr(text.get(), '\0', n) != nullptr) return fail(kNotAStack);
  std::unique_ptr<QBStack> script(new QBStack);
  if (script == nullptr || !script->setScriptPath(path != nullptr ? path : name) || !script->ensureCard()) {
    return fail(kNotAStack);
  }
  if (QBmainstacks != nullptr) {
    // Loaded by a running script: a main stack of its own, named by its file,
    // owned by nobody's stack, whose handlers wait for their messages.
    const char* slash = strrchr(name, '/');
    script->setOwner(this);
    if (!script->setName(slash != nullptr && slash[1] != '\0' ? slash + 1 : name) ||
        !script->loadScriptFile(text.get())) {
      QBSavedGlobal<bool> locked(QBlockmessages, true);
      script.reset();
      return fail(kNotAStack);
    }
    stack = script.release();
    QBStack::addMainStack(stack);
    return QBStackFileStatus::kOk;
  }
  if (!script->setName("script")) return fail(kNotAStack);
  QBnoui = true;
  script->setOwner(this);
  QBStack* loaded = script.release();
  QBStack::addMainStack(loaded);
  QBstaticdefaultstack = loaded;
  QBdefaultstack = loaded;
  if (!loaded->runScriptFile(text.get())) {
    deleteStack(loaded, true);
    return QBStackFileStatus::kFailed;
  }
  stack = loaded;
  return QBStackFileStatus::kOk;
}

QBStackFileStatus QBDispatch::loadStack(const char* name, QBStack*& stack) {
  stack = nullptr;
  char* path = nullptr;
  QBStream* stream = openStackFile(name, path);
  // No file of that name: the caller tells what it looked for.
  if (stream == nullptr) return QBStackFileStatus::kFailed;
  const QBStackFileStatus status = readStackFile(path, name, stream, stack);
  os_close_file(stream);
  engine_delete(path);
  return status;
}

void QBDispatch::deleteStack(QBStack* stack, bool takeOut) {
  if (stack == nullptr) return;
  if (takeOut && QBStack::isMainStackListed(stack)) QBStack::removeMainStack(stack);
  if (QBstaticdefaultstack == stack) QBstaticdefaultstack = QBmainstacks != stack ? QBmainstacks : nullptr;
  if (QBdefaultstack == stack) QBdefaultstack = QBstaticdefaultstack;
  QBSavedGlobal<bool> locked(QBlockmessages, true);
  delete stack;
}

QBStackFileStatus QBDispatch::saveStack(QBStack* stack, const char* path) {
  if (stack == nullptr) return fail(kNoFileName);
  QBStack* main = stack->getMainStack();
  const char* target = path != nullptr && path[0] != '\0' ? path : main->getFileName();
  if (target == nullptr || target[0] == '\0') return fail(kNoFileName);
  // The stack's own name changes below: the path is kept apart from it.
  const size_t n = strlen(target);
  std::unique_ptr<char, void (*)(void*)> file(static_cast<char*>(engine_malloc(n + 1)), engine_delete);
  if (file == nullptr) return fail(kCantOpen);
  memcpy(file.get(), target, n + 1);
  if (os_exists(file.get(), false) || (os_exists(file.get(), true) && os_is_read_only(file.get()))) {
    return fail(kNoPermission);
  }

  QBFileReplacement replacement;
  switch (replacement.begin(file.get())) {
    case QB_REPLACE_OK:
      break;
    default:
      return fail(kCantOpen);
  }
  const bool home = main == QBStack::getHomeStack() && (getFlags() & QB_DISPATCH_HOME_LOADED) != 0;
  QBStream* out = replacement.stream();
  const bool written =
      stackfile_write_header(out, home ? QB_STACK_FILE_HOME : QB_STACK_FILE_OTHER) == QBIOStatus::kNormal &&
      main->writeRecord(out) == QBIOStatus::kNormal && io_write_u8(QB_TAG_END, out) == QBIOStatus::kNormal;
  QBfilekey = nullptr;
  if (!written) {
    replacement.undo();
    return fail(kWriteError);
  }
  if (replacement.commit() != QB_REPLACE_OK) return fail(kWriteError);
  const char* own = main->getFileName();
  if ((own == nullptr || strcmp(own, file.get()) != 0) && !main->setFileName(file.get())) return fail(kWriteError);
  return QBStackFileStatus::kOk;
}

QBStackFileStatus QBDispatch::startup(const char* stackName) {
  char* current = os_get_current_folder();
  const char* program = QBcmdname != nullptr ? QBcmdname : "";
  const char* slash = strrchr(program, '/');
  const size_t folder_length = slash != nullptr ? static_cast<size_t>(slash - program) : 0;
  char* folder = static_cast<char*>(engine_malloc(folder_length + 1));
  bool folders = false;
  if (folder != nullptr) {
    memcpy(folder, program, folder_length);
    folder[folder_length] = '\0';
    folders = setFolders(current, folder);
  }
  engine_delete(folder);
  engine_delete(current);
  if (!folders) return fail(kCantOpen);

  const char* first_name = stackName != nullptr ? stackName : kHomeStackFile;
  // Only -u asks for no user interface before anything is read; a script file asks
  // for it as it loads.
  const bool headless = QBnoui;
  QBStack* loaded = nullptr;
  QBStackFileStatus status = loadStack(first_name, loaded);
  if (status != QBStackFileStatus::kOk) {
    fprintf(stderr, "%s: Can't load stack or script %s\n", program_name(), first_name);
    return status;
  }
  if (QBnoui && !headless && loaded != nullptr && loaded == QBdefaultstack) {
    // A script file's own stack gets its window on the drawing display, so that the
    // script can click, drag and type into it; the script hears of it from startUp
    // on, not through the open messages.
    QBSavedGlobal<bool> locked(QBlockmessages, true);
    loaded->open();
  }
  if (QBnoui) {
    // A stack file given without a user interface becomes the default stack, as a
    // script file does.
    if (QBdefaultstack == nullptr && loaded != nullptr) {
      QBstaticdefaultstack = loaded;
      QBdefaultstack = loaded;
    }
    if (QBdefaultstack == nullptr) {
      fprintf(stderr, "%s: No script supplied\n", program_name());
      return QBStackFileStatus::kFailed;
    }
    QBdefaultstack->sendMessage(kStartUp, nullptr, true, false);
    return QBStackFileStatus::kOk;
  }
  if (stackName != nullptr && QBscreen != nullptr && (QBscreen->queryModifiers() & kControlModifier) != 0) {
    QBStack* home = nullptr;
    loadStack(kHomeStackFile, home);
  }
  const char* loaded_file = loaded != nullptr && loaded->getFileName() != nullptr ? loaded->getFileName() : "";
  const char* base = strrchr(loaded_file, '/');
  if (strcmp(base != nullptr ? base + 1 : loaded_file, kToolsStackFile) != 0) {
    QBStack* tools = nullptr;
    status = loadStack(kToolsStackFile, tools);
    if (status != QBStackFileStatus::kOk) status = loadStack(kMiniToolsStackFile, tools);
    if (status != QBStackFileStatus::kOk && (getFlags() & QB_DISPATCH_HOME_LOADED) != 0) {
      fprintf(stderr, "%s: Can't load stack %s\n", program_name(), kToolsStackFile);
      return status;
    }
  }
  QBstaticdefaultstack = QBmainstacks;
  QBdefaultstack = QBmainstacks;
  QBObjectHandle first(loaded);
  if (QBmainstacks != nullptr && QBmainstacks->getFirstCard() != nullptr) {
    QBmainstacks->getFirstCard()->sendMessage(kStartUp, nullptr, true, false);
  }
  // The stack asked for (or the home stack) opens in its window, unless startUp
  // quit or deleted it.
  if (QBscreen != nullptr) QBscreen->resetCursors();
  if (!QBquit && first.get() != nullptr) static_cast<QBStack*>(first.get())->open();
  return QBStackFileStatus::kOk;
}

QBStack* QBDispatch::loadStackFile(const char* name) {
  // While file access is disabled only the stacks named on the command line are read:
  // a stack file a script names may be data it was handed, whose scripts must not run.
  if (QBnofiles) return nullptr;
  QBStack* stack = nullptr;
  return loadStack(name, stack) == QBStackFileStatus::kOk ? stack : nullptr;
}
