/*
 * Holds a shell link and its file interface, acquired in the order COM, link, file and released in
 * reverse, and turns engine paths into wide ones.
 */
#include "platform/win32/shell_link_win32.h"

QBShellLink::QBShellLink() {
  // S_FALSE: COM was already started on this thread, and still wants its end.
  started_ = SUCCEEDED(CoInitialize(nullptr));
  if (!started_) return;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link_)))) {
    link_ = nullptr;
    return;
  }
  if (FAILED(link_->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file_)))) file_ = nullptr;
}

QBShellLink::~QBShellLink() {
  // Both references must go before CoUninitialize, which can unload the code behind them.
  if (file_ != nullptr) file_->Release();
  if (link_ != nullptr) link_->Release();
  if (started_) CoUninitialize();
}

bool w32_wide_path(const char* path, wchar_t (&wide)[MAX_PATH]) {
  char native[MAX_PATH];
  size_t n = 0;
  for (; path[n] != '\0'; ++n) {
    // At most 259 characters fit, leaving one for the NUL.
    if (n + 1 >= sizeof native) return false;
    native[n] = path[n] == '/' ? '\\' : path[n];
  }
  native[n] = '\0';
  return MultiByteToWideChar(CP_ACP, 0, native, -1, wide, MAX_PATH) != 0;
}
