// compress and decompress: a text as one gzip member (deflate, no file name, time 0)
// and back. The member readers check every field against the data they are given.
#pragma once

#include <cstdint>

#include "core/base/qbstring.h"
#include "expressions/functions/function.h"

class QBExecPoint;

// What reading a gzip member gives.
enum QBGzipStatus : uint8_t {
  QB_GZIP_OK = 0,
  QB_GZIP_NOT_GZIP = 1,  // too short for a member, wrong magic or method, reserved flags,
                         // header fields that run past the data
  QB_GZIP_CORRUPT = 2,   // the deflate data, its CRC-32 or its length do not hold
  QB_GZIP_NO_MEMORY = 3,
};

// The member of `data` becomes the exec point's text (kind string); false when memory
// ran out or deflating failed. `data` may lie in the exec point's own buffer.
bool gzip_compress(const QBString& data, QBExecPoint& ep);
// The data of the member in `data` becomes the exec point's text (kind string) when
// the status is QB_GZIP_OK; otherwise the exec point is unchanged. `data` may lie in
// the exec point's own buffer.
QBGzipStatus gzip_decompress(const QBString& data, QBExecPoint& ep);

// compress(data)
class QBCompress final : public QBFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param data_;
};

// decompress(member)
class QBDecompress final : public QBFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param data_;
};
