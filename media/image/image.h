// QBImage: the control that holds a picture (type 51, "image", record tag 14): icons of
// buttons, pictures on cards, animations of GIF frames. The stored form (the engine's
// own run-length layouts, or GIF, JPEG, PNG or a QuickDraw picture kept byte for byte,
// or a file name) is what the stack file keeps; the drawing form (0x00RRGGBB pixels, a
// 1-bit mask, an 8-bit alpha image and the display pixmaps made from them) is made from
// it when the image is first drawn or its pixels are asked for, and dropped when it
// closes. The record is in image_record.cpp, the properties in image_properties.cpp.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/memory.h"
#include "media/formats/decoded_image.h"
#include "media/image/image_store.h"
#include "objects/control/control.h"
#include "platform/io_status.h"

struct QBDrawable;

// Image states (the object state word).
enum QBImageState : uint32_t {
  QB_ISTATE_UNREADABLE = 0x2,        // its file could not be read
  QB_ISTATE_EDITED = 0x400000,       // pixels changed since the last store
  QB_ISTATE_START_TIMER = 0x2000000, // the frame timer starts at the next draw
  QB_ISTATE_BACKWARDS = 0x1000000,   // a palindrome runs backwards
  QB_ISTATE_PAINTING = 0x4000000,    // a paint tool's drag runs
  QB_ISTATE_MAGNIFIED = 0x4000,      // the magnifier shows it
};


inline constexpr uint16_t QB_DEFAULT_BLEND_LEVEL = 50;

class QBImage;

// What the paint tools add to an image's drawing and timers, installed by the paint
// layer above (media/paint/): null until then.
struct QBImagePaintHooks {
  void (*overlay)(QBImage& image, QBDrawContext& dc) = nullptr;  // the paint selection's outline
  bool (*timer)(QBImage& image, const char* name) = nullptr;     // true when the timer was the paint's
  void (*closing)(QBImage& image) = nullptr;                     // the image closes: its selection goes
  bool (*magnify)(QBImage& image, bool on) = nullptr;            // the magnify property opens or closes it
  void (*changed)(QBImage& image, const QBRectangle& area) = nullptr;  // painted pixels (card coordinates)
  // True when the image holds the active paint selection: copies of its pixels and
  // mask (null when memory ran out), and its rectangle (relative to the image).
  bool (*selected)(const QBImage& image, QBImageBufferPtr& pixels, QBImageBufferPtr& mask, QBRectangle& area) = nullptr;
};
inline constexpr uint8_t QB_INK_BLEND = 18;

class QBImage : public QBControl {
 public:
  // An empty image: no colours or data, hot spot 1,1, blend level 50, angle 0, no
  // frames, without showBorder and traversalOn.
  QBImage();
  // Copies the picture (blocks, mask data, hot spot, sizes, angle, blend level, file
  // name and repeat count); the copy has no users, frames or pixmaps. A source that
  // holds the active paint selection gives only the selected pixels instead: the
  // selection's rectangle, the hot spot at its centre, nothing stored yet. `ok` false
  // when memory ran out.
  QBImage(const QBImage& source, bool& ok);
  // Tells every user, last first, that the image goes.
  ~QBImage() override;

  uint16_t getType() const override { return QB_TYPE_IMAGE; }
  const char* getTypeName() const override { return "image"; }
  void open() override;
  void close() override;
  void timer(const char* name, QBParameter* params) override;
  void setRect(const QBRectangle& rect) override;
  QBEvalStatus getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                           bool effective) override;
  QBEvalStatus setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                           const QBString& index, bool effective) override;
  void draw(QBDrawContext& dc, const QBRectangle& dirty) override;
  // A point (a 1 x 1 rectangle) hits only where the shown mask is opaque.
  bool hitTest(const QBRectangle& rect) override;
  QBIOStatus save(QBStream* stream) override;
  QBControl* clone(bool attach, uint16_t how) override;

  // The record after its tag; statuses of the stack-file primitives.
  QBIOStatus load(QBStream* stream, const char* version);
  // The reader that the control layer calls for tag 14.
  static QBIOStatus readImageRecord(QBStream* stream, const char* version, QBObject* owner, QBControl*& control);
  // Installs that reader and the maker of new images (start-up and the tests' engine reset).
  static void connectReader();

  // The image of that id among the stack's controls (the icons of buttons), or null.
  static QBImage* findById(QBObject* stack, uint32_t id);

  // Objects that show the image (button icons, images in field text): told through
  // imageChanged when the shown frame changes and imageDeleted when the image goes.
  bool addUser(QBListNode* user);
  void removeUser(QBListNode* user);
  uint16_t getUserCount() const { return user_count_; }

  // The drawing form, made from the stored form when missing; false when there is
  // nothing to show or memory ran out. The buffers stay the image's.
  bool makePixels();
  const QBImageBuffer* getPixels() const { return pixels_.get(); }
  const QBImageBuffer* getMask() const { return mask_.get(); }
  const QBImageBuffer* getAlpha() const { return alpha_.get(); }
  // Drops the drawing form (the stored form stays).
  void freePixels();
  // The pixels as they are shown: turned by the angle and scaled to the rectangle when
  // its size differs; the image's own pixels otherwise. Null without pixels.
  const QBImageBuffer* getShownPixels() const { return shown_pixels_ != nullptr ? shown_pixels_.get() : pixels_.get(); }
  const QBImageBuffer* getShownMask() const { return shown_pixels_ != nullptr ? shown_mask_.get() : mask_.get(); }
  const QBImageBuffer* getShownAlpha() const { return shown_pixels_ != nullptr ? shown_alpha_.get() : alpha_.get(); }

  // Draws the part (sx, sy, width, height) of the shown pixels at (dx, dy) of the
  // context's drawable with the image's ink: a masked copy, or pixel by pixel for the
  // blend ink and for alpha images.
  void drawWithInk(QBDrawContext& dc, int32_t sx, int32_t sy, uint16_t width, uint16_t height, int32_t dx,
                   int32_t dy);
  // Draws the whole image centred on a point, without its border.
  void drawCentered(QBDrawContext& dc, int32_t cx, int32_t cy);
  // Applies the angle to the shown pixels; an image that is not locked keeps its
  // rectangle's centre and takes the turned size. `old_angle` is the angle before.
  void rotate(uint16_t old_angle);
  // Scales the shown pixels to the rectangle's size.
  void fitToRect();

  // Takes a decoded picture as the image's pixels and stores them (the form the
  // paintCompression chooses; PNG with an alpha image). False when memory ran out.
  bool takePixels(QBDecodedImage& picture);
  // The bytes of an image file, recognised by content: GIF, PNG, JPEG and pictures are
  // kept as they are, BMP, PNM, XBM and XPM decoded and stored; `mask` (or null) the
  // bytes of a PBM mask. False for bytes that are no image the engine reads.
  bool importBytes(const uint8_t* data, uint64_t length, const uint8_t* mask, uint64_t mask_length);
  // Sets the stored form from `text` bytes (the text property).
  bool setImageText(const QBString& text);
  // The stored form as an image file: 4 GIF, 5 JPEG, 7 PNG, anything else PPM; with
  // `pbm` also the mask as PBM. False when the image has no pixels or a coder failed.
  enum class ExportFormat : uint8_t { gif = 4, jpeg = 5, png = 7, ppm = 0 };
  bool exportBytes(ExportFormat format, QBImageBytes& output, QBImageBytes* pbm);

  // Painting (media/paint/). makeEditable gives the image editable pixels of its pixel
  // size with a mask and no alpha image; an image without pixels gets white,
  // transparent ones of its rectangle's size. False when none can be made.
  bool makeEditable();
  QBImageBuffer* editablePixels() { return pixels_.get(); }
  QBImageBuffer* editableMask() { return mask_.get(); }
  // Exchanges the editable pixels and mask with these (of any size; the rectangle
  // keeps its top left and takes the new size).
  void exchangeEditable(QBImageBufferPtr& pixels, QBImageBufferPtr& mask);
  // After the pixels changed: the stored form goes, the image is marked edited, and
  // the area (relative to the image) is drawn again.
  void paintChanged(const QBRectangle& area);
  // The mouse under the paint tools (media/paint/paint_tools.cpp); the other tools
  // are the control's.
  bool mouseMove(int16_t x, int16_t y) override;
  bool mouseDown(uint16_t button) override;
  bool mouseUp(uint16_t button) override;
  // A double click during a polygon is taken; its release ends the polygon.
  bool doubleDown(uint16_t button) override;
  bool doubleUp(uint16_t button) override;
  // The undo record of a paint edit (kind 7): the pixels before it and now are
  // exchanged, so that a second undo redoes it; freeUndo lets the saved pixels go.
  void undo(QBUndoRecord* record) override;
  void freeUndo(QBUndoRecord* record) override;
  // A paint drag runs on the image.
  bool isPainting() const { return (state_ & QB_ISTATE_PAINTING) != 0; }
  bool isMagnified() const { return (state_ & QB_ISTATE_MAGNIFIED) != 0; }
  void setMagnified(bool on) { setState(on, QB_ISTATE_MAGNIFIED); }
  void setPainting(bool on) { setState(on, QB_ISTATE_PAINTING); }

  // Frames of an animation.
  uint32_t getFrameCount() const { return frames_ != nullptr ? frames_->frame_count : 0; }
  int16_t getCurrentFrame() const { return current_frame_; }
  // Shows frame `number` (from 0), wrapping by the repeats left and the palindrome.
  void setFrame(int32_t number);

  int16_t getHotSpotX() const { return xhot_; }
  int16_t getHotSpotY() const { return yhot_; }
  static QBImagePaintHooks paintHooks;

  uint16_t getPixelWidth() const { return pixel_width_; }
  uint16_t getPixelHeight() const { return pixel_height_; }
  uint16_t getBlendLevel() const { return blend_level_; }
  const QBImageStore& getStore() const { return store_; }
  uint16_t getAngle() const { return angle_; }

 private:
  // The stored form from the drawing form, by paintCompression and the alpha image.
  bool storePixels();
  void freeData();
  void setTable(const QBColorTable& table);
  void clearTable();
  bool readFile();
  void notifyUsers();
  void queueFrameTimer();
  // The blend index of the image's ink and blend level (255 the source alone).
  uint32_t blendIndex() const;
  // The imageData, maskData and alphaData setters: the text's bytes, shared out over
  // the rows of the current pixels, replace them (4 bytes, 1 and 1 a pixel); a short
  // row leaves the rest as it starts. An image without pixels keeps everything.
  bool setPixelsFromImageData(const QBString& text);
  bool setMaskFromData(const QBString& text);
  bool setAlphaFromData(const QBString& text);
  // The bytes of each row the text gives, at most `pixel_bytes` a pixel; false when
  // there are no pixels to change.
  bool dataRowLength(const QBString& text, uint32_t pixel_bytes, uint64_t& per_row);
  bool makePixmaps();
  void freePixmaps();
  // The shown pixels from the image's own: turned by the angle, then scaled to the
  // pixel area when `to_rect`. False when memory ran out (nothing is shown then).
  bool reshape(bool to_rect);
  // Where the pixels show: the rectangle less the focus border on each side.
  QBRectangle pixelArea() const;
  // Whether the shown pixels differ from the image's own.
  bool needsReshape() const;
  // Turns the shown pixels by the angle; an image that is not locked takes the turned
  // size about its centre.
  void turn();
  // Fresh pixels take their place: the rectangle takes the pixel size about its centre
  // (unless locked) and the angle turns them.
  void placePixels();
  void blendDraw(QBDrawContext& dc, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx, int32_t dy);
  // An image whose file could not be read: its area in its back colour stippled over white.
  void drawPlaceholder(QBDrawContext& dc, const QBRectangle& area);
  // The pixmap that imagePixmapId (or maskPixmapId) lends, or null.
  QBDrawable* borrowedPixmap(uint32_t id) const;
  // The colour slots of the table: the pixel value or colour of colour k, or every colour.
  QBEvalStatus setTableColor(uint16_t property, const QBString& text);
  QBEvalStatus setTableColors(const QBString& text);
  QBEvalStatus getTableColors(QBExecPoint& ep) const;
  // New pixels for the image (the pixel properties): the stored data and file name go,
  // the pixels are stored again and the image redrawn.
  bool replacePixels(QBImageBufferPtr pixels, QBImageBufferPtr mask, QBImageBufferPtr alpha);

  QBImageStore store_;
  QBOwnedText filename_;
  QBImageBufferPtr pixels_;                   // 32-bit 0x00RRGGBB
  QBImageBufferPtr mask_;                     // 1-bit, null: opaque everywhere
  QBImageBufferPtr alpha_;                    // 8-bit, only with partial transparency
  // The pixels as shown when turned or scaled (null: as they are), made from the above.
  QBImageBufferPtr shown_pixels_;
  QBImageBufferPtr shown_mask_;
  QBImageBufferPtr shown_alpha_;
  std::unique_ptr<QBDecodedImage> frames_;    // the frames of an animation, or null
  QBDrawable* pixmap_ = nullptr;              // owned (display): drawing form of the pixels
  QBDrawable* mask_pixmap_ = nullptr;         // owned (display): of the mask
  uint32_t image_pixmap_id_ = 0;              // a borrowed pixmap by its display id, 0 none
  uint32_t mask_pixmap_id_ = 0;
  QBListNode** users_ = nullptr;              // owned array of borrowed users
  uint16_t user_count_ = 0;
  int16_t xhot_ = 1;
  int16_t yhot_ = 1;
  uint16_t angle_ = 0;
  uint16_t blend_level_ = QB_DEFAULT_BLEND_LEVEL;
  uint16_t pixel_width_ = 0;
  uint16_t pixel_height_ = 0;
  int16_t current_frame_ = 0;
  int16_t repeat_count_ = -1;
  int16_t repeats_left_ = 0;
  bool repeat_set_ = false;  // the script or the record set repeatCount
};
