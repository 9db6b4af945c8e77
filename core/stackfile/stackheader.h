// The top of a stack file: a 255-byte text header that makes the file a shell script
// running the engine, then the charset byte, the kind byte and reserved strings. The
// records follow, each after its one-byte tag; the file ends with tag 0.
#pragma once

#include <cstdint>

#include "platform/io_status.h"

struct QBStream;

// The record tags of stack files. A list of records ends at the first tag that does
// not belong to it (the reader steps back over it).
enum QBRecordTag : uint8_t {
  QB_TAG_END = 0,
  QB_TAG_STACK = 3,
  QB_TAG_CARD = 4,
  QB_TAG_GROUP = 5,
  QB_TAG_GROUP_END = 6,
  QB_TAG_OBJECT_REFERENCE = 7,
  QB_TAG_BUTTON = 8,
  QB_TAG_BUTTON_HILITE = 9,
  QB_TAG_FIELD = 10,
  QB_TAG_FIELD_TEXT = 11,
  QB_TAG_PARAGRAPH = 12,
  QB_TAG_TEXT_BLOCK = 13,
  QB_TAG_IMAGE = 14,
  QB_TAG_SCROLLBAR = 15,
  QB_TAG_MAGNIFIER = 16,
  QB_TAG_COLOR_PALETTE = 17,
  QB_TAG_GRAPHIC = 18,
  QB_TAG_EPS = 19,
  QB_TAG_AUDIO_CLIP = 20,
  QB_TAG_VIDEO_CLIP = 21,
  QB_TAG_PROTECTED_STACK = 22,
  QB_TAG_PLAYER = 23,
  QB_TAG_PROPERTY_SET = 24,
};

inline constexpr uint32_t QB_STACK_HEADER_SIZE = 255;
// The version this engine writes; files of a later one are refused.
inline constexpr char QB_STACK_FILE_VERSION[] = "2.4";

// The kind byte: the home stack's file carries two more reserved strings.
inline constexpr uint8_t QB_STACK_FILE_HOME = 1;
inline constexpr uint8_t QB_STACK_FILE_OTHER = 2;

struct QBStackFileHeader {
  char version[4] = {0, 0, 0, 0};  // three characters and a NUL ("2.4")
  uint8_t charset = 0;             // 0: this platform; else written on a Macintosh
  uint8_t kind = QB_STACK_FILE_OTHER;
};

// What reading the top of a file found.
enum QBHeaderStatus : int {
  QB_HEADER_OK = 0,
  QB_HEADER_NOT_STACK = 1,     // no tag text in the first 255 bytes: another kind of file
  QB_HEADER_TRANSFER = 2,      // line ends changed by a text-mode transfer
  QB_HEADER_NEWER = 3,         // a version after this engine's
  QB_HEADER_CORRUPTED = 4,     // a version that is no version, or the file ends early
};

// Reads from the stream's position (the file's start) to just before the main
// stack's tag.
QBHeaderStatus stackfile_read_header(QBStream* stream, QBStackFileHeader& header);
// The header as this engine writes it, the charset 0, the kind and the reserved
// strings (none). kError when a write failed.
QBIOStatus stackfile_write_header(QBStream* stream, uint8_t kind);
