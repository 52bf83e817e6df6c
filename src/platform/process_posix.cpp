#include "platform/process.h"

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

std::vector<char*> ArgumentVector(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  return args;
}

void RedirectToDevNull(int first_fd) {
  int null_fd = open("/dev/null", O_RDWR);
  if (null_fd < 0) return;
  for (int fd = first_fd; fd <= 2; ++fd) dup2(null_fd, fd);
  if (null_fd > 2) close(null_fd);
}

pid_t WaitFor(pid_t pid) {
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  return r;
}

}  // namespace

bool InitializeFramework() { return true; }

std::string FindProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) return IsExecutableFile(program) ? program : "";
  const char* path = std::getenv("PATH");
  if (path == nullptr) return "";
  std::string dirs = path;
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    // An empty PATH element means the current folder.
    std::string candidate = end == start ? std::string(".") : dirs.substr(start, end - start);
    candidate += '/';
    candidate += program;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

bool StartDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args = ArgumentVector(argv);
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // The grandchild is adopted by init, so nobody has to wait for it.
    setsid();
    if (fork() != 0) _exit(0);
    RedirectToDevNull(0);
    execv(args[0], args.data());
    _exit(127);
  }
  WaitFor(child);
  return true;
}

bool RunAndWait(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args = ArgumentVector(argv);
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) dup2(null_fd, 0);
    execv(args[0], args.data());
    _exit(127);
  }
  return WaitFor(child) == child;
}

bool HasDesktop() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0');
}

}  // namespace vintrel::platform
