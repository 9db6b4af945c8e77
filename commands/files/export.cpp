/*
 * Encodes an image's picture in memory, then writes it to a file or puts it into a container.
 * Parsing settles the source (a format word or an image) and the target (a file name or a
 * container), and the unused member of each pair stays null to tell exec which form it has. Exec
 * finds the image, evaluates the names and encodes the picture before it touches a file, so a
 * failure in those steps leaves the disk as it was.
 */
#include "commands/files/export.h"

#include <cstring>

#include "commands/files/fileargs.h"
#include "commands/values/put.h"
#include "core/base/bytebuilder.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/control/control.h"
#include "objects/control/globals.h"
#include "objects/control/image_services.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"
#include "platform/files.h"
#include "platform/globals.h"

namespace {

constexpr uint16_t kWith = 7;  // "with" of the repeat table

// The export's errors by number: 188 a name cannot be evaluated, 190 the picture
// cannot be made, written or put, 191 no open image, 192 not an image (189, a file
// that cannot be opened, has its own name).
constexpr QBExecError kNameError = QB_EE_EXPORT_SOURCE;
constexpr QBExecError kFailed = QB_EE_EXPORT_NAME;
constexpr QBExecError kNoImage = QB_EE_EXPORT_MASK;
constexpr QBExecError kNotAnImage = QB_EE_EXPORT_CONTAINER;

}  // namespace

QBParseResult QBExport::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_EXPORT_NOTHING, sp);
    return QBParseResult::kFailed;
  }
  // The token was read just to tell an empty statement from a wrong one; it goes back to be tried
  // as a format and then as an image.
  sp.backup();
  const QBKeyword* row = nullptr;
  if (next_in_table(sp, QB_TABLE_FORMAT, row)) {
    format_ = row->code;
  } else {
    image_.reset(new QBChunk(false));
    if (image_ == nullptr || image_->parse(sp, false) == QBParseResult::kFailed) {
      QBparseerrors.addParse(QB_PE_EXPORT_AS_FORMAT, sp);
      return QBParseResult::kFailed;
    }
  }
  if (sp.skip(QB_TABLE_MAIN, QB_KT_TO) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_EXPORT_NO_TO, sp);
    return QBParseResult::kFailed;
  }
  // A word of this table announces a file name; without one the target is parsed as a container.
  if (next_in_table(sp, QB_TABLE_THERE, row)) {
    if (sp.parseExpression(false, true, file_) == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_EXPORT_NAME, sp);
      return QBParseResult::kFailed;
    }
  } else {
    container_.reset(new QBChunk(true));
    if (container_ == nullptr || container_->parse(sp, false) == QBParseResult::kFailed) {
      QBparseerrors.addParse(QB_PE_EXPORT_CONTAINER, sp);
      return QBParseResult::kFailed;
    }
  }
  if (sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith) == QBScanResult::kOk) {
    // The format word after "with" must be there but its code is dropped: format_ describes the
    // picture, not the mask.
    if (!next_in_table(sp, QB_TABLE_FORMAT, row)) {
      QBparseerrors.addParse(QB_PE_EXPORT_WITH_FORMAT, sp);
      return QBParseResult::kFailed;
    }
    if (sp.parseExpression(false, true, mask_) == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_EXPORT_MASK, sp);
      return QBParseResult::kFailed;
    }
  }
  if (sp.next(cls) == QBScanResult::kOk) {
    // The word "as" is compared by its text, ignoring case. Another token belongs to what follows
    // the statement and is put back.
    if (cls != QB_TOKEN_IDENTIFIER || !util_equal_nocase(sp.getToken(), "as"_qb)) {
      sp.backup();
      return QBParseResult::kOk;
    }
    if (!next_in_table(sp, QB_TABLE_FORMAT, row)) {
      QBparseerrors.addParse(QB_PE_EXPORT_AS_FORMAT, sp);
      return QBParseResult::kFailed;
    }
    // Replaces a format given at the start: with one format word before "to" and another after
    // "as", the second is used.
    format_ = row->code;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBExport::exec(QBExecPoint& ep) {
  QBObject* object = nullptr;
  if (image_ != nullptr) {
    uint32_t part;
    // An image that cannot be resolved is treated like a missing one and ends in the kNoImage
    // error below.
    if (!image_->resolveObject(ep, object, part, true)) object = nullptr;
  } else {
    // The topmost image of the current card.
    auto* stack = dynamic_cast<QBStack*>(QBdefaultstack);
    QBCard* card = stack != nullptr ? stack->getCurrentCard() : nullptr;
    if (card != nullptr) object = card->findChild(QB_ORDINAL_LAST, QBString(), QB_TYPE_IMAGE, 0);
  }
  // Openness is tested before the type, so a closed object gives kNoImage even when it is not an
  // image.
  if (object == nullptr || !object->isOpen()) {
    QBexecerrors.addExec(kNoImage, line_, column_);
    return QBExecStatus::kError;
  }
  auto* image = object->getType() == QB_TYPE_IMAGE ? dynamic_cast<QBControl*>(object) : nullptr;
  if (image == nullptr) {
    QBexecerrors.addExec(kNotAnImage, line_, column_);
    return QBExecStatus::kError;
  }
  QBOwnedText file;
  QBOwnedText mask;
  for (auto [expression, name] : {std::pair{file_.get(), &file}, std::pair{mask_.get(), &mask}}) {
    if (expression == nullptr) continue;
    *name = eval_c_text(*expression, ep, kNameError, line_, column_);
    if (*name == nullptr) return QBExecStatus::kError;
    // Reached just for a name that was given, so an export to a container without a mask still
    // works while file access is disabled.
    if (QBnofiles) {
      QBexecerrors.add(QB_EE_EXPORT_FILE, line_, column_, QBString::fromCString(name->get()));
      return QBExecStatus::kError;
    }
  }
  QBByteBuilder picture;
  QBByteBuilder pbm;
  const QBString shown_name = file != nullptr ? QBString::fromCString(file.get()) : QBString();
  // The mask bytes are requested through a non-null pointer, and just when a mask name was given.
  if (QBimageservices == nullptr || !QBimageservices->exportBytes(image, format_, picture, mask != nullptr ? &pbm : nullptr)) {
    QBexecerrors.add(kFailed, line_, column_, shown_name);
    return QBExecStatus::kError;
  }
  // No file name means that parse filled container_, which can be used here without a null test.
  if (file == nullptr) {
    ep.clear();
    if (!ep.copyString(picture.text(), picture.length()) ||
        container_->setText(ep, QBPut::kInto) == QBEvalStatus::kError) {
      QBexecerrors.addExec(kFailed, line_, column_);
      return QBExecStatus::kError;
    }
    return QBExecStatus::kNormal;
  }
  // A file the export began and could not finish is deleted, with the other of the
  // pair; what was there before (a device, a named pipe) is left alone.
  const bool file_existed = os_exists(file.get(), true);
  const bool mask_existed = mask != nullptr && os_exists(mask.get(), true);
  for (auto [path, bytes] : {std::pair{file.get(), &picture}, std::pair{mask.get(), &pbm}}) {
    if (path == nullptr) continue;
    const QBUrlFileStatus status = os_write_url_file(path, bytes->text(), bytes->length());
    if (status == QBUrlFileStatus::kOk) continue;
    // When the mask fails, the picture file is already written and is removed too. For example,
    // with a new picture file and an existing mask file, a failed mask write deletes the picture
    // and keeps the mask.
    if (!file_existed) os_delete_file(file.get());
    if (path != file.get() && !mask_existed) os_delete_file(path);
    if (status == QBUrlFileStatus::kCantOpen) {
      QBexecerrors.add(QB_EE_EXPORT_FILE, line_, column_, QBString::fromCString(path));
    } else {
      QBexecerrors.add(kFailed, line_, column_, shown_name);
    }
    return QBExecStatus::kError;
  }
  return QBExecStatus::kNormal;
}
