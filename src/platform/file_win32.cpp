#include "platform/file.h"

#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/file_changes.h"
#include "platform/text_win32.h"

namespace vintrel::platform {

namespace {

HANDLE ToHandle(FileHandle handle) { return reinterpret_cast<HANDLE>(handle.value); }
FileHandle FromHandle(HANDLE handle) { return FileHandle{reinterpret_cast<std::intptr_t>(handle)}; }

int LastError() { return static_cast<int>(GetLastError()); }

OpenResult Failed(OpenStatus status, int errorCode) { return OpenResult{status, errorCode}; }

OpenResult FailedOpen(const std::wstring& widePath, int errorCode) {
  switch (errorCode) {
    case ERROR_FILE_NOT_FOUND: return Failed(OpenStatus::kFileNotFound, errorCode);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY: return Failed(OpenStatus::kPathNotFound, errorCode);
    case ERROR_ACCESS_DENIED: {
      // A folder refuses an open as a file this way.
      const DWORD attributes = GetFileAttributesW(widePath.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Failed(OpenStatus::kNotAFile, errorCode);
      }
      return Failed(OpenStatus::kAccessDenied, errorCode);
    }
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return Failed(OpenStatus::kInUse, errorCode);
    case ERROR_FILENAME_EXCED_RANGE: return Failed(OpenStatus::kPathTooLong, errorCode);
    default: return Failed(OpenStatus::kOther, errorCode);
  }
}

// Opens `path` with no sharing at all: the open fails while anyone else has
// the file open, and nobody else can open it while we hold it.
OpenResult OpenUnshared(const std::string& path, DWORD access, DWORD disposition, DWORD flags, HANDLE& handle) {
  const std::wstring wide = ToWidePath(path);
  if (wide.empty()) return Failed(OpenStatus::kPathNotFound, ERROR_PATH_NOT_FOUND);
  if (disposition != OPEN_EXISTING) BeforeFileChange();
  handle = CreateFileW(wide.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FailedOpen(wide, LastError());
  // Devices and pipes are no log files.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    return Failed(OpenStatus::kNotAFile, 0);
  }
  return OpenResult{};
}

// Opens anything at `path` just to ask about it, whoever else holds it.
HANDLE OpenToAsk(const std::string& path) {
  const std::wstring wide = ToWidePath(path);
  if (wide.empty()) return INVALID_HANDLE_VALUE;
  return CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// Virus scanners, indexers and backup agents open new files for a moment. A
// rename or removal they refuse is tried again after a pause, within a budget
// for the whole run; a holder that stays gets the failure as before.
constexpr DWORD kRetryPause = 50;  // milliseconds
std::atomic<int> gRetryBudget{2000};

bool RetryAfterBriefHold(DWORD error, std::initializer_list<const std::wstring*> paths) {
  if (error == ERROR_ACCESS_DENIED) {
    // Denied for good: a read-only file or a folder is in the way.
    for (const std::wstring* path : paths) {
      const DWORD attributes = GetFileAttributesW(path->c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES &&
          (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        return false;
      }
    }
  } else if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) {
    return false;
  }
  if (gRetryBudget.fetch_sub(static_cast<int>(kRetryPause)) <= 0) return false;
  Sleep(kRetryPause);
  return true;
}

// Pieces of at most this size: one call of ReadFile or WriteFile takes a DWORD.
constexpr std::size_t kMaxPiece = 1u << 30;

}  // namespace

// The wide calls take paths of up to 32,767 units in the "\\?\" form.
std::size_t MaxPathLength() { return 32000; }

bool AbsolutePath(std::string_view path, std::string& absolute) {
  const std::wstring full = FullPathAsWritten(path);
  if (full.empty()) return false;
  absolute = ToUtf8(full);
  return true;
}

OpenResult OpenExclusiveForReading(const std::string& path, FileHandle& handle) {
  HANDLE file = INVALID_HANDLE_VALUE;
  const OpenResult result = OpenUnshared(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, file);
  if (result.status == OpenStatus::kOk) handle = FromHandle(file);
  return result;
}

// A new file takes its folder's access list; there is nothing to narrow.
uint64_t NarrowAccess(FileAccess& /*access*/, const std::string& path) { return FileSizeAt(path); }

OpenResult OpenExclusiveForWriting(const std::string& path, FileHandle& handle, const FileAccess& /*access*/) {
  HANDLE file = INVALID_HANDLE_VALUE;
  // The link itself is opened, never what it points to, and then refused.
  OpenResult result = OpenUnshared(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT, file);
  if (result.status == OpenStatus::kAccessDenied) {
    result = OpenUnshared(path, GENERIC_WRITE, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT, file);
  }
  if (result.status != OpenStatus::kOk) return result;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) {
    const int errorCode = LastError();
    CloseHandle(file);
    return Failed(OpenStatus::kOther, errorCode);
  }
  // Writing through a link or a second name would change a file elsewhere.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || info.nNumberOfLinks > 1) {
    CloseHandle(file);
    return Failed(OpenStatus::kLink, 0);
  }
  // Emptied only now that the file is ours alone.
  BeforeFileChange();
  LARGE_INTEGER start = {};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
    const int errorCode = LastError();
    CloseHandle(file);
    return Failed(OpenStatus::kOther, errorCode);
  }
  handle = FromHandle(file);
  return result;
}

namespace {

bool MarkForDeletion(HANDLE file, bool deleted) {
  BeforeFileChange();
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = deleted ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

std::wstring InFolder(const std::string& folder, std::string_view name) {
  std::wstring path = ToWidePath(folder.empty() ? std::string(".") : folder);
  if (path.empty()) return path;
  if (path.back() != L'\\') path += L'\\';
  path += ToWide(name);
  return path;
}

// The folder's names on the disk, where the system lets a folder be flushed.
void FlushFolderOf(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return;
  const std::wstring folder = path.substr(0, separator + 1);
  const HANDLE handle = CreateFileW(folder.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  BeforeFileChange();
  FlushFileBuffers(handle);
  CloseHandle(handle);
}

}  // namespace

OpenResult CheckReplaceable(const std::string& path) {
  HANDLE file = INVALID_HANDLE_VALUE;
  OpenResult result =
      OpenUnshared(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, file);
  if (result.status == OpenStatus::kAccessDenied) {
    result = OpenUnshared(path, GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, file);
  }
  if (result.status == OpenStatus::kFileNotFound) return OpenResult{};
  if (result.status != OpenStatus::kOk) return result;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  if (!known) return Failed(OpenStatus::kOther, LastError());
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || info.nNumberOfLinks > 1) {
    return Failed(OpenStatus::kLink, 0);
  }
  return result;
}

// Windows has no files without a name. In their place a file of the given
// name in the folder, marked for deletion until it is put in place: the
// system removes it if the run dies, and only a machine that stops in
// between can leave it, for the next run into the folder (runs there take
// turns) to remove.
OpenResult CreateNewFile(const std::string& folder, std::string_view tempName, const FileAccess& /*access*/,
                         FileHandle& handle, NewFileName& name) {
  name.temporary = ToUtf8(InFolder(folder, tempName));
  name.borne = false;
  const std::wstring path = InFolder(folder, tempName);
  if (path.empty()) return Failed(OpenStatus::kPathNotFound, ERROR_PATH_NOT_FOUND);
  // A link left there is removed itself, never followed.
  BeforeFileChange();
  DeleteFileW(path.c_str());
  BeforeFileChange();
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FailedOpen(path, LastError());
  if (!MarkForDeletion(file, true)) {
    const int errorCode = LastError();
    CloseHandle(file);
    BeforeFileChange();
    DeleteFileW(path.c_str());
    return Failed(OpenStatus::kOther, errorCode);
  }
  handle = FromHandle(file);
  return OpenResult{};
}

OpenResult PlaceNewFile(FileHandle handle, NewFileName& name, const std::string& path, bool flushFirst) {
  const HANDLE file = ToHandle(handle);
  // The whole path: Wine takes a name alone as relative to the current
  // folder, not to the file's.
  const std::wstring wideName = ToWidePath(path);
  if (wideName.empty()) return Failed(OpenStatus::kPathNotFound, ERROR_PATH_NOT_FOUND);
  if (flushFirst) {
    BeforeFileChange();
    if (!FlushFileBuffers(file)) return Failed(OpenStatus::kOther, LastError());
    FlushFolderOf(ToWide(name.temporary));
  }
  if (!MarkForDeletion(file, false)) return Failed(OpenStatus::kOther, LastError());
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + wideName.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(wideName.size() * sizeof(wchar_t));
  std::memcpy(rename->FileName, wideName.data(), rename->FileNameLength);
  for (;;) {
    BeforeFileChange();
    if (SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(buffer.size()))) break;
    const DWORD error = GetLastError();
    if (RetryAfterBriefHold(error, {&wideName})) continue;
    // Not placed: it goes when closed, as before.
    MarkForDeletion(file, true);
    return FailedOpen(wideName, static_cast<int>(error));
  }
  name.borne = false;
  FlushFolderOf(wideName);
  return OpenResult{};
}

// The system removes a file marked for deletion with its last handle.
void ForgetNewFile(NewFileName& name) { name.borne = false; }

bool OpenScratchFile(const std::string& folder, FileHandle& handle, const FileAccess& /*access*/, int& errorCode) {
  // Windows deletes the file when its last handle goes, also when the process
  // dies. A name left by a machine that stopped is taken by the next run.
  static std::atomic<uint32_t> serial{0};
  const std::string prefix = folder + (!folder.empty() && (folder.back() == '\\' || folder.back() == '/') ? "" : "\\") +
                             "~vintrel-scratch-" + std::to_string(GetCurrentProcessId()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring wide = ToWidePath(prefix + std::to_string(serial++) + ".tmp");
    if (wide.empty()) {
      errorCode = ERROR_PATH_NOT_FOUND;
      return false;
    }
    BeforeFileChange();
    const HANDLE file =
        CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle = FromHandle(file);
      return true;
    }
    errorCode = LastError();
    if (errorCode != ERROR_FILE_EXISTS && errorCode != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

std::ptrdiff_t ReadBytesAt(FileHandle handle, uint64_t offset, char* data, std::size_t size, int& errorCode) {
  OVERLAPPED at = At(offset);
  DWORD got = 0;
  if (!::ReadFile(ToHandle(handle), data, static_cast<DWORD>(std::min(size, kMaxPiece)), &got, &at)) {
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    errorCode = LastError();
    return -1;
  }
  return static_cast<std::ptrdiff_t>(got);
}

bool WriteBytesAt(FileHandle handle, uint64_t offset, const char* data, std::size_t size, int& errorCode) {
  BeforeFileChange();
  while (size > 0) {
    OVERLAPPED at = At(offset);
    DWORD wrote = 0;
    if (!::WriteFile(ToHandle(handle), data, static_cast<DWORD>(std::min(size, kMaxPiece)), &wrote, &at)) {
      errorCode = LastError();
      return false;
    }
    if (wrote == 0) {
      errorCode = ERROR_DISK_FULL;
      return false;
    }
    data += wrote;
    size -= wrote;
    offset += wrote;
  }
  return true;
}

// Windows gathers a write only from whole pages of a file it does not cache:
// one write a span.
bool WritesSpansAtOnce() { return false; }

bool WriteSpansAt(FileHandle handle, uint64_t offset, const ByteSpan* spans, std::size_t count, int& errorCode) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!WriteBytesAt(handle, offset, spans[i].data, spans[i].size, errorCode)) return false;
    offset += spans[i].size;
  }
  return true;
}

bool FileSize(FileHandle handle, uint64_t& size) {
  LARGE_INTEGER value;
  if (!GetFileSizeEx(ToHandle(handle), &value)) return false;
  size = static_cast<uint64_t>(value.QuadPart);
  return true;
}

bool SetFileSize(FileHandle handle, uint64_t size, int& errorCode) {
  BeforeFileChange();
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFileInformationByHandle(ToHandle(handle), FileEndOfFileInfo, &end, sizeof(end))) {
    errorCode = LastError();
    return false;
  }
  return true;
}

FileHandle OpenReadBack(FileHandle handle) {
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), ToHandle(handle), GetCurrentProcess(), &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return kInvalidFile;
  }
  return FromHandle(copy);
}

bool CloseFile(FileHandle handle, int& errorCode) {
  if (!CloseHandle(ToHandle(handle))) {
    errorCode = LastError();
    return false;
  }
  return true;
}

std::string ErrorMessage(int errorCode) {
  wchar_t* text = nullptr;
  const DWORD size =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(errorCode), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (size == 0 || text == nullptr) return "error " + std::to_string(errorCode);
  std::wstring message(text, size);
  LocalFree(text);
  // The system's messages end in a period and a line end; a console line has its own.
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  return ToUtf8(message);
}

bool RenameReplacing(const std::string& from, const std::string& to, int* errorCode) {
  const auto fail = [&](int error) {
    if (errorCode != nullptr) *errorCode = error;
    return false;
  };
  // Moving a file onto another name of itself would do nothing and succeed.
  if (SameFile(from, to)) return fail(ERROR_ALREADY_EXISTS);
  const std::wstring wideFrom = ToWidePath(from);
  const std::wstring wideTo = ToWidePath(to);
  for (;;) {
    BeforeFileChange();
    if (MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) break;
    const DWORD error = GetLastError();
    if (!RetryAfterBriefHold(error, {&wideFrom, &wideTo})) return fail(static_cast<int>(error));
  }
  return true;
}

bool FileExists(const std::string& path) {
  return GetFileAttributesW(ToWidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

uint64_t FileSizeAt(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(ToWidePath(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return 0;
  }
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

uint64_t FreeSpace(const std::string& folder) {
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(ToWidePath(folder).c_str(), &available, nullptr, nullptr)) return 0;
  return available.QuadPart;
}

bool FlushToDisk(const std::string& path) {
  const std::wstring wide = ToWidePath(path);
  // A folder cannot be opened for writing like a file.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BeforeFileChange();
  const bool flushed = FlushFileBuffers(file) != 0;
  CloseHandle(file);
  return flushed;
}

namespace {

// The path the system resolves `handle` to, links and junctions followed.
bool FinalPath(HANDLE handle, std::wstring& path) {
  path = FillGrowing([&](wchar_t* buffer, DWORD size) {
    return GetFinalPathNameByHandleW(handle, buffer, size, FILE_NAME_NORMALIZED);
  });
  return !path.empty();
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& start) {
  return text.size() >= start.size() && CompareStringOrdinal(text.data(), static_cast<int>(start.size()), start.data(),
                                                             static_cast<int>(start.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

namespace {

RemoveResult NotRemoved(RemoveStatus status) { return RemoveResult{status, OpenStatus::kOk, 0}; }

RemoveResult RemovalRefused(const std::wstring& widePath, int errorCode) {
  const OpenResult failure = FailedOpen(widePath, errorCode);
  return RemoveResult{RemoveStatus::kFailed, failure.status, errorCode};
}

}  // namespace

RemoveResult RemoveFileBelow(const std::string& folder, const std::string& path, const FileStamp& stamp) {
  const HANDLE base = OpenToAsk(folder);
  if (base == INVALID_HANDLE_VALUE) {
    const int error = LastError();
    return RemovalRefused(ToWidePath(folder), error);
  }
  std::wstring basePath;
  const bool based = FinalPath(base, basePath);
  const int baseError = LastError();
  CloseHandle(base);
  if (!based) return RemovalRefused(ToWidePath(folder), baseError);
  if (basePath.empty() || basePath.back() != L'\\') basePath += L'\\';

  // The file itself is opened, never a link's target, and the checks and the
  // removal all act on this one open: a name swapped meanwhile changes nothing.
  const std::wstring wide = ToWidePath(path);
  HANDLE file;
  while ((file = CreateFileW(wide.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr)) == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (!RetryAfterBriefHold(error, {&wide})) return RemovalRefused(wide, static_cast<int>(error));
  }
  BY_HANDLE_FILE_INFORMATION info;
  std::wstring filePath;
  FileStamp now;
  FILE_DISPOSITION_INFO disposition = {TRUE};
  RemoveResult result;
  if (!GetFileInformationByHandle(file, &info)) {
    result = RemovalRefused(wide, LastError());
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    result = NotRemoved(RemoveStatus::kLink);
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !StampOpenFile(FromHandle(file), now) ||
             now != stamp) {
    result = NotRemoved(RemoveStatus::kChanged);
  } else if (!FinalPath(file, filePath)) {
    result = RemovalRefused(wide, LastError());
  } else if (!StartsWithNoCase(filePath, basePath)) {
    result = NotRemoved(RemoveStatus::kNotBelow);
  } else {
    BeforeFileChange();
    if (!SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition))) {
      result = RemovalRefused(wide, LastError());
    }
  }
  CloseHandle(file);
  return result;
}

bool StampOpenFile(FileHandle handle, FileStamp& stamp) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(ToHandle(handle), &info)) return false;
  stamp.device = info.dwVolumeSerialNumber;
  stamp.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  stamp.modified = static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                        info.ftLastWriteTime.dwLowDateTime);
  return true;
}

bool StampFile(const std::string& path, FileStamp& stamp) {
  const HANDLE file = OpenToAsk(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool stamped = StampOpenFile(FromHandle(file), stamp);
  CloseHandle(file);
  return stamped;
}

HoldStatus TryHoldFolder(const std::string& folder, FolderHold& hold, int& errorCode) {
  // The hold is named by the folder's identity, not its spelling: a mapped
  // drive and its UNC path, a short name, subst or a junction all lead to
  // it. It is machine-wide, for scheduled runs in other sessions.
  const HANDLE handle = OpenToAsk(folder);
  if (handle == INVALID_HANDLE_VALUE) {
    errorCode = LastError();
    // No folder there to hold: the merge tells that the output cannot be written.
    switch (errorCode) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_NAME:  // a file's name with a separator behind it
      case ERROR_DIRECTORY:
      case ERROR_INVALID_DRIVE:
      case ERROR_BAD_NETPATH:
      case ERROR_BAD_NET_NAME: return HoldStatus::kMissing;
      default: return HoldStatus::kFailed;
    }
  }
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  if (!known) errorCode = LastError();
  CloseHandle(handle);
  if (!known) return HoldStatus::kFailed;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return HoldStatus::kMissing;
  wchar_t name[80];
  std::swprintf(name, 80, L"Global\\vintrel-folder-%08lx-%08lx%08lx", info.dwVolumeSerialNumber, info.nFileIndexHigh,
                info.nFileIndexLow);

  // Whoever may run in the folder may wait on a hold another account made:
  // a scheduled run as SYSTEM, then an administrator's run by hand.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100001;;;WD)",
                                                       SDDL_REVISION_1, &descriptor, nullptr);
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor, FALSE};
  const HANDLE mutex =
      CreateMutexExW(descriptor != nullptr ? &attributes : nullptr, name, 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
  if (mutex == nullptr) errorCode = LastError();
  if (descriptor != nullptr) LocalFree(descriptor);
  if (mutex == nullptr) return HoldStatus::kFailed;
  hold = FolderHold{reinterpret_cast<std::intptr_t>(mutex)};
  const DWORD waited = WaitForSingleObject(mutex, 0);
  // An abandoned mutex (a run that was killed) is ours all the same.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return HoldStatus::kHeld;
  if (waited == WAIT_TIMEOUT) return HoldStatus::kBusy;
  errorCode = LastError();
  CloseHandle(mutex);
  hold = FolderHold{};
  return HoldStatus::kFailed;
}

bool WaitForFolder(FolderHold& hold) {
  const HANDLE mutex = reinterpret_cast<HANDLE>(hold.value);
  const DWORD waited = WaitForSingleObject(mutex, INFINITE);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return true;
  CloseHandle(mutex);
  hold = FolderHold{};
  return false;
}

void ReleaseFolder(FolderHold hold) {
  if (hold.value == -1) return;
  const HANDLE mutex = reinterpret_cast<HANDLE>(hold.value);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

// Handles have no limit worth raising.
void RaiseOpenFileLimit() {}

}  // namespace vintrel::platform
