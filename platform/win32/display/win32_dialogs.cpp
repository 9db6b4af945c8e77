// The standard dialogs of the Windows program's screen: open and save through
// comdlg32, folders through the shell's browser, colours through the colour dialog
// with the custom colours it keeps for the program's life.
#include <cstdio>
#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include "core/base/bytebuilder.h"
#include "platform/file_dialog.h"
#include "platform/win32/display/win32_display.h"

namespace {

// The dialog writes the chosen path into this much room at least.
constexpr uint32_t kPathRoom = 32768;

// The custom colours of the colour dialog, kept between its uses.
COLORREF custom_colors[16] = {};

// "Error N opening dialog" for the dialog's own error, else "Cancel".
const char* dialog_failure() {
  static char text[40];
  const DWORD code = CommDlgExtendedError();
  if (code == 0) return "Cancel";
  snprintf(text, sizeof text, "Error %lu opening dialog", static_cast<unsigned long>(code));
  return text;
}

// The native path in engine form.
bool engine_path(const char* native, QBByteBuilder& path) {
  const size_t length = strlen(native);
  bool too_long = false;
  char* at = path.append(length, '\0', too_long);
  if (at == nullptr) return length == 0;
  for (size_t i = 0; i < length; ++i) at[i] = native[i] == '\\' ? '/' : native[i];
  return true;
}

// The click that closed the dialog stays with the dialog: the button is waited for and
// the pointer's messages dropped, so no stack gets them.
void swallow_closing_click() {
  const int button = GetSystemMetrics(SM_SWAPBUTTON) != 0 ? VK_RBUTTON : VK_LBUTTON;
  while ((GetAsyncKeyState(button) & 0x8000) != 0) Sleep(10);
  MSG message;
  while (PeekMessageA(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
}

}  // namespace

const char* QBWin32Display::fileDialog(QBDrawable* owner, bool save, const char* prompt, const char* folder,
                                       const char* name, const char* types, uint32_t types_length,
                                       QBByteBuilder& path) {
  QBByteBuilder filter, start_name, start_folder;
  if (!w32_file_dialog_filter(types, types_length, filter) ||
      !w32_file_dialog_start(folder, name, kPathRoom, start_name, start_folder)) {
    return "Cancel";
  }
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = windowOf(owner);
  dialog.lpstrFilter = filter.text();
  dialog.nFilterIndex = 1;
  // The builder's bytes are the dialog's to write the chosen path into.
  dialog.lpstrFile = const_cast<char*>(start_name.text());
  dialog.nMaxFile = start_name.length();
  dialog.lpstrInitialDir = start_folder.text()[0] != '\0' ? start_folder.text() : nullptr;
  dialog.lpstrTitle = prompt != nullptr && *prompt != '\0' ? prompt : nullptr;
  dialog.Flags = save ? OFN_LONGNAMES | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT
                      : OFN_LONGNAMES | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  const BOOL chosen = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
  if (!chosen) return dialog_failure();
  if (!engine_path(dialog.lpstrFile, path)) return "Cancel";
  swallow_closing_click();
  return nullptr;
}

const char* QBWin32Display::folderDialog(QBDrawable* owner, const char* prompt, QBByteBuilder& path) {
  char display_name[MAX_PATH] = {};
  BROWSEINFOA browse{};
  browse.hwndOwner = windowOf(owner);
  browse.pszDisplayName = display_name;
  browse.lpszTitle = prompt;
  browse.ulFlags = BIF_RETURNONLYFSDIRS;
  LPITEMIDLIST chosen = SHBrowseForFolderA(&browse);
  if (chosen == nullptr) return "Cancel";
  char native[MAX_PATH] = {};
  const BOOL found = SHGetPathFromIDListA(chosen, native);
  CoTaskMemFree(chosen);
  if (!found || !engine_path(native, path)) return "Cancel";
  return nullptr;
}

const char* QBWin32Display::colorDialog(QBDrawable* owner, QBColor& color) {
  CHOOSECOLORA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = windowOf(owner);
  dialog.rgbResult = RGB(color.red >> 8, color.green >> 8, color.blue >> 8);
  dialog.lpCustColors = custom_colors;
  dialog.Flags = CC_RGBINIT;
  if (!ChooseColorA(&dialog)) return dialog_failure();
  // Each 8-bit channel fills its 16 bits, as the engine's colours hold them.
  color.red = static_cast<uint16_t>(GetRValue(dialog.rgbResult) * 257);
  color.green = static_cast<uint16_t>(GetGValue(dialog.rgbResult) * 257);
  color.blue = static_cast<uint16_t>(GetBValue(dialog.rgbResult) * 257);
  return nullptr;
}
