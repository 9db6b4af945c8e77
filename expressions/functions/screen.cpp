/*
 * Answers one fact about the display, chosen by fact_, and lists the colour names the display
 * knows. Without a display the answer is empty and not an error. The centre and the rectangle are
 * formatted in a local buffer and share the copy after the switch, while the other facts return
 * from their own case.
 */
#include "expressions/functions/screen.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/values/execpoint.h"
#include "expressions/base/operands.h"

namespace {

// The colour classes by the number the display gives.
constexpr QBString kVisualClasses[] = {"StaticGray"_qb, "GrayScale"_qb, "StaticColor"_qb,
                                       "PseudoColor"_qb, "TrueColor"_qb, "DirectColor"_qb};

}  // namespace

QBEvalStatus QBScreenFunction::eval(QBExecPoint& ep) {
  QBDisplay* screen = QBscreen;
  if (screen == nullptr) {
    ep.clear();
    return QBEvalStatus::kOk;
  }
  char text[48];
  int n = 0;
  switch (fact_) {
    case QBScreenFact::Colors:
      // Worked out as a double, which holds the count where 32 bits would not: depth 24 gives
      // 16777216 and depth 32 gives 4294967296.
      set_number_result(ep, std::pow(2.0, screen->getDepth()));
      return QBEvalStatus::kOk;
    case QBScreenFact::Depth:
      ep.setInt(screen->getDepth());
      return QBEvalStatus::kOk;
    case QBScreenFact::Loc:
      // The halves are whole numbers, rounded down: 1365 by 768 gives 682,384.
      n = snprintf(text, sizeof text, "%u,%u", screen->getWidth() / 2u, screen->getHeight() / 2u);
      break;
    case QBScreenFact::Rect:
      n = snprintf(text, sizeof text, "0,0,%u,%u", unsigned{screen->getWidth()}, unsigned{screen->getHeight()});
      break;
    case QBScreenFact::Name: {
      const char* name = screen->getDisplayName();
      if (!ep.copyString(name != nullptr ? name : "", name != nullptr ? static_cast<uint32_t>(strlen(name)) : 0)) {
        QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
        return QBEvalStatus::kError;
      }
      return QBEvalStatus::kOk;
    }
    case QBScreenFact::Type: {
      const uint16_t visual = screen->getVisualClass();
      // The number indexes the table, so 3 gives PseudoColor. The bound keeps a number of 6 or
      // more from reading past the end; it gives an empty text.
      if (visual < sizeof kVisualClasses / sizeof kVisualClasses[0]) {
        set_static_text(ep, kVisualClasses[visual]);
      } else {
        ep.clear();
      }
      return QBEvalStatus::kOk;
    }
    case QBScreenFact::Vendor:
      ep.clear();
      screen->getPlatform(ep);
      return QBEvalStatus::kOk;
  }
  // Only Loc and Rect arrive here, with n characters in the buffer.
  if (!ep.copyString(text, static_cast<uint32_t>(n))) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBEvalStatus QBColornames::eval(QBExecPoint& ep) {
  ep.clear();
  if (QBscreen != nullptr && !QBscreen->colorNames(ep)) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}
