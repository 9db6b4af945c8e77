// The benchmark of the drawing display: filling a 1024 x 768 window, copying it plain
// and through a mask, drawing 10,000 lines and 100,000 characters of text, each next
// to the machine's own bound for the same bytes (memset for a fill, memcpy for a copy),
// interleaved: display, bound, display, ... The ratio is the display's median over the
// bound's; a fill or a plain copy should stay within 2. Each size is run at 512 x 384
// and at 1024 x 768, whose times should differ by about 4 (growth linear in pixels).
//   qb_drawing_bench [runs]     (7 when not given)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "core/display/globals.h"
#include "platform/raster/ink.h"
#include "platform/raster/raster_display.h"

namespace {



QBColor color(uint32_t pixel) {
  QBColor c;
  c.pixel = pixel;
  c.flags = QB_COLOR_ALL;
  return c;
}

// Keeps the bound's work from being optimised away.
volatile uint32_t sink = 0;

// Passing {} as bound_work drops the bound and the ratio. At least one run is needed, since the
// median reads the middle of the sorted times: index 3 of 7.
void report(const char* name, int runs, const std::function<void()>& display_work,
            const std::function<void()>& bound_work) {
  std::vector<double> display_times;
  std::vector<double> bound_times;
  for (int i = 0; i < runs; ++i) {
    display_times.push_back(bench_seconds_of(display_work));
    if (bound_work) bound_times.push_back(bench_seconds_of(bound_work));
  }
  const double d = bench_median(display_times);
  if (bound_work) {
    const double b = bench_median(bound_times);
    // A bound too quick for the clock gives 0, and the ratio is then printed as 0.00 instead of
    // dividing by it.
    printf("%-28s %10.6f s   bound %10.6f s   ratio %6.2f\n", name, d, b, b > 0 ? d / b : 0.0);
  } else {
    printf("%-28s %10.6f s\n", name, d);
  }
}

void run_size(QBRasterDisplay& display, uint16_t width, uint16_t height, int runs) {
  printf("\n%u x %u\n", width, height);
  QBDrawable* window = display.createWindow(QBRectangle{0, 0, width, height}, 1, 0, 0, false);
  QBDrawable* source = display.createPixmap(width, height, 32, false);
  QBDrawable* mask = display.createPixmap(width, height, 1, false);
  if (window == nullptr || source == nullptr || mask == nullptr) {
    fprintf(stderr, "qb_drawing_bench: no surfaces of %u x %u\n", width, height);
    exit(1);
  }
  // The bound uses one 32-bit word per pixel: 786,432 words, or 3,145,728 bytes, at 1024 x 768.
  const size_t words = static_cast<size_t>(width) * height;
  std::vector<uint32_t> bound_from(words, 0x123456);
  std::vector<uint32_t> bound_to(words, 0);
  const QBRectangle all{0, 0, width, height};

  // The mask is filled with one value and the arc drawn over it in the other, so the masked copy
  // meets both values and a curved edge.
  display.setDrawable(mask, false);
  display.setForeground(color(0xFFFFFF));
  display.fillRect(all);
  display.setForeground(color(0));
  display.fillArc(all, 0, 360);
  display.setDrawable(source, false);
  display.setForeground(color(0x336699));
  display.fillRect(all);
  // No test below chooses a drawable, so the window must be the target from here on.
  display.setDrawable(window, false);

  // Display and bound both advance this counter, so each run fills with a new value: the display
  // takes 1, 3, 5 and the bound 2, 4, 6.
  uint32_t pixel = 0;
  report("fill", runs,
         [&] {
           display.setForeground(color(++pixel & 0xFFFFFF));
           display.fillRect(all);
         },
         [&] {
           memset(bound_to.data(), static_cast<int>(++pixel & 0xFF), words * sizeof(uint32_t));
           sink = sink + bound_to[words / 2];
         });
  // The foreground is what the last fill left, 13 after 7 runs. The copy function is put back
  // inside the work because later tests do not set it.
  report("fill xor", runs, [&] {
    display.setFunction(QB_RASTER_SRC_XOR);
    display.fillRect(all);
    display.setFunction(QB_RASTER_SRC_COPY);
  }, {});
  report("copy", runs, [&] { display.copyPixmap(source, nullptr, 0, 0, width, height, 0, 0, QB_RASTER_SRC_COPY); },
         [&] {
           memcpy(bound_to.data(), bound_from.data(), words * sizeof(uint32_t));
           sink = sink + bound_to[words / 3];
         });
  report("copy through a mask", runs,
         [&] { display.copyPixmap(source, mask, 0, 0, width, height, 0, 0, QB_RASTER_SRC_COPY); },
         [&] {
           memcpy(bound_to.data(), bound_from.data(), words * sizeof(uint32_t));
           sink = sink + bound_to[words / 4];
         });

  const int lines = 10000;
  report("10,000 lines", runs, [&] {
    for (int i = 0; i < lines; ++i) {
      display.drawLine(static_cast<int16_t>(i % width), 0, static_cast<int16_t>((i * 7) % width),
                       static_cast<int16_t>(height - 1));
    }
  }, {});
  report("10,000 lines of width 3", runs, [&] {
    display.setLineAttributes(3, QB_LINE_SOLID, QB_CAP_FLAT, QB_JOIN_BEVEL);
    for (int i = 0; i < lines; ++i) {
      // These lines stop at y 60 for either size, so the window's height does not lengthen them.
      display.drawLine(static_cast<int16_t>(i % width), 0, static_cast<int16_t>((i * 7) % width), 60);
    }
    // The second size uses the same display, and its plain line test sets no width of its own, so
    // width 3 must not be left behind.
    display.setLineAttributes(0, QB_LINE_SOLID, QB_CAP_FLAT, QB_JOIN_BEVEL);
  }, {});

  QBFontMetrics* font = QBfontlist.getFont("Helvetica", 12, 0x55, false);
  const char* text = "The quick brown fox jumps over the lazy dog. 0123456789 ";
  const uint32_t length = static_cast<uint32_t>(strlen(text));
  const int characters = 100000;
  report("100,000 characters", runs, [&] {
    int drawn = 0;
    int16_t y = 14;
    // Only whole strings are drawn: 56 characters a pass makes 1,786 passes and 100,016
    // characters.
    while (drawn < characters) {
      display.drawString(2, y, text, length, font, false);
      drawn += static_cast<int>(length);
      // Baselines step by 15 and return to 14 before leaving the window: at height 384 the last is
      // 374.
      y = static_cast<int16_t>(y + 15 >= height ? 14 : y + 15);
    }
  }, {});
  report("100,000 characters measured", runs, [&] {
    uint64_t total = 0;
    for (int drawn = 0; drawn < characters; drawn += static_cast<int>(length)) total += display.textWidth(font, text, length);
    sink = sink + static_cast<uint32_t>(total);
  }, {});

  display.freePixmap(source);
  display.freePixmap(mask);
  display.destroyWindow(window);
}

}  // namespace

int main(int argc, char** argv) {
  // A word that is no number reads as 0 and is raised to 1, the fewest runs the median can take.
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
  QBRasterDisplay display;
  if (!display.open()) return 1;
  QBscreen = &display;
  run_size(display, 512, 384, runs);
  run_size(display, 1024, 768, runs);
  // The fonts are dropped while QBscreen still points to the open display.
  QBfontlist.clear();
  QBscreen = nullptr;
  return 0;
}
