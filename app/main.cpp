// The program's entry: the command-line words (on Windows as the engine splits the
// system's command line) and the environment go to the engine's start-up; then the main
// loop and shutdown.
#include <cstdio>

#include "controls/button/button.h"
#include "controls/field/field.h"
#include "core/base/globals.h"
#include "core/display/globals.h"
#include "core/engine/connect.h"
#include "core/engine/globals.h"
#include "core/engine/startup.h"
#include "import/hypercard/hcimport.h"
#include "media/image/connect.h"
#include "media/effects/effects_player.h"
#include "media/paint/connect.h"
#include "objects/dispatch/engine_services.h"
#include "objects/stack/stack_services.h"
#include "platform/env.h"
#include "platform/os.h"
#include "platform/raster/screen.h"
#ifdef _WIN32
#include "platform/command_line.h"
#include "platform/program.h"
#endif


int main(int argc, char** argv) {
  engine_connect_layers();
  stack_connect_services();
  controls_connect_readers();
  QBButton::connectReader();
  dispatch_connect_engine();
  media_connect_services();
  paint_connect_services();
  effects_connect();
  hcimport_connect();
  os_watch_interrupt();
  os_watch_signals();
  QBmakescreen = platform_make_screen;
  QBmakeprinter = platform_make_printer;
  // What the user does to the windows of the screen reaches the stacks.
  dispatch_connect_window_events();
  os_ignore_write_signals();
#ifdef _WIN32
  // The words as the engine splits the system's command line, not as the C library does.
  char* words[QB_MAX_ARGUMENTS];
  argc = os_program_words(words, QB_MAX_ARGUMENTS);
  argv = words;
#endif
  if (!engine_startup(argc, argv, os_environment(), nullptr)) {
    fflush(stdout);
    // The usage was what the words asked for, not a failed start.
    if (QBusageasked) return 0;
#ifdef _WIN32
    char text[400];
    w32_startup_failure_text(argc, argv, text, sizeof text);
    os_report_startup_failure(text, QBnoui);
#else
    fprintf(stderr, "%s: Initialization Error\n", QBcmdname != nullptr ? QBcmdname : "qb");
#endif
    return 255;
  }
  const QBMessageStatus loop = engine_main_loop();
  const int32_t status = engine_shutdown(loop);
  // Output that never reached its reader is a failure whatever quit said.
  const bool lost = fflush(stdout) != 0 || ferror(stdout) != 0 || QBstdoutlost;
  os_finish_end_request();
  const int code = static_cast<int>(status & 0xff);
  return lost && code == 0 ? 1 : code;
}
