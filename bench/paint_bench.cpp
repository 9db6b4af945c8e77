// The benchmark of painting and visual effects: the bucket's fill of a maze of one
// winding path (1000 x 1000 and 2000 x 2000, to show it grows with the pixels) next to
// one pass that reads every pixel and sets its bit, 10,000 brush stamps along a line
// on a 1024 x 768 image next to the same stamps ORed into a bitmap by a plain loop,
// and one step of each effect routine on a 1024 x 768 card of the drawing display next
// to a plain copy of the whole card. Interleaved: engine, reference, engine, ... It
// prints the medians and their ratios; a fill should grow no more than fourfold with
// the larger maze, and an effect step should stay within 3 plain copies.
//   qb_paint_bench [runs]     (5 when not given)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_timing.h"
#include "core/display/globals.h"
#include "media/effects/effect_routines.h"
#include "media/image/image.h"
#include "media/paint/flood_fill.h"
#include "media/paint/paint_state.h"
#include "media/paint/paint_tools.h"
#include "platform/raster/raster_display.h"

namespace {

[[noreturn]] void fail(const char* what) {
  fprintf(stderr, "qb_paint_bench: %s\n", what);
  exit(1);
}

volatile uint64_t sink = 0;

constexpr uint32_t kWall = 0x000000;
constexpr uint32_t kFree = 0xFFFFFF;

// Walls on every odd row, open at alternate ends: one path through all of it.
QBImageBufferPtr maze(uint32_t size) {
  QBImageBufferPtr image = image_make_buffer(32, size, size, 0xFF);
  if (image == nullptr) fail("no memory for the maze");
  for (uint32_t y = 1; y < size; y += 2) {
    const uint32_t gap = (y / 2) % 2 == 0 ? size - 1 : 0;
    for (uint32_t x = 0; x < size; ++x) {
      if (x != gap) image_row32(*image, y)[x] = kWall;
    }
  }
  return image;
}

// The least a fill must do: look at every pixel and set the bits of the free ones.
void every_pixel(const QBImageBuffer& image, QBImageBuffer& fill) {
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint32_t* row = image_row32(image, y);
    for (uint32_t x = 0; x < image.width; ++x) {
      if ((row[x] & 0xFFFFFF) == kFree) image_set_bit(fill, x, y, true);
    }
  }
}

void row(const char* name, const char* size, double engine, double reference) {
  printf("%-14s %12s %10.5f %10.5f %7.2f\n", name, size, engine, reference, engine / reference);
}

void bench_fill(int runs) {
  double last = 0;
  for (uint32_t size : {1000u, 2000u}) {
    QBImageBufferPtr image = maze(size);
    std::vector<double> e, r;
    for (int i = 0; i < runs; ++i) {
      QBImageBufferPtr fill = image_make_buffer(1, size, size, 0);
      e.push_back(bench_seconds_of([&] { image_flood_fill(*image, kFree, *fill, 0, 0); }));
      sink = sink + fill->data[0];
      QBImageBufferPtr plain = image_make_buffer(1, size, size, 0);
      r.push_back(bench_seconds_of([&] { every_pixel(*image, *plain); }));
      sink = sink + plain->data[0];
    }
    char label[32];
    snprintf(label, sizeof label, "%u x %u", size, size);
    const double engine = bench_median(e);
    row("bucket fill", label, engine, bench_median(r));
    if (last > 0) printf("%-14s %12s %10.2f (pixels x 4)\n", "  growth", "", engine / last);
    last = engine;
  }
}

void bench_brush(int runs) {
  constexpr uint32_t kStamps = 10000;
  std::vector<double> e, r;
  for (int i = 0; i < runs; ++i) {
    QBImage image;
    image.setRect(QBRectangle{0, 0, 1024, 768});
    if (!image.makeEditable()) fail("no memory for the image");
    // A stamp at each point of a line that goes back and forth across the image.
    e.push_back(bench_seconds_of([&] {
      paint_begin(image, QB_TOOL_BRUSH, 1, 10, 10);
      for (uint32_t k = 1; k < kStamps; ++k) {
        const auto x = static_cast<int16_t>(10 + (k % 1000));
        const auto y = static_cast<int16_t>(10 + (k / 1000) * 70);
        paint_drag(image, x, y);
      }
      paint_end(image);
    }));
    image.freeUndo(nullptr);
    // The same stamps of an 8 x 8 shape ORed into a bitmap of the image's size.
    QBImageBufferPtr cover = image_make_buffer(1, 1024, 768, 0);
    r.push_back(bench_seconds_of([&] {
      for (uint32_t k = 0; k < kStamps; ++k) {
        const uint32_t ox = 6 + (k % 1000);
        const uint32_t oy = 6 + (k / 1000) * 70;
        for (uint32_t j = 0; j < 8; ++j) {
          for (uint32_t s = 0; s < 8; ++s) image_set_bit(*cover, ox + s, oy + j, true);
        }
      }
    }));
    sink = sink + cover->data[0];
  }
  paint_reset();
  row("brush stamps", "10,000", bench_median(e), bench_median(r));
}

void bench_effects(int runs) {
  QBRasterDisplay display;
  if (!display.open()) fail("the drawing display does not open");
  QBscreen = &display;
  constexpr uint16_t kW = 1024, kH = 768;
  QBDrawable* window = display.createPixmap(kW, kH, 32, false);
  QBDrawable* pixmap = display.createPixmap(kW, kH, 32, false);
  if (window == nullptr || pixmap == nullptr) fail("no pixmaps");
  const QBRectangle card{0, 0, kW, kH};
  const struct {
    const char* name;
    uint32_t effect;
    uint32_t direction;
  } effects[] = {
      {"barn door", QB_EFFECT_BARN_DOOR, QB_EFFECT_OPEN}, {"checkerboard", QB_EFFECT_CHECKERBOARD, 0},
      {"dissolve", QB_EFFECT_DISSOLVE, 0},                {"iris", QB_EFFECT_IRIS, QB_EFFECT_OPEN},
      {"push", QB_EFFECT_PUSH, QB_EFFECT_LEFT},           {"reveal", QB_EFFECT_REVEAL, QB_EFFECT_LEFT},
      {"scroll", QB_EFFECT_SCROLL, QB_EFFECT_LEFT},       {"shrink", QB_EFFECT_SHRINK, QB_EFFECT_BOTTOM},
      {"stretch", QB_EFFECT_STRETCH, QB_EFFECT_TOP},      {"venetian", QB_EFFECT_VENETIAN, 0},
      {"wipe", QB_EFFECT_WIPE, QB_EFFECT_LEFT},           {"zoom", QB_EFFECT_ZOOM, QB_EFFECT_OPEN},
  };
  // Every routine runs its whole course in this many steps; the time is per step.
  constexpr uint32_t kSteps = 50;
  constexpr uint32_t kTotal = 1000;
  for (const auto& fx : effects) {
    std::vector<double> e, r;
    for (int i = 0; i < runs; ++i) {
      e.push_back(bench_seconds_of([&] {
                    QBEffectRoutine routine(display, window, pixmap, card, fx.effect, fx.direction,
                                            QBPoint{kW / 2, kH / 2});
                    routine.step(0, kTotal);
                    for (uint32_t s = 1; s <= kSteps; ++s) routine.step(s * kTotal / kSteps, kTotal);
                  }) /
                  kSteps);
      r.push_back(bench_seconds_of([&] {
                    for (uint32_t s = 1; s <= kSteps; ++s) display.copyArea(pixmap, window, 0, 0, kW, kH, 0, 0, 3);
                  }) /
                  kSteps);
    }
    row(fx.name, "1024 x 768", bench_median(e), bench_median(r));
  }
  display.freePixmap(window);
  display.freePixmap(pixmap);
  QBscreen = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? atoi(argv[1]) : 5;
  if (runs < 1) fail("the number of runs must be at least 1");
  printf("%-14s %12s %10s %10s %7s\n", "work", "size", "engine", "reference", "ratio");
  bench_fill(runs);
  bench_brush(runs);
  printf("%-14s %12s %10s %10s %7s\n", "effect step", "", "", "copy", "");
  bench_effects(runs);
  return sink == 42 ? 1 : 0;
}
