/*
 * Brings pictures, clips, stacks and screen snapshots into the program. Parsing stores the
 * operands in shared members whose meaning depends on the format: source_ is a file name or a
 * snapshot's rectangle, and second_ is a mask file or a window number. Exec checks the
 * permissions, then takes a snapshot or goes to importFile, which evaluates the names and passes
 * clips, stacks and EPS files to readers of their own. New controls and clips stay in a smart
 * pointer until their content has been read, and are then released to the card, group or stack
 * that takes them.
 */
#include "commands/files/import.h"

#include <cstring>

#include "commands/files/fileargs.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/graphics/imagebuffer.h"
#include "core/script/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/control/control.h"
#include "objects/control/fileimport.h"
#include "objects/control/globals.h"
#include "objects/control/image_services.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/card.h"
#include "objects/stack/clip.h"
#include "objects/stack/stack.h"
#include "platform/files.h"
#include "platform/globals.h"
#include "platform/stream.h"

namespace {

// Codes of the format table.
constexpr uint16_t kAudioClip = 1;
constexpr uint16_t kDisplay = 2;
constexpr uint16_t kEps = 3;
constexpr uint16_t kSnapshot = 8;
constexpr uint16_t kStack = 9;
constexpr uint16_t kVideoClip = 10;
constexpr uint16_t kWith = 7;  // "with" of the repeat table

// Error 263: the default stack cannot be modified.
constexpr QBExecError kCantModify = QB_EE_IMPORT_SOURCE;

bool token_is(const QBScriptPoint& sp, const char* word) {
  // The class test keeps a token of another kind with the same letters from matching.
  return sp.getTokenClass() == QB_TOKEN_IDENTIFIER && util_equal_nocase(sp.getToken(), QBString::fromCString(word));
}

// Reads the next token when it is one of the words; false (nothing read) otherwise.
bool skip_words(QBScriptPoint& sp, std::initializer_list<const char*> words) {
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) return false;
  for (const char* word : words) {
    // The matching word stays read, so the caller goes straight on to its operand.
    if (token_is(sp, word)) return true;
  }
  sp.backup();
  return false;
}

// The word is optional, so the outcome of the skip is ignored.
void skip_of(QBScriptPoint& sp) { sp.skip(QB_TABLE_MAIN, QB_KT_OF); }

// The whole file; null (with the length 0) for an empty file too, so `read` tells.
struct FileBytes {
  QBOwnedText bytes;
  uint32_t length = 0;
  bool read = false;
};

FileBytes read_file(const char* path) {
  FileBytes file;
  char* bytes = nullptr;
  file.read = os_read_url_file(path, bytes, file.length) == QBUrlFileStatus::kOk;
  // Takes over whatever buffer the read left, after a failed read too, so callers have nothing to
  // free.
  file.bytes.reset(bytes);
  return file;
}

// Gives null when there is no default stack, so callers test the card before they place anything.
QBCard* current_card() {
  auto* stack = dynamic_cast<QBStack*>(QBdefaultstack);
  return stack != nullptr ? stack->getCurrentCard() : nullptr;
}

// Takes a new control out of the caller's hands once it is placed.
using OwnedControl = std::unique_ptr<QBControl>;

}  // namespace

QBParseResult QBImport::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_IMPORT_NOTHING, sp);
    return QBParseResult::kFailed;
  }
  const QBKeyword* row = nullptr;
  if (sp.lookup(QB_TABLE_FORMAT, row) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_IMPORT_NOT_A_FORMAT, sp);
    return QBParseResult::kFailed;
  }
  format_ = row->code;
  if (format_ == kSnapshot) {
    // A snapshot without "from" is complete, with its three operands left null.
    if (sp.skip(QB_TABLE_MAIN, QB_KT_FROM) != QBScanResult::kOk) return QBParseResult::kOk;
    // The operand is parsed just when its word was read, so each clause can be left out. "from
    // rect R of window W of display D" fills source_, second_ and display_ in turn; "from window
    // W" fills second_ alone.
    if (skip_words(sp, {"rect", "rectangle"}) &&
        sp.parseExpression(false, true, source_) == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_IMPORT_SOURCE, sp);
      return QBParseResult::kFailed;
    }
    skip_of(sp);
    if (skip_words(sp, {"window", "stack", "project", "proj", "wd"}) &&
        sp.parseExpression(false, true, second_) == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_IMPORT_SOURCE, sp);
      return QBParseResult::kFailed;
    }
    skip_of(sp);
    if (next_in_table(sp, QB_TABLE_FORMAT, row)) {
      if (row->code != kDisplay) {
        // Another format word is not part of this statement, so it goes back.
        sp.backup();
      } else if (sp.parseExpression(false, true, display_) == QBScanResult::kError) {
        QBparseerrors.addParse(QB_PE_IMPORT_SOURCE, sp);
        return QBParseResult::kFailed;
      }
    }
    return QBParseResult::kOk;
  }
  if (sp.skip(QB_TABLE_MAIN, QB_KT_FROM) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_IMPORT_NO_FROM, sp);
    return QBParseResult::kFailed;
  }
  // The word that announces a file is required, but which one it was is not kept.
  if (!next_in_table(sp, QB_TABLE_THERE, row)) {
    QBparseerrors.addParse(QB_PE_IMPORT_NO_FILE_WORD, sp);
    return QBParseResult::kFailed;
  }
  if (sp.parseExpression(false, true, source_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_IMPORT_SOURCE, sp);
    return QBParseResult::kFailed;
  }
  if (sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith) == QBScanResult::kOk) {
    // The row is reused for the mask's format word and its code is dropped; format_ still holds
    // the format the statement began with.
    if (!next_in_table(sp, QB_TABLE_FORMAT, row)) {
      QBparseerrors.addParse(QB_PE_IMPORT_WITH_FORMAT, sp);
      return QBParseResult::kFailed;
    }
    if (sp.parseExpression(false, true, second_) == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_IMPORT_MASK, sp);
      return QBParseResult::kFailed;
    }
  }
  if (next_in_table(sp, QB_TABLE_MAIN, row)) {
    // A word of the main table that cannot introduce a destination belongs to what follows, so the
    // import ends before it.
    if (row->type != QB_KT_IN && row->type != QB_KT_PREPOSITION && row->type != QB_KT_TO) {
      sp.backup();
      return QBParseResult::kOk;
    }
    destination_.reset(new QBChunk(false));
    if (destination_ == nullptr || destination_->parse(sp, false) == QBParseResult::kFailed) {
      QBparseerrors.addParse(QB_PE_CREATE_CONTAINER, sp);
      return QBParseResult::kFailed;
    }
  }
  return QBParseResult::kOk;
}

QBExecStatus QBImport::exec(QBExecPoint& ep) {
  // Tested before the formats part ways, so disabled file access refuses snapshots too.
  if (QBnofiles) {
    QBexecerrors.addExec(QB_EE_IMPORT_FILE, line_, column_);
    return QBExecStatus::kError;
  }
  auto* stack = dynamic_cast<QBStack*>(QBdefaultstack);
  // A stack import is exempt because it opens the stack it read and adds nothing to the default
  // one. Without a default stack the test passes, and the later steps have to cope with the
  // missing card or stack.
  if (format_ != kStack && stack != nullptr && stack->isCantModify()) {
    QBexecerrors.addExec(kCantModify, line_, column_);
    return QBExecStatus::kError;
  }
  return format_ == kSnapshot ? snapshot(ep) : importFile(ep);
}

QBExecStatus QBImport::snapshot(QBExecPoint& ep) {
  // Without a rectangle the snapshot asks for one on the screen.
  QBRectangle rect{-1, -1, 0, 0};
  if (source_ != nullptr) {
    QBOwnedText text = eval_c_text(*source_, ep, QB_EE_IMPORT_NAME, line_, column_);
    // The evaluation has already added its error.
    if (text == nullptr) return QBExecStatus::kError;
    int16_t left, top, right, bottom;
    if (!util_parse_rect(QBString::fromCString(text.get()), left, top, right, bottom)) {
      QBexecerrors.add(QB_EE_IMPORT_NAME, line_, column_, QBString::fromCString(text.get()));
      return QBExecStatus::kError;
    }
    // Turns edges into a size: 10,20,110,70 becomes position 10,20 with width 100 and height 50.
    // Subtracting in 32 bits keeps the widest case, -32768 to 32767, at 65535, which still fits
    // the unsigned field.
    const int32_t width = int32_t{right} - left;
    const int32_t height = int32_t{bottom} - top;
    // Edges in the wrong order give a negative size, which becomes 0 here instead of wrapping to a
    // huge unsigned number.
    rect = QBRectangle{left, top, static_cast<uint16_t>(width > 0 ? width : 0),
                       static_cast<uint16_t>(height > 0 ? height : 0)};
  }
  // The number stays 0 when no window is named.
  uint32_t window = 0;
  if (second_ != nullptr) {
    QBOwnedText text = eval_c_text(*second_, ep, QB_EE_IMPORT_NAME, line_, column_);
    if (text == nullptr) return QBExecStatus::kError;
    if (!util_parse_uint32(QBString::fromCString(text.get()), window)) {
      QBexecerrors.add(QB_EE_IMPORT_NAME, line_, column_, QBString::fromCString(text.get()));
      return QBExecStatus::kError;
    }
  }
  QBOwnedText display;
  if (display_ != nullptr) {
    display = eval_c_text(*display_, ep, QB_EE_IMPORT_NAME, line_, column_);
    if (display == nullptr) return QBExecStatus::kError;
  }
  QBCard* card = current_card();
  // Without a card there is nowhere to put the image, so the screen is not asked for a snapshot.
  QBImageBuffer* pixels =
      QBscreen != nullptr && card != nullptr ? QBscreen->snapshot(rect, window, nullptr, display.get()) : nullptr;
  OwnedControl image(pixels != nullptr && QBimageservices != nullptr ? QBimageservices->newImage(card) : nullptr);
  // A non-null image implies that the pixels and the image services were there, which is why it is
  // tested before both are dereferenced.
  const bool taken = image != nullptr && QBimageservices->takePixels(image.get(), *pixels);
  // The buffer is given back to the screen whether or not the image took the pixels, and before
  // the early return below.
  if (pixels != nullptr) QBscreen->destroyImage(pixels);
  if (!taken) {
    // A failed snapshot does not stop the script; the result is how the script learns of it.
    set_result_text("can't take snapshot"_qb);
    return QBExecStatus::kNormal;
  }
  // Clears the result so that the message of an earlier failure does not remain after a success.
  set_result_text(QBString());
  // Ownership ends here; on the paths that return earlier the smart pointer deletes the image.
  image.release()->attach(3);
  return QBExecStatus::kNormal;
}

QBExecStatus QBImport::importFile(QBExecPoint& ep) {
  // Parsing guarantees source_ for the formats that come here, since a file import without a name
  // fails there.
  QBOwnedText name = eval_c_text(*source_, ep, QB_EE_IMPORT_NAME, line_, column_);
  if (name == nullptr) return QBExecStatus::kError;
  QBOwnedText mask_name;
  if (second_ != nullptr) {
    mask_name = eval_c_text(*second_, ep, QB_EE_IMPORT_NAME, line_, column_);
    if (mask_name == nullptr) return QBExecStatus::kError;
  }
  const QBString shown_name = QBString::fromCString(name.get());
  // The formats handled by these calls open the file themselves, so they leave before it is read
  // into memory.
  if (format_ == kAudioClip || format_ == kVideoClip) return importClip(name.get(), shown_name);
  if (format_ == kStack) return importStack(name.get(), shown_name);
  if (format_ == kEps) return importEps(name.get(), shown_name);
  FileBytes file = read_file(name.get());
  // An empty file counts as read and passes this test; its null bytes are caught further down and
  // reported as a format error.
  if (!file.read) {
    QBexecerrors.add(QB_EE_IMPORT_FILE, line_, column_, shown_name);
    return QBExecStatus::kError;
  }
  QBObject* owner = current_card();
  if (destination_ != nullptr) {
    uint32_t part;
    // The type is looked at just after a successful resolve, so owner is not dereferenced when the
    // destination names nothing.
    if (!destination_->resolveObject(ep, owner, part, true) ||
        (owner->getType() != QB_TYPE_CARD && owner->getType() != QB_TYPE_GROUP)) {
      QBexecerrors.addExec(QB_EE_CREATE_NOT_A_GROUP, line_, column_);
      return QBExecStatus::kError;
    }
  }
  FileBytes mask;
  if (mask_name != nullptr) {
    mask = read_file(mask_name.get());
    // A mask that cannot be read stops the import before an image is made, and the error shows the
    // mask's name.
    if (!mask.read) {
      QBexecerrors.add(QB_EE_IMPORT_FILE, line_, column_, QBString::fromCString(mask_name.get()));
      return QBExecStatus::kError;
    }
  }
  OwnedControl image(owner != nullptr && QBimageservices != nullptr ? QBimageservices->newImage(owner) : nullptr);
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.bytes.get());
  // Without a mask, or with an empty mask file, this is null with length 0, so importBytes sees
  // the same arguments in both cases.
  const auto* mask_bytes = reinterpret_cast<const uint8_t*>(mask.bytes.get());
  // The order matters: a null image covers a missing owner and missing image services, so the call
  // behind it can use both.
  if (image == nullptr || bytes == nullptr ||
      !QBimageservices->importBytes(image.get(), bytes, file.length, mask_bytes, mask.length)) {
    QBexecerrors.add(QB_EE_IMPORT_FORMAT, line_, column_, shown_name);
    return QBExecStatus::kError;
  }
  // The image is attached after its content has been accepted; a failure above deletes it without
  // the owner having received it.
  image.release()->attach(3);
  return QBExecStatus::kNormal;
}

QBExecStatus QBImport::importClip(const char* path, const QBString& shown_name) {
  auto* stack = dynamic_cast<QBStack*>(QBdefaultstack);
  QBStream* stream = os_open_file(path, "rb", true, false, 0);
  if (stream == nullptr) {
    QBexecerrors.add(QB_EE_IMPORT_FILE, line_, column_, shown_name);
    return QBExecStatus::kError;
  }
  // Two formats reach this method, so one that is not audio is a video clip.
  std::unique_ptr<QBClip> clip(QBClip::make(format_ == kAudioClip ? QB_TYPE_AUDIOCLIP : QB_TYPE_VIDEOCLIP));
  // A missing default stack counts as a failed read, which lets addClip below use the stack
  // without another test.
  const bool read = stack != nullptr && clip != nullptr && clip->importFile(path, stream);
  // Closed before the outcome is tested, so the stream does not stay open on the error path.
  os_close_file(stream);
  if (!read) {
    QBexecerrors.add(QB_EE_IMPORT_FORMAT, line_, column_, shown_name);
    return QBExecStatus::kError;
  }
  // The stack receives the raw pointer, so the smart pointer must give up the clip here.
  stack->addClip(clip.release());
  return QBExecStatus::kNormal;
}

QBExecStatus QBImport::importStack(const char* path, const QBString& shown_name) {
  QBStream* stream = os_open_file(path, "rb", true, false, 0);
  if (stream == nullptr) {
    QBexecerrors.add(QB_EE_IMPORT_FILE, line_, column_, shown_name);
    return QBExecStatus::kError;
  }
  // The reader comes from the dispatcher and may be null; the import then fails with the format
  // error.
  const QBForeignStackReader reader = QBDispatch::foreignReader();
  QBStack* stack = nullptr;
  // Success needs both the kRead status and a stack, because the code below dereferences it.
  const bool read = reader != nullptr && reader(path, stream, stack) == QBForeignRead::kRead && stack != nullptr;
  os_close_file(stream);
  if (!read) {
    QBexecerrors.add(QB_EE_IMPORT_FORMAT, line_, column_, shown_name);
    return QBExecStatus::kError;
  }
  // The reader may hand over a stack that is already open, which is not opened a second time.
  if (!stack->isOpen()) stack->open();
  return QBExecStatus::kNormal;
}

QBExecStatus QBImport::importEps(const char* path, const QBString& shown_name) {
  QBStream* stream = os_open_file(path, "rb", true, false, 0);
  if (stream == nullptr) {
    QBexecerrors.add(QB_EE_IMPORT_FILE, line_, column_, shown_name);
    return QBExecStatus::kError;
  }
  OwnedControl eps(QBControl::make(QB_TYPE_EPS));
  // The importing interface of the same object, not a second one: eps keeps the ownership, and a
  // control without that interface gives null and fails the read.
  auto* reader = dynamic_cast<QBFileImport*>(eps.get());
  QBCard* card = current_card();
  // The owner is set before the file is read; a null card may be passed here, but the next line
  // then skips the read.
  if (eps != nullptr) eps->setOwner(card);
  const bool read = card != nullptr && reader != nullptr && reader->importFile(path, stream);
  os_close_file(stream);
  if (!read) {
    QBexecerrors.add(QB_EE_IMPORT_FORMAT, line_, column_, shown_name);
    return QBExecStatus::kError;
  }
  // Released just after a successful read, so a control that could not be filled is deleted with
  // the smart pointer.
  eps.release()->attach(3);
  return QBExecStatus::kNormal;
}
