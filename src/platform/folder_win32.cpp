#include "platform/folder.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <utility>

#include "platform/text_win32.h"

namespace vintrel::platform {

namespace {

HANDLE ToHandle(const OpenFolder& folder) { return reinterpret_cast<HANDLE>(folder.handle); }

// Backup semantics is what lets a folder be opened at all.
HANDLE OpenToAsk(const std::wstring& path, DWORD access, DWORD flags = 0) {
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

// Identity of the open `handle`; false when it is no folder.
bool IdOf(HANDLE handle, FolderId& id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(handle, &info) == 0 || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return false;
  }
  id.device = info.dwVolumeSerialNumber;
  id.index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return true;
}

// Identity of the folder at `path`, a link followed to its target; false when
// it cannot be opened or is not a folder.
bool ReadFolderId(const std::wstring& path, FolderId& id) {
  const HANDLE handle = OpenToAsk(path, FILE_READ_ATTRIBUTES);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool isFolder = IdOf(handle, id);
  CloseHandle(handle);
  return isFolder;
}

// The owner of what is at `path` itself, a link not followed; empty when it
// cannot be read.
std::vector<BYTE> OwnerOf(const std::wstring& path) {
  std::vector<BYTE> owner;
  const HANDLE handle = OpenToAsk(path, READ_CONTROL, FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return owner;
  PSID sid = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &sid, nullptr, nullptr, nullptr,
                      &descriptor) == ERROR_SUCCESS &&
      sid != nullptr && IsValidSid(sid)) {
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    owner.assign(bytes, bytes + GetLengthSid(sid));
  }
  if (descriptor != nullptr) LocalFree(descriptor);
  CloseHandle(handle);
  return owner;
}

std::vector<BYTE> SidBytes(PSID sid) {
  const BYTE* bytes = static_cast<const BYTE*>(sid);
  return std::vector<BYTE>(bytes, bytes + GetLengthSid(sid));
}

// The system's own accounts and the running one: their links are followed anywhere.
std::vector<std::vector<BYTE>> TrustedOwners() {
  std::vector<std::vector<BYTE>> owners;
  for (const WELL_KNOWN_SID_TYPE type : {WinLocalSystemSid, WinBuiltinAdministratorsSid}) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    if (CreateWellKnownSid(type, nullptr, sid, &size)) owners.push_back(SidBytes(sid));
  }
  PSID installer = nullptr;
  if (ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", &installer)) {
    owners.push_back(SidBytes(installer));
    LocalFree(installer);
  }
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
      owners.push_back(SidBytes(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid));
    }
    CloseHandle(token);
  }
  return owners;
}

bool IsNameSurrogate(const WIN32_FIND_DATAW& data) {
  return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(data.dwReserved0);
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

OpenResult OpenFolderAt(const std::string& path, OpenFolder& folder) {
  const std::wstring wide = ToWidePath(path);
  if (wide.empty()) return ListingFailed(ERROR_PATH_NOT_FOUND);
  const HANDLE handle = OpenToAsk(wide, FILE_READ_ATTRIBUTES);
  if (handle == INVALID_HANDLE_VALUE) return ListingFailed(GetLastError());
  if (!IdOf(handle, folder.id)) {
    CloseHandle(handle);
    return ListingFailed(ERROR_DIRECTORY);
  }
  // The kernel's state is no folder tree here.
  folder.holdsLogs = true;
  folder.handle = reinterpret_cast<std::intptr_t>(handle);
  return OpenResult{};
}

// Windows lists by path, links followed: the handle keeps the folder's
// identity, and the listing tells which links may be followed.
OpenResult OpenFolderIn(const OpenFolder& /*parent*/, const std::string& parentPath, const std::string& name,
                        bool /*followLink*/, OpenFolder& folder) {
  return OpenFolderAt(parentPath + name, folder);
}

void CloseFolder(OpenFolder& folder) {
  if (folder.handle == -1) return;
  CloseHandle(ToHandle(folder));
  folder.handle = -1;
}

OpenResult ListFolder(const OpenFolder& /*folder*/, const std::string& path, std::vector<FolderEntry>& entries) {
  entries.clear();
  std::wstring base = ToWidePath(path);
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

  static const std::vector<std::vector<BYTE>> trusted = TrustedOwners();
  bool folderOwnerRead = false;
  std::vector<BYTE> folderOwner;
  const auto mayFollow = [&](const std::wstring& link) {
    const std::vector<BYTE> owner = OwnerOf(link);
    if (owner.empty()) return false;
    if (std::find(trusted.begin(), trusted.end(), owner) != trusted.end()) return true;
    if (!folderOwnerRead) {
      folderOwner = OwnerOf(base);
      folderOwnerRead = true;
    }
    return owner == folderOwner;
  };

  std::vector<Listed> listed;
  // A read error ends the listing like its regular end: what came so far stays.
  do {
    const std::wstring_view name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    Listed item;
    item.wideName = name;
    item.entry.name = ToUtf8(name);
    const bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::wstring full = base + item.wideName;
    if (IsNameSurrogate(data)) {
      // A link or a junction, to a folder or to a file.
      item.entry.isLink = mayFollow(full);
      item.entry.foreignLink = !item.entry.isLink;
    }
    if (item.entry.foreignLink) {
      item.entry.isFolder = isFolder;
    } else if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      // Plain files need no open: a folder of thousands of logs costs one call each otherwise.
      if (ReadFolderId(full, item.entry.id)) {
        item.entry.isFolder = true;
      } else {
        // Unreadable, or a link that leads nowhere (or not to a folder).
        item.entry.isFolder = isFolder && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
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

}  // namespace vintrel::platform
