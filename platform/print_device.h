// The printer's rules that need no printer: where a card placed on the paper (in
// points) lands on the printer's page (in device units), the paper size the device
// gives, the black-or-white choice of a page without colours, and the count of
// nested print jobs.
#pragma once

#include <cstdint>

// The printer's page in device units: its whole size and the unprintable offsets at
// its top-left, and its resolution.
struct QBPrintDevice {
  int32_t width = 0;
  int32_t height = 0;
  int32_t offset_x = 0;
  int32_t offset_y = 0;
  int32_t dpi_x = 72;
  int32_t dpi_y = 72;
};

// A card placed on the paper: its position inside the margins, the margins (0 while
// printing into a rectangle), the scale and the paper size, all in points.
struct QBPrintPlacement {
  double x = 0;
  double y = 0;
  double left = 0;
  double top = 0;
  double scale = 1;
  uint16_t paper_width = 612;
  uint16_t paper_height = 792;
};

struct QBDeviceRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Where the card's area (in card pixels) lands on the device: the whole card of that
// size gives the viewport, a part of it the clip. Empty when the paper has no size.
QBDeviceRect w32_print_map(const QBPrintPlacement& place, const QBPrintDevice& device, int32_t x, int32_t y,
                           int32_t width, int32_t height);

// A device extent in points: extent x 72 / dpi, held to 1-32767 (a device with no
// resolution keeps `fallback`).
uint16_t w32_print_points(int32_t extent, int32_t dpi, uint16_t fallback);

// Without colours a pixel prints black when its 16-bit channels add up to less than
// 98303, else white.
bool w32_print_is_dark(uint16_t red, uint16_t green, uint16_t blue);

// Nested print jobs: each open that succeeded counts, and only the close of the
// outermost one (or a forced close) ends the job.
class QBPrintJobDepth {
 public:
  // True when no job is open: the next open starts one.
  bool idle() const { return count_ == 0; }
  void opened() { ++count_; }
  // True when this close ends the job: the outermost one, or forced. A close with no
  // job open ends nothing.
  bool close(bool force);
  uint32_t depth() const { return count_; }

 private:
  uint32_t count_ = 0;
};
