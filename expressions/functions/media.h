// The functions of the media: the visual effects and version of QuickTime (which
// these platforms do not have), the sound recorder's compressors and input level
// (no recorder exists without QuickTime: "could not initialize quicktime"), the
// sound playing and the movies playing.
#pragma once

#include "expressions/functions/function.h"

enum class QBMediaFact : uint8_t { QtEffects, QtVersion, RecordCompressionTypes, RecordLoudness, Sound, Movie };

class QBMediaFunction final : public QBFunction {
 public:
  explicit QBMediaFunction(QBMediaFact fact) : fact_(fact) {}
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  QBMediaFact fact_;
};
