#include "platform/desktop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace vintrel::platform {

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Full path of `program` on the PATH, or "" when it is not there.
std::string FindProgram(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return "";
  const std::string folders = path;
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    // An empty PATH element means the current folder.
    std::string candidate = end == start ? std::string(".") : folders.substr(start, end - start);
    candidate += '/';
    candidate += program;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

std::vector<char*> ArgumentVector(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  return args;
}

pid_t WaitFor(pid_t pid) {
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  return r;
}

// Starts `argv` (argv[0] a path) in `folder`, detached: own session,
// standard streams on /dev/null, not waited for.
void StartDetached(const std::vector<std::string>& argv, const std::string& folder) {
  std::vector<char*> args = ArgumentVector(argv);
  const pid_t child = fork();
  if (child < 0) return;
  if (child == 0) {
    // The grandchild is adopted by init, so nobody has to wait for it.
    setsid();
    if (fork() != 0) _exit(0);
    const int nullFd = open("/dev/null", O_RDWR);
    if (nullFd >= 0) {
      for (int fd = 0; fd <= 2; ++fd) dup2(nullFd, fd);
      if (nullFd > 2) close(nullFd);
    }
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
    execv(args[0], args.data());
    _exit(127);
  }
  WaitFor(child);
}

// Runs `argv` with standard input on /dev/null and waits for it to end.
void RunAndWait(const std::vector<std::string>& argv) {
  std::vector<char*> args = ArgumentVector(argv);
  const pid_t child = fork();
  if (child < 0) return;
  if (child == 0) {
    const int nullFd = open("/dev/null", O_RDONLY);
    if (nullFd >= 0) dup2(nullFd, 0);
    execv(args[0], args.data());
    _exit(127);
  }
  WaitFor(child);
}

}  // namespace

bool OpenWithDesktop(const std::string& file, const std::string& folder) {
  const std::string opener = FindProgram("xdg-open");
  if (opener.empty()) return false;
  StartDetached({opener, file}, folder);
  return true;
}

void ShowMessageBox(const std::string& caption, const std::string& text) {
  if (std::string p = FindProgram("zenity"); !p.empty()) {
    RunAndWait({p, "--error", "--title=" + caption, "--text=" + text});
  } else if (p = FindProgram("kdialog"); !p.empty()) {
    RunAndWait({p, "--title", caption, "--error", text});
  } else if (p = FindProgram("xmessage"); !p.empty()) {
    RunAndWait({p, "-title", caption, "-center", "-buttons", "OK:0", text});
  }
}

}  // namespace vintrel::platform
