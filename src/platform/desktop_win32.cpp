#include "platform/desktop.h"

#include <windows.h>

#include <shellapi.h>

#include "platform/text_win32.h"

namespace vintrel::platform {

void OpenWithDesktop(const std::string& file, const std::string& folder) {
  const std::wstring wide_file = ToWide(file);
  const std::wstring wide_folder = ToWide(folder);
  ShellExecuteW(nullptr, L"open", wide_file.c_str(), nullptr, wide_folder.empty() ? nullptr : wide_folder.c_str(),
                SW_SHOWNORMAL);
}

void ShowMessageBox(const std::string& caption, const std::string& text) {
  MessageBoxW(nullptr, ToWide(text).c_str(), ToWide(caption).c_str(), MB_OK);
}

}  // namespace vintrel::platform
