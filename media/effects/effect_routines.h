// The visual effect routines: each step moves part of the new picture (a pixmap)
// onto the window that still shows the old one, by how far the effect has gone
// (elapsed of total milliseconds). A routine keeps its progress between steps; step 0
// starts it.
#pragma once

#include <cstdint>

#include "core/graphics/geometry.h"
#include "media/pixels/image_pixels.h"

class QBDisplay;
struct QBDrawable;

// Effect codes and direction words of a visual effect request.
enum QBEffectCode : uint32_t {
  QB_EFFECT_BARN_DOOR = 14,
  QB_EFFECT_DOOR = 15,
  QB_EFFECT_CHECKERBOARD = 16,
  QB_EFFECT_DISSOLVE = 17,
  QB_EFFECT_IRIS = 18,
  QB_EFFECT_PLAIN = 19,
  QB_EFFECT_PUSH = 20,
  QB_EFFECT_REVEAL = 21,
  QB_EFFECT_SCROLL = 22,
  QB_EFFECT_SHRINK = 23,
  QB_EFFECT_STRETCH = 24,
  QB_EFFECT_VENETIAN = 25,
  QB_EFFECT_BLINDS = 26,
  QB_EFFECT_WIPE = 27,
  QB_EFFECT_ZOOM = 28,
};
enum QBEffectDirection : uint32_t {
  QB_EFFECT_CLOSE = 3,
  QB_EFFECT_OPEN = 4,
  QB_EFFECT_IN = 5,
  QB_EFFECT_OUT = 6,
  QB_EFFECT_DOWN = 7,
  QB_EFFECT_LEFT = 8,
  QB_EFFECT_RIGHT = 9,
  QB_EFFECT_UP = 10,
  QB_EFFECT_BOTTOM = 11,
  QB_EFFECT_CENTER = 12,
  QB_EFFECT_TOP = 13,
};

class QBEffectRoutine {
 public:
  // `window` shows the old picture and `pixmap` holds the new one; `area` is where
  // the effect plays (the same place in both). `pointer` is the fixed point of zoom.
  QBEffectRoutine(QBDisplay& display, QBDrawable* window, QBDrawable* pixmap, const QBRectangle& area,
                  uint32_t effect, uint32_t direction, QBPoint pointer);
  ~QBEffectRoutine();
  QBEffectRoutine(const QBEffectRoutine&) = delete;
  QBEffectRoutine& operator=(const QBEffectRoutine&) = delete;

  // One step; true when it changed the window.
  bool step(uint32_t elapsed, uint32_t total);

 private:
  // f x value, in whole numbers.
  static int32_t part(int32_t value, uint32_t elapsed, uint32_t total);
  void copy(int32_t x, int32_t y, int32_t width, int32_t height);            // new picture, in place
  void move(int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx, int32_t dy);  // window to window
  void copyFrom(int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx, int32_t dy);  // new picture elsewhere
  // The part of `outer` outside `inner` from the new picture.
  void copyRing(const QBRectangle& outer, const QBRectangle& inner);
  bool barnDoor(uint32_t elapsed, uint32_t total);
  bool checkerboard(uint32_t elapsed, uint32_t total);
  bool dissolve(uint32_t elapsed, uint32_t total);
  bool iris(uint32_t elapsed, uint32_t total);
  bool slide(uint32_t elapsed, uint32_t total);  // push, reveal, scroll and wipe
  // The picture's rows scaled into `rows` rows of the window, at the top, the bottom
  // or the centre of the area.
  void putScaled(QBImageBuffer& from, int32_t rows);
  bool shrink(uint32_t elapsed, uint32_t total);
  bool stretch(uint32_t elapsed, uint32_t total);
  bool venetian(uint32_t elapsed, uint32_t total);
  bool zoom(uint32_t elapsed, uint32_t total);
  void drawOutline(const QBRectangle& outline);
  void eraseOutline(const QBRectangle& outline);

  QBDisplay& display_;
  QBDrawable* window_;   // borrowed
  QBDrawable* pixmap_;   // borrowed
  QBRectangle area_;
  uint32_t effect_;
  uint32_t direction_;
  QBPoint pointer_;
  int32_t previous_ = 0;      // the last position drawn
  QBRectangle last_rect_{};   // iris and zoom: the last rectangle
  QBImageBuffer* picture_ = nullptr;  // owned (display): the new picture (dissolve, stretch)
  QBImageBuffer* work_ = nullptr;     // owned (display): dissolve: what is put to the window
  QBImageBuffer* old_ = nullptr;      // owned (display): the old picture (shrink)
  QBDrawable* saved_ = nullptr;       // owned (display): the window before zoom
  QBRectangle outlines_[6]{};         // zoom: the last outlines drawn
  uint32_t outline_count_ = 0;
};
