/*
 * Runs a program as a child process on Windows and returns its exit status and output, and writes,
 * holds and removes files by exact paths. RunProgram converts the UTF-8 arguments into one quoted
 * wide command line. It merges any extra environment entries into a copy of the inherited block.
 * It sends the child's standard output and error to files in a temporary folder, which it reads
 * back with LF line ends once the child has exited. The file helpers prefix paths with "\\?\" so
 * that the system takes names exactly as given.
 */
#include "support/test_support.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX  // the C++ library for MinGW defines it already
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string_view>

namespace vintrel::test {

namespace {

// Only a CR followed by LF is dropped, so a lone CR stays: "a\r\r\nb" becomes "a\r\nb".
std::string WithLfLineEnds(std::string text) {
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  return lines;
}

// The first conversion call only measures the length in wide characters, and the second fills a
// string of exactly that size. Empty text returns at once, since the call takes no zero length.
std::wstring Wide(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int length = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), size);
  return wide;
}

// One argument as CommandLineToArgvW and the C runtime split it again:
// quoted when empty or holding blanks or quotes; backslashes are doubled only
// where a quote follows, the closing one included.
void AppendArgument(std::wstring& line, const std::wstring& argument) {
  if (!line.empty()) line += L' ';
  // An argument with no blank, tab, newline, vertical tab or quote goes in bare. An empty one
  // takes the quoted path, or it would vanish when the line is split again.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote, the backslashes seen are doubled and one more escapes the quote: x\"y
    // becomes x\\\"y. Elsewhere backslashes are copied as they stand.
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// The name of an environment entry; those of the hidden per-drive folders
// ("=C:=C:\logs") begin with "=".
std::wstring_view EntryName(std::wstring_view entry) { return entry.substr(0, entry.find(L'=', 1)); }

// Names are compared without regard to case, as Windows treats environment names.
bool SameName(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// The inherited environment with `env` added, entries of the same name
// (whatever their case) replaced, sorted as Windows keeps it.
std::wstring EnvironmentBlock(const std::vector<std::string>& env) {
  std::vector<std::wstring> entries;
  wchar_t* inherited = GetEnvironmentStringsW();
  // The inherited block is a run of NUL-terminated entries ended by an empty one. Each entry is
  // copied before the block is freed.
  for (const wchar_t* entry = inherited; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    entries.emplace_back(entry);
  }
  FreeEnvironmentStringsW(inherited);
  for (const std::string& added : env) {
    const std::wstring entry = Wide(added);
    // Each added entry removes every entry of its name, whether inherited or added earlier, so the
    // last of several duplicates wins.
    std::erase_if(entries, [&](const std::wstring& other) { return SameName(EntryName(other), EntryName(entry)); });
    entries.push_back(entry);
  }
  std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const std::wstring& entry : entries) {
    block += entry;
    block += L'\0';
  }
  // A second NUL after the last entry ends the block.
  block += L'\0';
  return block;
}

HANDLE OpenInherited(const std::wstring& path, DWORD access, DWORD disposition) {
  // The handle is made inheritable, which the standard handles passed to the child must be.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProcessResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& cwd) {
  // The capture folder lives until RunProgram returns, after the files have been read back.
  TempDir capture;
  const std::string out_path = capture.Path("out");
  const std::string err_path = capture.Path("err");
  // Standard input from NUL is no console: the program must not wait for a key.
  const HANDLE in = OpenInherited(L"NUL", GENERIC_READ, OPEN_EXISTING);
  const HANDLE out = OpenInherited(Wide(out_path), GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE err = OpenInherited(Wide(err_path), GENERIC_WRITE, CREATE_ALWAYS);

  std::wstring command;
  for (const std::string& argument : argv) AppendArgument(command, Wide(argument));
  const std::wstring program = Wide(argv.at(0));
  // An empty `env` passes no block, so the child inherits the parent's environment unchanged.
  std::wstring environment = env.empty() ? std::wstring() : EnvironmentBlock(env);
  const std::wstring folder = Wide(cwd);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  // CreateProcessW is tried only when all three handles opened. It is given argv[0] as the program
  // to run, which it does not search for on PATH.
  const bool started =
      in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
      CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                     CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, env.empty() ? nullptr : environment.data(),
                     cwd.empty() ? nullptr : folder.c_str(), &startup, &process);
  // This is read straight after the attempt. When a handle failed to open, it holds that open's
  // error instead.
  const DWORD start_error = GetLastError();
  // The parent closes its copies at once; the child works through its own inherited ones.
  for (const HANDLE handle : {in, out, err}) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }

  ProcessResult result;
  if (!started) {
    // As a shell reports a program it cannot run.
    result.status = 127;
    result.err = "cannot start " + argv[0] + ": error " + std::to_string(start_error) + "\n";
    return result;
  }
  // The wait has no limit, so a child that never exits hangs the test.
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Exit codes of 2^31 and above come out negative in the cast.
  result.status = static_cast<int32_t>(code);
  // A console line ends in CR LF here; the tests compare lines as on POSIX.
  result.out = WithLfLineEnds(ReadFile(out_path));
  result.err = WithLfLineEnds(ReadFile(err_path));
  return result;
}

// On Windows the exit code is the status itself, with nothing packed into it.
int ExitStatus(int32_t result) { return result; }

namespace {

// The "\\?\" form, which the system takes exactly as it stands.
std::wstring ExactWidePath(const std::string& path) {
  // Slashes become backslashes because a "\\?\" path is not normalised, so the path must already
  // be absolute.
  std::wstring wide = Wide(path);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return L"\\\\?\\" + wide;
}

}  // namespace

HeldForWriting::HeldForWriting(const std::string& path) {
  // Other handles may read and write the file but not delete or rename it while it is held.
  const HANDLE handle = CreateFileW(ExactWidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) handle_ = reinterpret_cast<std::intptr_t>(handle);
}

HeldForWriting::~HeldForWriting() {
  // Only a handle that was opened is closed.
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void WriteFileExactly(const std::string& path, const std::string& bytes) {
  const std::wstring wide = ExactWidePath(path);
  // Every folder on the way, from the first after the drive.
  for (std::size_t at = wide.find(L'\\', 7); at != std::wstring::npos; at = wide.find(L'\\', at + 1)) {
    CreateDirectoryW(wide.substr(0, at).c_str(), nullptr);
  }
  const HANDLE file =
      CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

// Only an empty folder is removed.
void RemoveFolderExactly(const std::string& path) { RemoveDirectoryW(ExactWidePath(path).c_str()); }

std::string OtherSpellingOf(const std::string& folder) {
  const std::wstring wide = Wide(folder);
  wchar_t shortName[MAX_PATH];
  // The result is the short 8.3 spelling of an existing folder.
  const DWORD size = GetShortPathNameW(wide.c_str(), shortName, MAX_PATH);
  // The result is empty when there is no short form, when it does not fit in MAX_PATH, or when it
  // matches the long form.
  if (size == 0 || size >= MAX_PATH || wide == shortName) return std::string();
  const int length = WideCharToMultiByte(CP_UTF8, 0, shortName, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, shortName, static_cast<int>(size), narrow.data(), length, nullptr, nullptr);
  return narrow;
}

}  // namespace vintrel::test
