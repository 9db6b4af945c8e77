// QBEPS: the control that holds an Encapsulated PostScript program. The engine does
// not run PostScript: it scans the text for its bounding box and page comments,
// takes a DOS binary header and a preview section off, and keeps the scale that maps
// the bounding box onto the control. No display here renders PostScript, so the
// control shows the preview image its record may carry, or else a placeholder (a
// dashed cross over white). Stored as a tag-19 record.
#pragma once

#include <cstdint>

#include "core/base/memory.h"
#include "objects/control/control.h"
#include "objects/control/fileimport.h"
#include "platform/io_status.h"

enum QBEPSFlag : uint32_t {
  QB_EPS_RETAIN_IMAGE = 0x4000,        // the record holds the preview image
  QB_EPS_RETAIN_POSTSCRIPT = 0x8000,   // set on new objects
  QB_EPS_SCALE_INDEPENDENTLY = 0x10000,  // xScale and yScale are separate, both saved
};

// A US Letter page in points: the bounding box of a program that names none.
inline constexpr uint16_t QB_EPS_DEFAULT_WIDTH = 612;
inline constexpr uint16_t QB_EPS_DEFAULT_HEIGHT = 792;

class QBEPS : public QBControl, public QBFileImport {
 public:
  // retainPostScript, scale 0.5, a Letter page, sized as the page at that scale.
  QBEPS();
  QBEPS& operator=(const QBEPS&) = delete;
  ~QBEPS() override;

  static QBIOStatus read(QBStream* stream, const char* version, QBObject* owner, QBControl*& control);
  QBIOStatus load(QBStream* stream, const char* version);

  uint16_t getType() const override { return QB_TYPE_EPS; }
  const char* getTypeName() const override { return "EPS"; }
  bool mouseDown(uint16_t button) override;
  bool mouseUp(uint16_t button) override;
  void setRect(const QBRectangle& rect) override;
  QBEvalStatus getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                           bool effective) override;
  QBEvalStatus setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                           const QBString& index, bool effective) override;
  void draw(QBDrawContext& dc, const QBRectangle& dirty) override;
  QBIOStatus save(QBStream* stream) override;
  QBControl* clone(bool attach, uint16_t how) override;

  // Reads the whole file into the program (the import command), names the control
  // after the file's last path part, scans it and sizes the control as a new one.
  // False with the reason as the result when the file cannot be read.
  bool import(const char* path, QBStream* stream);
  bool importFile(const char* path, QBStream* stream) override { return import(path, stream); }
  // Scans the held program: the DOS header, the preview section, the bounding box
  // and the page comments.
  void setPostScript();
  // The scale from the rectangle and the bounding box.
  void fitScale();

  const char* getPostScript() const { return postscript_.get(); }
  uint32_t getPostScriptLength() const { return length_; }
  uint32_t getSize() const { return size_; }
  uint16_t getPageCount() const { return page_count_; }
  const uint32_t* getPageOffsets() const { return page_offsets_; }
  double getXScale() const { return xscale_; }
  double getYScale() const { return yscale_; }
  const QBControl* getPreview() const { return preview_; }

  // Horizontal and vertical PostScript points per screen pixel, from the display's
  // size in millimetres and pixels (set when an EPS object is made).
  static double pointsPerPixelX();
  static double pointsPerPixelY();

 private:
  QBEPS(const QBEPS& source, bool& ok);

  // Takes `length` bytes as the program held, `size` its stored count.
  bool takeProgram(QBOwnedText program, uint32_t length, uint32_t size);
  // The rectangle inside the focus border and the border.
  QBRectangle innerRect() const;
  // The size a new object has for the bounding box and scale.
  void sizeToPage();
  void drawPlaceholder(QBDrawContext& dc, const QBRectangle& inner) const;

  uint32_t size_ = 0;            // the byte count stored (the text, with its NUL when set by a script)
  uint32_t length_ = 0;          // bytes of program text in postscript_
  QBOwnedText postscript_;       // length_ bytes and a NUL, never null after construction
  QBOwnedText prolog_;           // null when empty
  double xscale_ = 0.5;
  double yscale_ = 0.5;
  int16_t angle_ = 0;
  int16_t xoffset_ = 0;
  int16_t yoffset_ = 0;
  uint16_t xextent_ = QB_EPS_DEFAULT_WIDTH;
  uint16_t yextent_ = QB_EPS_DEFAULT_HEIGHT;
  uint16_t current_page_ = 1;
  uint16_t page_count_ = 0;
  uint32_t* page_offsets_ = nullptr;  // owned: page_count_ offsets of "%%Page:" in the program
  QBControl* preview_ = nullptr;      // owned: the preview image from a record, or null
};
