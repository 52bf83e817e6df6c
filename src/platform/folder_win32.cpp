#include "platform/folder.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/text_win32.h"

namespace vintrel::platform {

namespace {

// Identity of the folder at `path`, a link followed to its target; false when
// it cannot be opened or is not a folder.
bool ReadFolderId(const std::wstring& path, FolderId& id) {
  // Backup semantics is what lets a folder be opened at all.
  HANDLE handle =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool isFolder =
      GetFileInformationByHandle(handle, &info) != 0 && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  CloseHandle(handle);
  if (!isFolder) return false;
  id.device = info.dwVolumeSerialNumber;
  id.index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return true;
}

struct Listed {
  std::wstring wideName;  // what the order is decided on
  FolderEntry entry;
};

// The file system ignores case, so the order does too ("b.log" beside
// "B.log"); names that differ only in case still come in one fixed order.
bool ListedBefore(const Listed& a, const Listed& b) {
  const int order = CompareStringOrdinal(a.wideName.data(), static_cast<int>(a.wideName.size()), b.wideName.data(),
                                         static_cast<int>(b.wideName.size()), TRUE);
  if (order == CSTR_LESS_THAN) return true;
  if (order == CSTR_GREATER_THAN) return false;
  return a.entry.name < b.entry.name;
}

OpenResult ListingFailed(DWORD error) {
  const int errorCode = static_cast<int>(error);
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY: return OpenResult{OpenStatus::kPathNotFound, errorCode};
    case ERROR_ACCESS_DENIED: return OpenResult{OpenStatus::kAccessDenied, errorCode};
    case ERROR_FILENAME_EXCED_RANGE: return OpenResult{OpenStatus::kPathTooLong, errorCode};
    default: return OpenResult{OpenStatus::kOther, errorCode};
  }
}

}  // namespace

OpenResult ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
  entries.clear();
  std::wstring base = ToWidePath(folder);
  if (base.empty()) return ListingFailed(ERROR_PATH_NOT_FOUND);
  if (base.back() != L'\\') base.push_back(L'\\');

  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileExW((base + L"*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    // A drive's root has no "." and "..": empty, it has nothing to find at all.
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(base.c_str());
    if (error == ERROR_FILE_NOT_FOUND && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return OpenResult{};
    }
    return ListingFailed(error);
  }

  std::vector<Listed> listed;
  // A read error ends the listing like its regular end: what came so far stays.
  do {
    const std::wstring_view name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    Listed item;
    item.wideName = name;
    item.entry.name = ToUtf8(name);
    // Plain files need no open: a folder of thousands of logs costs one call each otherwise.
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      if (ReadFolderId(base + item.wideName, item.entry.id)) {
        item.entry.isFolder = true;
      } else {
        // Unreadable, or a link that leads nowhere (or not to a folder).
        item.entry.isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                              (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
      }
    }
    listed.push_back(std::move(item));
  } while (FindNextFileW(find, &data) != 0);
  FindClose(find);

  // The platform gives no order to rely on; the list order breaks the merge's last ties.
  std::sort(listed.begin(), listed.end(), ListedBefore);
  entries.reserve(listed.size());
  for (Listed& item : listed) entries.push_back(std::move(item.entry));
  return OpenResult{};
}

bool GetFolderId(const std::string& path, FolderId& id) {
  const std::wstring wide = ToWidePath(path);
  return !wide.empty() && ReadFolderId(wide, id);
}

}  // namespace vintrel::platform
