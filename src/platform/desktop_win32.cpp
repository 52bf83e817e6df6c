#include "platform/desktop.h"

#include <windows.h>

#include <shellapi.h>

#include "platform/text_win32.h"

namespace vintrel::platform {

void OpenWithDesktop(const std::string& file, const std::string& folder) {
  const std::wstring wideFile = ToWide(file);
  const std::wstring wideFolder = ToWide(folder);
  ShellExecuteW(nullptr, L"open", wideFile.c_str(), nullptr, wideFolder.empty() ? nullptr : wideFolder.c_str(),
                SW_SHOWNORMAL);
}

void ShowMessageBox(const std::string& caption, const std::string& text) {
  MessageBoxW(nullptr, ToWide(text).c_str(), ToWide(caption).c_str(), MB_OK);
}

}  // namespace vintrel::platform
