#include "expressions/functions/media.h"

#include "core/base/globals.h"
#include "core/values/execpoint.h"
#include "expressions/base/operands.h"

QBEvalStatus QBMediaFunction::eval(QBExecPoint& ep) {
  switch (fact_) {
    case QBMediaFact::QtEffects:
      // No QuickTime: no effects.
      ep.clear();
      return QBEvalStatus::kOk;
    case QBMediaFact::QtVersion:
      set_static_text(ep, "0.0"_qb);
      return QBEvalStatus::kOk;
    case QBMediaFact::RecordCompressionTypes:
      // Sounds are recorded as they come.
      set_static_text(ep, "No compression,raw "_qb);
      return QBEvalStatus::kOk;
    case QBMediaFact::RecordLoudness:
      // Nothing records, so no level comes in.
      set_number_result(ep, 0);
      return QBEvalStatus::kOk;
    case QBMediaFact::Sound:
    case QBMediaFact::Movie:
      // There are no audio clips or players that could be playing.
      set_static_text(ep, "done"_qb);
      return QBEvalStatus::kOk;
  }
  ep.clear();
  return QBEvalStatus::kOk;
}
