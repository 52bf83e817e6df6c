/*
 * Supplies the POSIX side of the test helpers: running a program with its output captured in
 * files, exit-status mapping, a locale compiled into a temporary folder, fake desktop programs
 * found first on PATH, and file operations that need no special handling here.
 */
#include "support/test_support_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <stdexcept>

namespace vintrel::test {

ProcessResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& cwd) {
  // Output goes to files in a private folder, not pipes, so the parent can simply wait without
  // draining anything; the folder is removed when capture goes out of scope.
  TempDir capture;
  const std::string out_path = capture.Path("out");
  const std::string err_path = capture.Path("err");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    setsid();  // no controlling terminal: the program must not wait for a key
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (const std::string& entry : env) putenv(const_cast<char*>(entry.c_str()));
    // 126 when the working folder cannot be entered and 127 when exec fails, so the two show apart
    // in the status.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ProcessResult result;
  // A SIGSEGV ends as 128 + 11 = 139.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  return result;
}

// Keeps the low 8 bits, as an exit status does: -1 becomes 255 and 256 becomes 0.
int ExitStatus(int32_t result) { return static_cast<int>(static_cast<uint32_t>(result) & 0xFF); }

ScopedLocale::ScopedLocale(const std::string& name, const std::string& charmap) {
  const std::string locale = name + "." + charmap;
  // -c: some charmaps draw warnings that do not spoil the locale.
  RunProgram({"/usr/bin/localedef", "-c", "-i", name, "-f", charmap, folder.Path(locale)});
  // LOCPATH makes setlocale look in the test folder first, and ok records whether the compiled
  // locale could be loaded.
  setenv("LOCPATH", folder.root.c_str(), 1);
  ok = std::setlocale(LC_ALL, locale.c_str()) != nullptr;
}

ScopedLocale::~ScopedLocale() {
  // Restores the C locale, not whatever was set before.
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
}

std::string FakeDesktopProgram(const TempDir& dir, const std::string& name, const std::string& script) {
  const std::string program = dir.Path("bin/" + name);
  WriteFile(program, "#!/bin/sh\n" + script);
  if (chmod(program.c_str(), 0755) != 0) throw std::runtime_error("cannot make " + program + " executable");
  // The returned entry goes into a run's env, so the fake is found before any other program of
  // that name.
  return "PATH=" + dir.Path("bin") + ":/usr/bin:/bin";
}

HeldForWriting::HeldForWriting(const std::string& path)
    : handle_(open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)) {}

HeldForWriting::~HeldForWriting() {
  if (handle_ != -1) close(static_cast<int>(handle_));
}

// POSIX passes names to the system exactly as written, so the plain write is already exact.
void WriteFileExactly(const std::string& path, const std::string& bytes) { WriteFile(path, bytes); }

void RemoveFolderExactly(const std::string& path) { ::rmdir(path.c_str()); }

std::string OtherSpellingOf(const std::string& folder) {
  const std::string link = folder + "-link";
  // Empty when the link cannot be made, for example when one already exists.
  return symlink(folder.c_str(), link.c_str()) == 0 ? link : std::string();
}

}  // namespace vintrel::test
