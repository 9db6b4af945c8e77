// QBShellLink: a shortcut object of the system's shell (the shell link class and its
// file interface), with COM started on this thread for as long as it lives.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

class QBShellLink {
 public:
  QBShellLink();
  ~QBShellLink();
  QBShellLink(const QBShellLink&) = delete;
  QBShellLink& operator=(const QBShellLink&) = delete;

  // False when COM or the shell could not make the object.
  bool ready() const { return link_ != nullptr && file_ != nullptr; }
  IShellLinkA* link() { return link_; }
  IPersistFile* file() { return file_; }

 private:
  bool started_ = false;          // COM was started here and ends with the object
  IShellLinkA* link_ = nullptr;   // owned reference
  IPersistFile* file_ = nullptr;  // owned reference
};

// The engine path as the system's wide path (backslashes, the ANSI code page); false
// when it is longer than MAX_PATH characters.
bool w32_wide_path(const char* path, wchar_t (&wide)[MAX_PATH]);
