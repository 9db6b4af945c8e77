// The player's tag-23 record. The first byte's bits 0-1 choose the file version
// ("1.3", "2.0", "2.4", "2.4"); the rest is the tag and the record. What reads is
// copied, written again, and has its properties read and its selection, rate,
// enabled tracks and time set as scripts would.
#include <memory>

#include "controls/player/player.h"
#include "control_record.h"
#include "core/script/expression.h"
#include "core/values/execpoint.h"
#include "fuzz_support.h"
#include "objects/stack/stack.h"
#include "platform/stream.h"

namespace {

void exercise(QBPlayer& player) {
  fuzz_check(player.getPlayRate() >= -QB_PLAYER_MAX_RATE && player.getPlayRate() <= QB_PLAYER_MAX_RATE,
             "a rate beyond the limits");
  std::unique_ptr<QBControl> copy(player.clone(false, 0));
  // fileName, then alwaysBuffer to mediaTypes, and formattedWidth and formattedHeight.
  for (uint16_t property : {uint16_t{35}, uint16_t{238}, uint16_t{452}, uint16_t{453}}) {
    QBExecPoint ep;
    player.getProperty(0, property, ep, QBString(), false);
  }
  for (uint16_t property = 314; property <= 335; ++property) {
    QBExecPoint ep;
    player.getProperty(0, property, ep, QBString(), false);
  }
  // The selection rules, the rate and the time, from values the record held.
  QBExecPoint start;
  if (player.getProperty(0, 325, start, QBString(), false) == QBEvalStatus::kOk) {
    player.setProperty(0, 326, start, QBString(), QBString(), false);
  }
  player.setPropertyText(320, "-10"_qb);
  player.setPropertyText(317, "4294967295"_qb);
  player.setPropertyText(334, "1,2"_qb);
  player.stepForward();
  player.stepBackward();
  player.play();
  player.closeMovie();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  static const char* const versions[] = {"1.3", "2.0", "2.4", "2.4"};
  QBStack stack;
  std::unique_ptr<QBControl> control = fuzz_read_control(data, size, versions, &stack, QB_TAG_PLAYER);
  if (auto* player = dynamic_cast<QBPlayer*>(control.get())) exercise(*player);
  return 0;
}
