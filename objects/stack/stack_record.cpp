// The stored stack record: the plain form (tag 3) and the password-protected form
// (tag 22), the stack's own fields, its children and the substack records after a
// main stack. The protection only obscures the strings of a stack for interchange;
// it is no security, and neither the key text nor the digest is ever logged.
#include <cstring>
#include <memory>

#include "core/base/memory.h"
#include "core/script/globals.h"
#include "core/script/handlercall.h"
#include "core/stackfile/globals.h"
#include "core/stackfile/iohelpers.h"
#include "core/stackfile/stackheader.h"
#include "core/stackfile/scrambler.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/control/control.h"
#include "objects/stack/card.h"
#include "objects/stack/clip.h"
#include "objects/stack/stack.h"

namespace {


// The engine's fixed key under which a 9-character key text is stored.
constexpr char kKeyTextKey[] = "qB!stack~Key#7";
static_assert(sizeof kKeyTextKey - 1 == 14, "the key-text key has 14 characters");
constexpr uint32_t kScrambledKeyLength = 9;

// The most characters a 2-byte length field holds.
constexpr size_t kShortStringLimit = 65534;

// Bytes of the smallest font entry: size, style and an empty name field.
constexpr uint64_t kFontEntryBytes = 6;

// Old limits that stand for "no limit".
constexpr uint16_t kOldMaxWidth = 1280;
constexpr uint16_t kOldMaxHeight = 1024;

// Flags that files before 2.3 did not have.
constexpr uint32_t kFlagsBefore23 = QB_STACK_FORMAT_FOR_PRINTING | 0x100 | 0x40 | QB_STACK_LINK_COLORS;

// Only the first three characters are compared, so "2.2.1" counts as "2.2" and is not newer than
// it, while "2.3" is. A null version passes as newer than anything, which makes the reader expect
// the newest layout.
bool newer_than(const char* version, const char* than) { return version == nullptr || strncmp(version, than, 3) > 0; }

using EngineText = std::unique_ptr<char, void (*)(void*)>;
// Ties the text to engine_delete, so that the early error returns below free it as well. A null
// text gives an empty holder, and callers test for that to notice a failed allocation.
EngineText owned(char* text) { return EngineText(text, engine_delete); }

// A text too long for its 2-byte field is an error: a shortened one would lose data.
QBIOStatus write_string(const char* text, QBStream* stream) {
  // 65534 characters and the NUL make 65535, the largest value the 2-byte length can hold; one
  // character more would wrap it to 0. A null text skips the test.
  if (text != nullptr && strlen(text) > kShortStringLimit) return QBIOStatus::kError;
  return io_write_string(text, stream, 2);
}

// A string of exactly `length` bytes and its NUL, enciphered under QBfilekey like
// every other string; the bytes may hold any value, a NUL among them too.
QBIOStatus write_counted(const char* bytes, uint32_t length, QBStream* stream) {
  // The stored length counts the NUL: 10 bytes give a field of 11, and 11 bytes follow it. The
  // cast keeps 16 bits, so `length` must not exceed 65534.
  QBIOStatus status = io_write_u16(static_cast<uint16_t>(length + 1), stream);
  if (status != QBIOStatus::kNormal) return status;
  if (QBfilekey == nullptr) {
    status = io_write(bytes, 1, length, stream);
    return status == QBIOStatus::kNormal ? io_write_u8(0, stream) : status;
  }
  // The encoder is given the byte count because the bytes may contain a NUL, where strlen would
  // stop. Exactly length + 1 bytes of its result are written, as many as the length field has
  // announced.
  EngineText scrambled = owned(scramble_encode_keyed(bytes, length, QBfilekey));
  if (scrambled == nullptr) return QBIOStatus::kError;
  return io_write(scrambled.get(), 1, length + 1, stream);
}

// Reads a string keeping its byte count (`length` without the NUL), so that a key
// text with a NUL among its scrambled bytes still counts whole.
QBIOStatus read_counted(QBOwnedText& text, uint32_t& length, QBStream* stream) {
  text.reset();
  length = 0;
  uint16_t n = 0;
  QBIOStatus status = io_read_u16(n, stream);
  // A field of 0 is a missing string and leaves `text` null. A field of 1 is an empty string,
  // which does get a buffer. `length` is 0 in both cases, so it cannot tell them apart.
  if (status != QBIOStatus::kNormal || n == 0) return status;
  // The announced size is compared with what the stream holds before memory is taken, so a length
  // that runs past the end fails here without an allocation.
  if (!io_stream_holds(stream, n)) return QBIOStatus::kError;
  char* buffer = static_cast<char*>(engine_malloc(n));
  if (buffer == nullptr) return QBIOStatus::kError;
  uint32_t count = n;
  status = io_read(buffer, 1, count, stream);
  if (status != QBIOStatus::kNormal || count != n) {
    engine_delete(buffer);
    return QBIOStatus::kError;
  }
  buffer[n - 1] = '\0';
  // Deciphering has to come before the Mac conversion. The conversion replaces character codes,
  // and enciphered bytes changed that way would no longer decode under the key.
  if (QBfilekey != nullptr) scramble_decode_keyed(buffer, QBfilekey, n);
  if (QBmacfile) io_mac_to_iso(buffer, n - 1u);
  text.reset(buffer);
  length = n - 1u;
  return QBIOStatus::kNormal;
}

QBIOStatus write_color(const QBColor& color, const char* name, QBStream* stream) {
  QBIOStatus status = io_write_u16(color.red, stream);
  if (status == QBIOStatus::kNormal) status = io_write_u16(color.green, stream);
  if (status == QBIOStatus::kNormal) status = io_write_u16(color.blue, stream);
  if (status == QBIOStatus::kNormal) status = write_string(name, stream);
  return status;
}

// Reads the fields in the order write_color stored them. The pixel is not part of the record; it
// is reset even after a failed read, so that no earlier value passes for an allocated one.
QBIOStatus read_color(QBColor& color, char*& name, QBStream* stream) {
  QBIOStatus status = io_read_u16(color.red, stream);
  if (status == QBIOStatus::kNormal) status = io_read_u16(color.green, stream);
  if (status == QBIOStatus::kNormal) status = io_read_u16(color.blue, stream);
  if (status == QBIOStatus::kNormal) status = io_read_string(name, stream, 2);
  // Allocated by the display when the stack opens.
  color.pixel = QB_PIXEL_UNALLOCATED;
  return status;
}

}  // namespace

// Writes the tag, the base record, the stack's own fields, the property sets and the children,
// stopping at the first error. The two forms differ in where the key text and the digest stand:
// before the base record in the protected form, because the reader needs the digest to decipher
// what follows, and after it in the plain form. The previous QBfilekey comes back on return, which
// matters when a main stack writes several substacks in turn.
QBIOStatus QBStack::writeRecord(QBStream* stream) {
  leaveEditBackground();
  QBSavedGlobal<const char*> key(QBfilekey, QBfilekey);
  // The flag must agree with the pointer before the base record goes out. writeOwnFields decides
  // by the pointer whether to write the colors, but readOwnFields decides by the flag, and a
  // mismatch would shift everything read after them.
  setFlag(link_colors_ != nullptr, QB_STACK_LINK_COLORS);
  QBIOStatus status;
  if (password_digest_ != nullptr) {
    status = io_write_u8(QB_TAG_PROTECTED_STACK, stream);
    if (status == QBIOStatus::kNormal) {
      const uint32_t key_length = key_text_ != nullptr ? static_cast<uint32_t>(strlen(key_text_.get())) : 0;
      // Key texts of exactly 9 characters get the extra scrambling under kKeyTextKey; those of
      // another length, and a null one, are written as ordinary strings.
      if (key_length == kScrambledKeyLength) {
        char stored[kScrambledKeyLength + 1];
        EngineText scrambled = owned(scramble_encode_keyed(key_text_.get(), kScrambledKeyLength, kKeyTextKey));
        if (scrambled == nullptr) return QBIOStatus::kError;
        memcpy(stored, scrambled.get(), kScrambledKeyLength);
        // The tenth byte makes the stored length 10 instead of 9, and readRecord recognises the
        // scrambled form by that length. Its value carries nothing: the reader overwrites it with
        // a NUL.
        stored[kScrambledKeyLength] = '0';
        status = write_counted(stored, kScrambledKeyLength + 1, stream);
      } else {
        status = write_string(key_text_.get(), stream);
      }
    }
    if (status == QBIOStatus::kNormal) status = write_string(password_digest_.get(), stream);
    // The switch comes after the key text and the digest are written, since a reader cannot
    // decipher the digest with the digest itself. From here on the strings of this stack, its
    // children and its plain substacks are enciphered with it. The global points into
    // password_digest_, which must therefore stay unchanged until the record is finished.
    QBfilekey = password_digest_.get();
    if (status == QBIOStatus::kNormal) status = QBObject::writeRecord(stream);
  } else {
    status = io_write_u8(QB_TAG_STACK, stream);
    if (status == QBIOStatus::kNormal) status = QBObject::writeRecord(stream);
    // Two null strings fill the places of the key text and the digest, which readRecord reads at
    // this point of a plain record.
    if (status == QBIOStatus::kNormal) status = io_write_string(nullptr, stream, 2);
    if (status == QBIOStatus::kNormal) status = io_write_string(nullptr, stream, 2);
  }
  if (status == QBIOStatus::kNormal) status = writeOwnFields(stream);
  if (status == QBIOStatus::kNormal) status = writePropertySets(stream);
  if (status == QBIOStatus::kNormal) status = writeChildren(stream);
  return status;
}

// The record does not name its fields, so their order and the conditions on the optional ones must
// match readOwnFields exactly. A field added here needs its counterpart there, with a version or
// flag test that keeps older files readable.
QBIOStatus QBStack::writeOwnFields(QBStream* stream) {
  QBIOStatus status = io_write_u32(icon_id_, stream);
  if (status == QBIOStatus::kNormal && (flags_ & QB_STACK_TITLE) != 0) status = write_string(title_.get(), stream);
  if (status == QBIOStatus::kNormal && (flags_ & QB_STACK_DECORATIONS) != 0) {
    status = io_write_u16(decorations_, stream);
    // The shape id follows only when the numeric bit is clear and the shape bit is set. The reader
    // repeats this test on the decorations it has just read.
    if (status == QBIOStatus::kNormal && (decorations_ & QB_DECORATIONS_NUMERIC) == 0 &&
        (decorations_ & QB_DECORATIONS_SHAPE) != 0) {
      status = io_write_u32(window_shape_id_, stream);
    }
  }
  if (status == QBIOStatus::kNormal && (flags_ & QB_STACK_RESIZABLE) != 0) {
    status = io_write_u16(min_width_, stream);
    if (status == QBIOStatus::kNormal) status = io_write_u16(min_height_, stream);
    if (status == QBIOStatus::kNormal) status = io_write_u16(max_width_, stream);
    if (status == QBIOStatus::kNormal) status = io_write_u16(max_height_, stream);
  }
  if (status == QBIOStatus::kNormal) status = write_string(externals_.get(), stream);
  if (status == QBIOStatus::kNormal) status = io_write_u16(font_count_, stream);
  for (uint16_t i = 0; status == QBIOStatus::kNormal && i < font_count_; ++i) {
    status = io_write_u16(fonts_[i].size, stream);
    if (status == QBIOStatus::kNormal) status = io_write_u16(fonts_[i].style, stream);
    if (status == QBIOStatus::kNormal) status = write_string(fonts_[i].name, stream);
  }
  if (status == QBIOStatus::kNormal && (flags_ & QB_STACK_STACK_FILES) != 0) {
    QBExecPoint text;
    // The list is rendered as text into the exec point. An empty result is written as a null
    // string, and a failure to render or copy it ends the save rather than storing an incomplete
    // list.
    if (!getStackFiles(text)) return QBIOStatus::kError;
    // The exec point's text is not NUL-terminated: the string gets a copy that is.
    EngineText line = owned(util_clone_text(text.getString()));
    if (line == nullptr) return QBIOStatus::kError;
    status = write_string(text.length != 0 ? line.get() : nullptr, stream);
  }
  if (status == QBIOStatus::kNormal && (flags_ & QB_STACK_MENUBAR) != 0) status = write_string(menubar_.get(), stream);
  if (status == QBIOStatus::kNormal && link_colors_ != nullptr) {
    status = write_color(link_colors_->link, link_colors_->linkName, stream);
    if (status == QBIOStatus::kNormal) status = write_color(link_colors_->hilite, link_colors_->hiliteName, stream);
    if (status == QBIOStatus::kNormal) status = write_color(link_colors_->visited, link_colors_->visitedName, stream);
    if (status == QBIOStatus::kNormal) status = io_write_u8(link_colors_->underline, stream);
  }
  return status;
}

// No count and no end mark is written for the children: readChildren tells them apart by their
// tags and stops at the first foreign one. The rings are circular, so each walk starts from a head
// that is not null and ends when it is back at that head.
QBIOStatus QBStack::writeChildren(QBStream* stream) {
  // Cards, then controls and groups, then the audio and the video clips, then
  // substacks, each ring in its order.
  QBIOStatus status = QBIOStatus::kNormal;
  if (cards_ != nullptr) {
    QBCard* card = cards_;
    do {
      status = card->save(stream);
      card = qb_next(card);
    } while (status == QBIOStatus::kNormal && card != cards_);
  }
  if (status == QBIOStatus::kNormal && controls_ != nullptr) {
    QBObject* element = controls_;
    do {
      // Only a control class has a record of its own.
      QBControl* control = dynamic_cast<QBControl*>(element);
      // An element that is no QBControl fails the save, so that it is not silently missing from
      // the file.
      status = control != nullptr ? control->save(stream) : QBIOStatus::kError;
      element = qb_next(element);
    } while (status == QBIOStatus::kNormal && element != controls_);
  }
  for (QBClip* ring : {audio_clips_, video_clips_}) {
    QBClip* clip = ring;
    // Skips an empty ring, and also keeps the video clips from being written after the audio clips
    // have failed.
    if (status != QBIOStatus::kNormal || clip == nullptr) continue;
    do {
      status = clip->save(stream);
      clip = qb_next(clip);
    } while (status == QBIOStatus::kNormal && clip != ring);
  }
  if (status == QBIOStatus::kNormal && substacks_ != nullptr) {
    QBStack* sub = substacks_;
    do {
      // This stack's digest, if it has one, is still in QBfilekey here. A plain substack is thus
      // enciphered with it, and so are the key text and digest of a protected substack;
      // readSubstacks sets the same key before it reads them.
      status = sub->writeRecord(stream);
      sub = qb_next(sub);
    } while (status == QBIOStatus::kNormal && sub != substacks_);
  }
  return status;
}

// Reads one stack whose tag the caller has already taken from the stream, and leaves the substacks
// to readSubstacks. After an error the fields read so far remain in the object, so the caller
// should discard it.
QBIOStatus QBStack::readRecord(QBStream* stream, const char* version, uint8_t tag) {
  QBSavedGlobal<const char*> key(QBfilekey, QBfilekey);
  QBIOStatus status;
  uint32_t key_length = 0;
  if (tag == QB_TAG_PROTECTED_STACK) {
    {
      // Both strings are read with the Mac conversion switched off, because it would alter the
      // scrambled bytes of the key text before they are decoded below.
      QBSavedGlobal<bool> mac(QBmacfile, false);
      status = read_counted(key_text_, key_length, stream);
      if (status == QBIOStatus::kNormal) status = io_read_string(password_digest_, stream, 2);
    }
    if (status != QBIOStatus::kNormal) return status;
    // The digest just read deciphers the rest of this record, children included. The saved global
    // puts the caller's key back on every return.
    QBfilekey = password_digest_.get();
    status = QBObject::readRecord(stream, version);
    setState(false, QB_STACK_UNLOCKED);
  } else {
    status = QBObject::readRecord(stream, version);
    if (status == QBIOStatus::kNormal) status = read_counted(key_text_, key_length, stream);
    if (status == QBIOStatus::kNormal) status = io_read_string(password_digest_, stream, 2);
    setState(password_digest_ == nullptr, QB_STACK_UNLOCKED);
  }
  if (status != QBIOStatus::kNormal) return status;
  // QBmacfile describes the file being read, so the stack notes the fact in its own state, where
  // it outlasts the load.
  if (QBmacfile) setState(true, QB_STACK_MAC_CHARSET);
  // Undoes the second scrambling of a 9-character key text. The length field was 11, so key_length
  // is 10; the marker at index 9 becomes the NUL, and the 10 bytes are then decoded in place. The
  // layer under QBfilekey, if there was one, is already gone, removed by read_counted.
  if (key_length == kScrambledKeyLength + 1) {
    key_text_.get()[kScrambledKeyLength] = '\0';
    scramble_decode_keyed(key_text_.get(), kKeyTextKey, kScrambledKeyLength + 1);
  }
  status = readOwnFields(stream, version);
  if (status == QBIOStatus::kNormal) status = readPropertySets(stream);
  if (status == QBIOStatus::kNormal) status = readChildren(stream, version);
  return status;
}

// Needs flags_ in place, which is why readRecord calls it after the base record. Fields that an
// older version did not store are left unread, since reading them would consume the bytes of the
// next field.
QBIOStatus QBStack::readOwnFields(QBStream* stream, const char* version) {
  QBIOStatus status = io_read_u32(icon_id_, stream);
  if (status != QBIOStatus::kNormal) return status;
  if (newer_than(version, "1.0")) {
    if ((flags_ & QB_STACK_TITLE) != 0) status = io_read_string(title_, stream, 2);
    if (status == QBIOStatus::kNormal && (flags_ & QB_STACK_DECORATIONS) != 0) {
      status = io_read_u16(decorations_, stream);
      if (status == QBIOStatus::kNormal && (decorations_ & QB_DECORATIONS_NUMERIC) == 0 &&
          (decorations_ & QB_DECORATIONS_SHAPE) != 0) {
        status = io_read_u32(window_shape_id_, stream);
      }
    }
    if (status != QBIOStatus::kNormal) return status;
  } else {
    // No title or decorations were read, so the flags are cleared too; otherwise the next save
    // would write fields that have no value.
    setFlag(false, QB_STACK_TITLE | QB_STACK_DECORATIONS);
  }
  // This has to happen before the link color flag is tested further down: in a file of version 2.2
  // or older that bit does not announce colors, and reading them would run into the property sets.
  if (!newer_than(version, "2.2")) setFlag(false, kFlagsBefore23);
  if ((flags_ & QB_STACK_RESIZABLE) != 0) {
    status = io_read_u16(min_width_, stream);
    if (status == QBIOStatus::kNormal) status = io_read_u16(min_height_, stream);
    if (status == QBIOStatus::kNormal) status = io_read_u16(max_width_, stream);
    if (status == QBIOStatus::kNormal) status = io_read_u16(max_height_, stream);
    if (status != QBIOStatus::kNormal) return status;
    // Only the exact pair is replaced: 1280 by 1024 becomes 65535 by 65535, while 1280 by 900
    // stays as it is.
    if (max_width_ == kOldMaxWidth && max_height_ == kOldMaxHeight) {
      max_width_ = 65535;
      max_height_ = 65535;
    }
  }
  status = io_read_string(externals_, stream, 2);
  if (status != QBIOStatus::kNormal) return status;
  if (newer_than(version, "1.3")) {
    uint16_t count = 0;
    status = io_read_u16(count, stream);
    if (status != QBIOStatus::kNormal) return status;
    if (count != 0) {
      // The count is bounded by what the stream holds before the table is made.
      if (!io_stream_holds(stream, count * kFontEntryBytes)) return QBIOStatus::kError;
      fonts_ = engine_alloc_array<QBStackFont>(count);
      if (fonts_ == nullptr) return QBIOStatus::kError;
      for (uint16_t i = 0; i < count; ++i) {
        // Entries go in at font_count_, which grows only after an entry is read whole, so after an
        // error it counts just the complete ones. The table has room for `count` entries from
        // index 0, hence font_count_ must be 0 on entry.
        QBStackFont& entry = fonts_[font_count_];
        entry = QBStackFont{};
        status = io_read_u16(entry.size, stream);
        if (status == QBIOStatus::kNormal) status = io_read_u16(entry.style, stream);
        if (status == QBIOStatus::kNormal) status = io_read_string(entry.name, stream, 2);
        if (status != QBIOStatus::kNormal) return status;
        ++font_count_;
      }
    }
  }
  if ((flags_ & QB_STACK_STACK_FILES) != 0) {
    char* text = nullptr;
    status = io_read_string(text, stream, 2);
    // Takes over the text before the status is tested, so it is freed on the error returns too. It
    // is also freed at the end of this block, after setStackFiles has used it.
    EngineText held = owned(text);
    if (status != QBIOStatus::kNormal) return status;
    if (!setStackFiles(text)) return QBIOStatus::kError;
  }
  if ((flags_ & QB_STACK_MENUBAR) != 0) {
    status = io_read_string(menubar_, stream, 2);
    if (status != QBIOStatus::kNormal) return status;
  }
  if ((flags_ & QB_STACK_LINK_COLORS) != 0) {
    link_colors_ = new QBLinkColors;
    if (link_colors_ == nullptr) return QBIOStatus::kError;
    status = read_color(link_colors_->link, link_colors_->linkName, stream);
    if (status == QBIOStatus::kNormal) status = read_color(link_colors_->hilite, link_colors_->hiliteName, stream);
    if (status == QBIOStatus::kNormal) status = read_color(link_colors_->visited, link_colors_->visitedName, stream);
    if (status == QBIOStatus::kNormal) status = io_read_u8(link_colors_->underline, stream);
  }
  return status;
}

// Takes one tag at a time and hands the rest of the child to the class that the tag belongs to. A
// child joins the stack only after it has loaded completely; those added before an error stay with
// the stack.
QBIOStatus QBStack::readChildren(QBStream* stream, const char* version) {
  for (;;) {
    uint8_t tag = 0;
    QBIOStatus status = io_read_u8(tag, stream);
    if (status != QBIOStatus::kNormal) return status;
    if (tag == QB_TAG_CARD) {
      std::unique_ptr<QBCard> card(new QBCard);
      if (card == nullptr) return QBIOStatus::kError;
      // The card reads as one of this stack, so that its references find the controls.
      card->setOwner(this);
      status = card->load(stream, version);
      if (status != QBIOStatus::kNormal) return status;
      // Until this point the unique_ptr deletes a card that failed to load; now the stack takes it
      // over.
      appendCard(card.release());
    } else if (QBControl::isControlTag(tag)) {
      QBControl* control = nullptr;
      status = QBControl::readByTag(tag, stream, version, this, control);
      if (status != QBIOStatus::kNormal) return status;
      addControl(control);
    } else if (QBClip::isClipTag(tag)) {
      QBClip* clip = nullptr;
      status = QBClip::readByTag(tag, stream, version, this, clip);
      if (status != QBIOStatus::kNormal) return status;
      appendClip(clip);
    } else {
      // A tag that starts no child ends the stack's record; the caller reads it again.
      return os_seek_cur(stream, -1) == QBIOStatus::kNormal ? QBIOStatus::kNormal : QBIOStatus::kError;
    }
  }
}

// To be called on the main stack after its readRecord, because the key comes from the digest read
// there. In files of version 1.0 or older the key in force is left alone.
QBIOStatus QBStack::readSubstacks(QBStream* stream, const char* version) {
  // Plain substacks of a protected main stack are enciphered with its key.
  QBSavedGlobal<const char*> key(QBfilekey, newer_than(version, "1.0") ? password_digest_.get() : QBfilekey);
  for (;;) {
    uint8_t tag = 0;
    QBIOStatus status = io_read_u8(tag, stream);
    if (status != QBIOStatus::kNormal) return status;
    if (tag != QB_TAG_STACK && tag != QB_TAG_PROTECTED_STACK) {
      // The tag belongs to whatever follows the stacks, so it is put back for the caller. A failed
      // step back is an error, since the caller would then start one byte late.
      return os_seek_cur(stream, -1) == QBIOStatus::kNormal ? QBIOStatus::kNormal : QBIOStatus::kError;
    }
    std::unique_ptr<QBStack> sub(new QBStack);
    if (sub == nullptr) return QBIOStatus::kError;
    // The substack reads as one of this stack, so that its children find it.
    sub->setOwner(this);
    // readRecord restores QBfilekey when it returns, so the digest of a protected substack does
    // not carry over to the next one.
    status = sub->readRecord(stream, version, tag);
    if (status != QBIOStatus::kNormal) return status;
    addSubstack(sub.release());
  }
}
