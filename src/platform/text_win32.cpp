#include "platform/text_win32.h"

#include <windows.h>

#include <climits>

namespace vintrel::platform {

namespace {

bool StartsWith(std::wstring_view text, std::wstring_view start) { return text.substr(0, start.size()) == start; }

}  // namespace

std::wstring ToWide(std::string_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int size = static_cast<int>(text.size());
  const int wideSize = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (wideSize <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), wideSize);
  return wide;
}

std::string ToUtf8(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int size = static_cast<int>(text.size());
  const int narrowSize = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (narrowSize <= 0) return {};
  std::string narrow(static_cast<std::size_t>(narrowSize), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), narrowSize, nullptr, nullptr);
  return narrow;
}

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }
bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

std::wstring FullPathOf(const std::wstring& path) {
  return FillGrowing(
      [&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(path.c_str(), size, buffer, nullptr); });
}

// Length of the root that `path` (with "\" only) begins with: "\\server\share"
// or "D:"; 0 when it has none.
std::size_t RootLength(const std::wstring& path) {
  if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') {
    std::size_t end = path.find(L'\\', 2);
    if (end != std::wstring::npos) end = path.find(L'\\', end + 1);
    return end == std::wstring::npos ? path.size() : end;
  }
  return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == L':' ? 2 : 0;
}

}  // namespace

std::wstring FullPathAsWritten(std::string_view path) {
  std::wstring wide = ToWide(path);
  if (wide.empty()) return {};
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  // Only the part the path leaves out comes from the system (the current
  // folder, the current folder of a drive); what it names stays as written.
  std::wstring joined;
  const std::size_t root = RootLength(wide);
  if (root > 2 || (root == 2 && wide.size() > 2 && wide[2] == L'\\')) {
    joined = wide;
  } else if (root == 2) {
    joined = FullPathOf(wide.substr(0, 2)) + L'\\' + wide.substr(2);
  } else {
    const std::wstring current = FullPathOf(L".");
    joined = IsSeparator(wide[0]) ? current.substr(0, RootLength(current)) + wide : current + L'\\' + wide;
  }
  if (joined.empty()) return {};

  // "." and ".." are folded as text: a name with a trailing dot or blank is a
  // name of its own, as a listing gives it.
  const std::size_t rootEnd = RootLength(joined);
  std::wstring full = joined.substr(0, rootEnd);
  std::size_t position = rootEnd;
  while (position < joined.size()) {
    std::size_t next = joined.find(L'\\', position);
    if (next == std::wstring::npos) next = joined.size();
    const std::wstring_view part(joined.data() + position, next - position);
    position = next + 1;
    if (part.empty() || part == L".") continue;
    if (part == L"..") {
      const std::size_t separator = full.rfind(L'\\');
      if (separator != std::wstring::npos && separator >= rootEnd) full.resize(separator);
      continue;
    }
    full += L'\\';
    full.append(part);
  }
  if (full.size() == rootEnd || IsSeparator(wide.back())) full += L'\\';
  return full;
}

std::wstring ToWidePath(std::string_view path) {
  const std::wstring wide = ToWide(path);
  if (wide.empty()) return {};
  // These reach the system as they are: no folding, no "/" allowed.
  if (StartsWith(wide, L"\\\\?\\") || StartsWith(wide, L"\\\\.\\")) return wide;
  const std::wstring full = FullPathAsWritten(path);
  if (full.empty()) return {};
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace vintrel::platform
