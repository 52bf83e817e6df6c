#pragma once

// Helpers that only POSIX systems can offer: locales built with localedef and
// desktop programs that are shell scripts.

#include <string>

#include "support/test_support.h"

namespace vintrel::test {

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

/// Puts a desktop program `name` (zenity, xdg-open, ...) into the folder
/// "bin" of `dir`: a shell script running `script`. Returns the environment
/// entry "PATH=..." under which the program finds it first.
std::string FakeDesktopProgram(const TempDir& dir, const std::string& name, const std::string& script);

}  // namespace vintrel::test
