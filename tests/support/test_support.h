#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vintrel::test {

/// The merged file's heading, and the same heading as the duplicate removal
/// leaves it (lines trimmed, the blank line as one blank).
inline const std::string kHeading =
    "Orlavi: Version 2, 3, 1, 0\r\n\r\nSystem Name\tDate\tTime\tDuration\tEvent\tState\t\r\n";
inline const std::string kReducedHeading =
    "Orlavi: Version 2, 3, 1, 0\r\n \r\nSystem Name\tDate\tTime\tDuration\tEvent\tState\r\n";

/// The std::filesystem form of the UTF-8 path `utf8` (a narrow path would be
/// read in the ANSI code page on Windows).
std::filesystem::path FsPath(const std::string& utf8);

/// `path` with each "/" written as the platform's separator, as the program
/// builds the paths it reports.
std::string NativePath(std::string path);

/// A fresh folder for one test; removed afterwards unless the test failed,
/// in which case its path is printed and it is kept for a look.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  /// Path of `relative` inside the folder, its "/" written as the platform's
  /// separator ("" gives the folder with a separator at the end).
  std::string Path(const std::string& relative = "") const;
  std::string root;  // UTF-8, without a separator at the end
};

/// Writes `bytes` to `path`, creating missing folders. Paths are UTF-8.
void WriteFile(const std::string& path, const std::string& bytes);
/// The file's bytes; "" for a missing file (see FileExists).
std::string ReadFile(const std::string& path);
/// True when anything is at `path`, a dangling link included.
bool FileExists(const std::string& path);
void MakeFolders(const std::string& path);

struct ProcessResult {
  int status = -1;  // see RunProgram
  std::string out;
  std::string err;
};

/// Runs `argv` (argv[0] a path) without a terminal to wait on, standard input
/// empty, `env` added to the inherited environment ("NAME=value"), in `cwd`
/// when not empty, and collects its output. The status is what a caller of
/// the platform sees: on POSIX the exit status or 128 + the signal, on
/// Windows the whole exit code as a signed number.
ProcessResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                         const std::string& cwd = "");

/// The status RunProgram reports for a program that returned `result` from
/// main: its low 8 bits on POSIX (-1 is 255), the value itself on Windows.
int ExitStatus(int32_t result);

/// Runs the built vintrel with `args`.
ProcessResult RunVintrelBinary(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                               const std::string& cwd = "");

/// Path of the built vintrel program.
std::string VintrelBinary();

/// True when the build sees a writer that holds a file open without a lock:
/// Windows by its sharing, Linux by a lease; the POSIX fallbacks see only locks.
inline constexpr bool kSeesWritersWithoutLocks =
#ifdef _WIN32
    true;
#else
    VINTREL_LINUX_FEATURES != 0;
#endif

/// True when the build writes the reduced file during the merge (as a new
/// file, without a name where the file system allows), as every build does.
inline constexpr bool kWritesUnnamedFiles = true;

/// True when a run that is killed may leave its new files under temporary
/// names, which the next run removes: the POSIX fallbacks cannot create a
/// file without a name.
inline constexpr bool kKilledRunsMayLeaveTemporaryNames =
#ifdef _WIN32
    false;
#else
    VINTREL_LINUX_FEATURES == 0;
#endif

/// Holds `path` open for writing while it lives, as a log's writer does: on
/// POSIX an open for writing, on Windows a handle that lets others read and
/// write but is still open.
class HeldForWriting {
 public:
  explicit HeldForWriting(const std::string& path);
  ~HeldForWriting();
  HeldForWriting(const HeldForWriting&) = delete;
  HeldForWriting& operator=(const HeldForWriting&) = delete;
  bool ok() const { return handle_ != -1; }

 private:
  std::intptr_t handle_ = -1;
};

/// Writes `bytes` to `path`, creating the folders on the way, with every name
/// exactly as written: Windows drops a trailing dot or blank from a name
/// unless told not to, and a program or another system may make such names.
void WriteFileExactly(const std::string& path, const std::string& bytes);
/// Removes the empty folder at `path`, its name taken exactly as written.
void RemoveFolderExactly(const std::string& path);

/// Another spelling of the existing folder `folder`: a link to it beside it
/// on POSIX, its short (8.3) name on Windows; "" when there is none.
std::string OtherSpellingOf(const std::string& folder);

}  // namespace vintrel::test
