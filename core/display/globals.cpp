#include "core/display/globals.h"

namespace {

// Start-up values.
constexpr uint16_t kStartLookAndFeel = 5;

}  // namespace

QBDisplay* QBscreen = nullptr;
QBDisplay* QBprinter = nullptr;
uint8_t QBmodifierstate = 0;
bool QBnoui = false;
uint16_t QBlookandfeel = kStartLookAndFeel;

void reset_display_globals() {
  QBscreen = nullptr;
  QBprinter = nullptr;
  QBmodifierstate = 0;
  QBnoui = false;
  QBlookandfeel = kStartLookAndFeel;
}
