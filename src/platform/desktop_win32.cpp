#include "platform/desktop.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include "platform/text_win32.h"

namespace vintrel::platform {

bool OpenWithDesktop(const std::string& file, const std::string& folder) {
  // The shell may hand the file to a handler that needs COM on this thread,
  // and takes the working folder as a full path.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const std::wstring wideFile = ToWide(file);
  const std::wstring wideFolder = ToWide(folder);
  const std::wstring fullFolder = wideFolder.empty() ? std::wstring() : FillGrowing([&](wchar_t* buffer, DWORD size) {
    return GetFullPathNameW(wideFolder.c_str(), size, buffer, nullptr);
  });
  const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(
      nullptr, L"open", wideFile.c_str(), nullptr, fullFolder.empty() ? nullptr : fullFolder.c_str(), SW_SHOWNORMAL));
  if (SUCCEEDED(com)) CoUninitialize();
  return result != SE_ERR_NOASSOC && result != SE_ERR_ASSOCINCOMPLETE;
}

void ShowMessageBox(const std::string& caption, const std::string& text) {
  MessageBoxW(nullptr, ToWide(text).c_str(), ToWide(caption).c_str(), MB_OK);
}

}  // namespace vintrel::platform
