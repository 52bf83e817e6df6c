#pragma once

#include <string>
#include <vector>

namespace vintrel::test {

/// A fresh folder for one test; removed afterwards unless the test failed,
/// in which case its path is printed and it is kept for a look.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  /// Path of `relative` inside the folder ("" gives the folder with "/").
  std::string Path(const std::string& relative = "") const;
  std::string root;  // without trailing "/"
};

/// Writes `bytes` to `path`, creating missing folders.
void WriteFile(const std::string& path, const std::string& bytes);
/// The file's bytes; "" for a missing file (see FileExists).
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
void MakeFolders(const std::string& path);

struct ProcessResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

/// Runs `argv` (argv[0] a path) without a controlling terminal, standard input
/// on /dev/null, `env` added to the environment ("NAME=value"), in `cwd` when
/// not empty, and collects its output.
ProcessResult RunProgram(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env = {},
                         const std::string& cwd = "");

/// Runs the built vintrel with `args`.
ProcessResult RunVintrelBinary(const std::vector<std::string>& args,
                               const std::vector<std::string>& env = {},
                               const std::string& cwd = "");

/// Path of the built vintrel program.
std::string VintrelBinary();

/// Makes the locale `name` (e.g. "de_DE") in encoding `charmap` (e.g.
/// "ISO-8859-1") the process locale for one scope, built from the system's
/// locale sources into a private folder; the "C" locale comes back afterwards.
/// `ok` is false when the sources or localedef are missing.
struct ScopedLocale {
  ScopedLocale(const std::string& name, const std::string& charmap);
  ~ScopedLocale();
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;
  TempDir folder;
  bool ok = false;
};

}  // namespace vintrel::test
