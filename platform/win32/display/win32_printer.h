// QBWin32Printer: the Windows program's printer. Cards are drawn as on the screen and
// their pictures handed over; the printer places each by the page model
// (QBprintpage) and stretches it onto the page of the printer's device context, its
// area clipped in device units. The DC is the printer dialog's, or one made for the
// default printer for the length of a job. Made at start-up beside the screen and
// deleted at shutdown.
#pragma once

#include <cstdint>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commdlg.h>

#include "core/display/display.h"
#include "platform/print_device.h"

class QBWin32Printer final : public QBDisplay {
 public:
  QBWin32Printer();
  ~QBWin32Printer() override;
  QBWin32Printer(const QBWin32Printer&) = delete;
  QBWin32Printer& operator=(const QBWin32Printer&) = delete;

  const char* getDisplayName() override { return "Win32 printer"; }
  bool cardBorders() override;
  // 1 without printColors, else the screen's.
  uint16_t getDepth() override;

  const char* startPrinting(const char* document) override;
  void endPrinting(bool force) override;
  void nextPage() override;
  void printCard(const QBImageBuffer& picture, const QBRectangle& area) override;
  const char* printerDialog(QBDrawable* owner) override;

 private:
  // The DC to print on: the dialog's, else one made for the default printer (null,
  // with the result text in `failure`, when there is none). A system call that fails
  // on the way leaves its error recorded (os_get_error), except where no printer is
  // named at all and where the printer's settings, once sized, cannot be read.
  HDC openPrinter(const char*& failure);
  // The DC made by openPrinter and its printer handle go.
  void closePrinter();
  // The page's size, offsets and resolution, and the paper size in points from them.
  void readDevice(HDC dc);
  // Ends the page and starts the next one.
  void turnPage();

  PRINTDLGA dialog_{};         // owned: its hDC, hDevMode and hDevNames
  HANDLE printer_ = nullptr;   // owned: the default printer, while its DC was made here
  bool dc_made_here_ = false;  // dialog_.hDC was made by openPrinter and goes with the job
  QBPrintDevice device_;
  QBPrintJobDepth depth_;
};
