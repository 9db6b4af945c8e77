#include "expressions/functions/media.h"

#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "expressions/base/operands.h"
#include "objects/base/object.h"
#include "objects/base/object_properties.h"
#include "objects/stack/clip.h"
#include "objects/stack/globals.h"
#include "objects/stack/sound_services.h"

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
      // Uncompressed is always there; no recorder can be made to list others.
      set_static_text(ep, "No compression,raw "_qb);
      if (QBresult != nullptr) QBresult->setString("could not initialize quicktime"_qb);
      return QBEvalStatus::kOk;
    case QBMediaFact::RecordLoudness:
      // Nothing records, so no level comes in.
      set_number_result(ep, 0);
      return QBEvalStatus::kOk;
    case QBMediaFact::Sound:
      if (QBsoundservices != nullptr) QBsoundservices->poll();
      if (QBplayingclip != nullptr) return qb_answer_text(ep, QBplayingclip->getName());
      set_static_text(ep, "done"_qb);
      return QBEvalStatus::kOk;
    case QBMediaFact::Movie:
      // There are no players that could be playing.
      set_static_text(ep, "done"_qb);
      return QBEvalStatus::kOk;
  }
  ep.clear();
  return QBEvalStatus::kOk;
}
