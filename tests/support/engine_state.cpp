/*
 * Takes the process-wide engine state back to its starting point in two phases. The resets run
 * first, from the expression layer down to the base layer, and the connect calls follow, so that
 * no reset runs after a connection has been made.
 */
#include "support/engine_state.h"

#include "controls/button/button.h"
#include "controls/button/globals.h"
#include "controls/field/field.h"
#include "core/base/globals.h"
#include "core/display/globals.h"
#include "core/engine/connect.h"
#include "core/engine/globals.h"
#include "core/graphics/globals.h"
#include "core/script/globals.h"
#include "core/stackfile/globals.h"
#include "core/values/globals.h"
#include "expressions/base/globals.h"
#include "import/hypercard/hcimport.h"
#include "media/audio/globals.h"
#include "media/image/connect.h"
#include "media/effects/effects_player.h"
#include "media/paint/connect.h"
#include "media/paint/paint_state.h"
#include "objects/base/globals.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack_services.h"
#include "objects/control/globals.h"
#include "platform/globals.h"

// Order matters when a layer is added: its reset belongs above those of the layers whose memory it
// may hold, and its connect call after reset_base_globals.
void reset_engine_state() {
  // From the top down: an upper layer's state may still hold memory of a lower one.
  reset_expression_globals();
  reset_stack_globals();
  reset_audio_globals();
  reset_button_globals();
  reset_control_globals();
  reset_object_globals();
  paint_reset();
  reset_engine_globals();
  reset_script_globals();
  reset_display_globals();
  reset_graphics_globals();
  reset_stackfile_globals();
  reset_platform_globals();
  reset_value_globals();
  reset_base_globals();
  // What start-up connects.
  engine_connect_layers();
  stack_connect_services();
  media_connect_services();
  paint_connect_services();
  effects_connect();
  controls_connect_readers();
  QBButton::connectReader();
  hcimport_connect();
}
