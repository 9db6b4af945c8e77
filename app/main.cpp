// The program's entry: the command-line words as they are and the environment go to
// the engine's start-up; then the main loop and shutdown.
#include <cstdio>

#include "controls/field/field.h"
#include "core/base/globals.h"
#include "core/engine/connect.h"
#include "core/engine/startup.h"
#include "media/image/connect.h"
#include "objects/dispatch/engine_services.h"
#include "objects/stack/stack_services.h"
#include "platform/env.h"
#include "platform/os.h"

int main(int argc, char** argv) {
  engine_connect_layers();
  stack_connect_services();
  controls_connect_readers();
  dispatch_connect_engine();
  media_connect_services();
  os_watch_interrupt();
  if (!engine_startup(argc, argv, os_environment(), nullptr)) {
    fflush(stdout);
    fprintf(stderr, "%s: Initialization Error\n", QBcmdname != nullptr ? QBcmdname : "qb");
    return 255;
  }
  const int loop = engine_main_loop();
  const int32_t status = engine_shutdown(loop);
  fflush(stdout);
  return static_cast<int>(status & 0xff);
}
