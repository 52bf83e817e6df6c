/*
 * Gives fault tests two kinds of help: recording and removing folder trees by walking open folder
 * descriptors one level at a time, so path length never limits the depth, and starting the program
 * with its output on pipes so it can be frozen at a known write. A snapshot keeps a small file's
 * bytes and turns a large one into a size-and-hash summary, which SnapshotValue reproduces for
 * expected values and TreeDiff compares. A paused run goes StartVintrel, then WaitForPause or
 * WaitForOutput while the other stream is drained, then FinishRun, which reads both pipes to their
 * end, reaps the child and strips the filler written before the start.
 */
#include "support/fault_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vintrel::test {

namespace {

// Files up to this many bytes (1 MiB) are kept byte for byte and larger ones become a Summary, in
// both ReadValueAt and SnapshotValue, so the two always agree.
constexpr std::size_t kInlineLimit = 1 << 20;

// Running hash over a stream of pieces: each byte is xored in and then multiplied, so bytes fed in
// several pieces hash the same as the joined bytes.
struct Fnv {
  uint64_t hash = 14695981039346656037ull;
  void Add(std::string_view bytes) {
    for (unsigned char c : bytes) {
      hash ^= c;
      hash *= 1099511628211ull;
    }
  }
};

// Stands in for a file over kInlineLimit: the size in decimal and the hash as 16 hex digits, so a
// 2 MiB file reads "<2097152 bytes, hash ...>".
std::string Summary(uint64_t size, uint64_t hash) {
  char text[80];
  std::snprintf(text, sizeof text, "<%llu bytes, hash %016llx>", static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(hash));
  return text;
}

// Lists through a dup because closedir also closes the descriptor that fdopendir took, and the
// caller's fd must stay open.
std::vector<std::string> ListNames(int folder_fd) {
  std::vector<std::string> names;
  const int copy = dup(folder_fd);
  DIR* dir = copy < 0 ? nullptr : fdopendir(copy);
  if (dir == nullptr) {
    // fdopendir failed, so the copy is still ours to close.
    if (copy >= 0) close(copy);
    throw std::runtime_error("cannot list a folder");
  }
  while (const dirent* item = readdir(dir)) {
    const std::string name = item->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

// Opens through the folder fd, so long paths work. O_NOFOLLOW makes the open fail rather than
// follow a link that appeared after fstatat, and O_NONBLOCK lets the open of a FIFO return at once
// instead of waiting; any failed open gives "<unreadable>".
std::string ReadValueAt(int folder_fd, const std::string& name) {
  const int fd = openat(folder_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return "<unreadable>";
  std::string bytes;
  Fnv fnv;
  uint64_t size = 0;
  // One 1 MiB buffer shared by all calls, so walking a large tree does not allocate a buffer per
  // file.
  static std::vector<char> chunk(1 << 20);
  for (;;) {
    const ssize_t got = read(fd, chunk.data(), chunk.size());
    // End of file and a read error both end the loop; what was read so far still counts.
    if (got <= 0) break;
    const std::string_view piece(chunk.data(), static_cast<std::size_t>(got));
    size += static_cast<uint64_t>(got);
    fnv.Add(piece);
    // Bytes stop being kept once the total passes the limit, but size and hash go on covering the
    // whole file.
    if (size <= kInlineLimit) bytes.append(piece);
  }
  close(fd);
  // A file of exactly 1048576 bytes comes back whole; with one more byte it becomes a Summary.
  return size <= kInlineLimit ? bytes : Summary(size, fnv.hash);
}

// Records the open folder `fd` under `prefix`. The folder is closed while a
// subfolder is walked (only one folder is open at a time, whatever the depth)
// and reopened through "..", which is why it is returned.
int WalkFolder(int fd, const std::string& prefix, TreeSnapshot& out) {
  // The names are listed before the loop starts, so closing and reopening fd below does not
  // disturb the iteration.
  for (const std::string& name : ListNames(fd)) {
    struct stat st;
    // An entry removed since the listing is skipped; AT_SYMLINK_NOFOLLOW makes a link report
    // itself and not its target.
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const std::string key = prefix + name;
    if (S_ISDIR(st.st_mode)) {
      // The folder gets its own key with a trailing "/", so an empty folder still appears, and a
      // file that became a folder shows under a different key.
      out[key + "/"] = "<folder>";
      const int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // A folder that cannot be opened is recorded but not walked.
      if (sub < 0) continue;
      // Only the subfolder stays open below this point, which keeps one descriptor in use at any
      // depth.
      close(fd);
      const int walked = WalkFolder(sub, key + "/", out);
      // walked is the subfolder's current fd, and its ".." leads back to this folder.
      fd = openat(walked, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(walked);
      if (fd < 0) throw std::runtime_error("cannot climb back from " + key);
    } else if (S_ISLNK(st.st_mode)) {
      // readlinkat writes no terminator and cuts a target longer than the buffer; the returned
      // length sets the size, and a failure records an empty target.
      std::string target(4096, '\0');
      const ssize_t length = readlinkat(fd, name.c_str(), target.data(), target.size());
      target.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
      out[key] = "<link to " + target + ">";
    } else if (S_ISREG(st.st_mode)) {
      out[key] = ReadValueAt(fd, name);
    } else {
      out[key] = "<other>";
    }
  }
  // Once a subfolder was walked, fd is not the descriptor passed in; the caller must close this
  // one.
  return fd;
}

// Deletes everything inside the open folder fd depth first, with WalkFolder's one-folder-open
// walk, and returns the reopened fd of this folder, or -1 when it could not be reopened.
int EmptyFolder(int fd) {
  for (const std::string& name : ListNames(fd)) {
    struct stat st;
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // A folder a test left without permissions is given 0700 and opened again, so locked trees
      // can still be emptied.
      if (sub < 0 && errno == EACCES && fchmodat(fd, name.c_str(), 0700, 0) == 0) {
        sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }
      if (sub < 0) continue;
      close(fd);
      const int emptied = EmptyFolder(sub);
      fd = openat(emptied, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(emptied);
      // This folder could not be reopened, so the walk stops here and the caller has nothing to
      // close.
      if (fd < 0) return -1;
      // The child folder, now empty, is removed by name from the reopened parent.
      unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    } else {
      // Files, links and anything else are unlinked by name; a link goes and its target stays.
      unlinkat(fd, name.c_str(), 0);
    }
  }
  return fd;
}

// Whole text of /proc/PID/what; empty when the file cannot be opened.
std::string ProcText(pid_t pid, const char* what) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + what);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// True when the program's main thread (the one that writes the console)
// sleeps in a write to `fd`, as the kernel tells it. Anything else, "running"
// included, is no pause: a thread seen running and then asleep a moment
// later may be waiting for one of the program's own threads, long before the
// write that pauses it.
bool BlockedInWrite(pid_t pid, int fd) {
  // The file starts with the call number and then the arguments in hex, and write's first argument
  // is the descriptor, so a pause on stream 2 needs SYS_write's number followed by 0x2.
  long number = -1;
  unsigned long first = 0;
  return std::sscanf(ProcText(pid, "syscall").c_str(), "%ld %lx", &number, &first) == 2 && number == SYS_write &&
         first == static_cast<unsigned long>(fd);
}

// True when the kernel tells which call a process sleeps in: the pauses are
// known by that alone.
bool TellsBlockedCalls() {
  // Reads this process's own entry; the check passes only when it starts with a number that is not
  // negative, so a missing or unreadable file fails it.
  long number = -1;
  return std::sscanf(ProcText(getpid(), "syscall").c_str(), "%ld", &number) == 1 && number >= 0;
}

// Checks for an end without reaping: WNOWAIT leaves the child for the waitpid in FinishRun, and
// while the child runs, WNOHANG returns at once with si_pid left at 0.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// At most one read, after waiting up to timeout_ms; a timeout, an error or end of file adds
// nothing.
void Drain(int fd, std::string& seen, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return;
  char buffer[65536];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  if (got > 0) seen.append(buffer, static_cast<std::size_t>(got));
}

}  // namespace

// Closes the fd WalkFolder hands back, which may not be the one opened here.
TreeSnapshot SnapshotTree(const std::string& root) {
  TreeSnapshot out;
  const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + root);
  close(WalkFolder(fd, "", out));
  return out;
}

std::string TreeDiff(const TreeSnapshot& actual, const TreeSnapshot& expected) {
  // Quotes the first 60 bytes, writing CR, LF and tab as escapes and other control or non-ASCII
  // bytes as "?"; a 100-byte value ends in "... (100 bytes)".
  auto shown = [](const std::string& value) {
    std::string text;
    for (char c : value.substr(0, 60)) {
      if (c == '\r')
        text += "\\r";
      else if (c == '\n')
        text += "\\n";
      else if (c == '\t')
        text += "\\t";
      else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
        text += '?';
      else
        text += c;
    }
    return "\"" + text + (value.size() > 60 ? "\"... (" + std::to_string(value.size()) + " bytes)" : "\"");
  };
  std::string diff;
  // The map is sorted by path, so the report comes out in the same order on every run.
  for (const auto& [path, value] : expected) {
    const auto it = actual.find(path);
    if (it == actual.end()) {
      diff += "missing " + path + "\n";
    } else if (it->second != value) {
      // at ends on the first differing byte, or on the shorter length when one value begins the
      // other: "abc" against "abd" gives 2, "ab" against "abc" gives 2.
      std::size_t at = 0;
      while (at < value.size() && at < it->second.size() && value[at] == it->second[at]) ++at;
      diff += "changed " + path + " at byte " + std::to_string(at) + ": " + shown(it->second) + ", expected " +
              shown(value) + "\n";
    }
  }
  for (const auto& [path, value] : actual) {
    // Paths only in actual come in a second pass, after every missing and changed path.
    if (!expected.count(path)) diff += "unexpected " + path + ": " + shown(value) + "\n";
  }
  return diff;
}

// Mirrors ReadValueAt without a file: the total length picks the form, and hashing piece by piece
// matches hashing the joined bytes.
std::string SnapshotValue(std::initializer_list<std::string_view> pieces) {
  uint64_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  if (size <= kInlineLimit) {
    std::string bytes;
    for (std::string_view piece : pieces) bytes.append(piece);
    return bytes;
  }
  Fnv fnv;
  for (std::string_view piece : pieces) fnv.Add(piece);
  return Summary(size, fnv.hash);
}

// A path that is not a folder, or is a link (refused by O_NOFOLLOW), is unlinked instead; errors
// are not reported.
void RemoveTree(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    unlink(path.c_str());
    return;
  }
  // The folder is emptied through its fd and then removed by path.
  const int emptied = EmptyFolder(fd);
  if (emptied >= 0) close(emptied);
  rmdir(path.c_str());
}

void MakeDeepFolders(const std::string& root, const std::string& name, int depth,
                     const std::function<void(int, int)>& at_level) {
  // Each level is made and opened relative to the one above, so no full path is ever built.
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 1; level <= depth && fd >= 0; ++level) {
    // An existing folder of that name is reused: mkdirat's result is not checked, and the openat
    // decides.
    mkdirat(fd, name.c_str(), 0755);
    const int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The parent is closed before the callback, so only the new level is open while at_level runs.
    close(fd);
    fd = sub;
    if (fd >= 0 && at_level) at_level(fd, level);
  }
  // A failed open ends the loop early and lands here, and at_level is not called for that level.
  if (fd < 0) throw std::runtime_error("cannot build the deep tree");
  close(fd);
}

void WriteFileAt(int folder_fd, const std::string& name, const std::string& bytes) {
  const int fd = openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // A short write counts as a failure, the same as a failed open.
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    if (fd >= 0) close(fd);
    throw std::runtime_error("cannot write " + name);
  }
  close(fd);
}

bool StartVintrel(ProgramRun& run, const std::vector<std::string>& args, const StartOptions& options,
                  std::string& reason) {
  // Checked before any pipe is made, so a refusal here leaves nothing to close.
  if (options.pause_stream != 0 && !TellsBlockedCalls()) {
    reason = "the system does not tell which call a process sleeps in (/proc/PID/syscall)";
    return false;
  }
  int out[2];
  int err[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the program; the child's dup2 copies on 1 and 2
  // do not carry the flag, so those survive exec.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  run.pause_stream = options.pause_stream;
  if (options.pause_stream != 0) {
    const int write_end = options.pause_stream == 1 ? out[1] : err[1];
    // The smallest pipe the kernel gives: one page, filled but for the text
    // the program writes before the pause.
    const int capacity = fcntl(write_end, F_SETPIPE_SZ, 1);
    // The kernel raises the request to its minimum size, and the call fails where resizing is not
    // supported; if the pipe is still smaller than pause_after, no filler can leave room for it.
    if (capacity <= 0 || static_cast<std::size_t>(capacity) < options.pause_after.size()) {
      reason = "the pipe cannot be made small enough to pause the program";
      // All four ends are closed, so a refused start leaks no descriptor.
      for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
      return false;
    }
    run.capacity = static_cast<std::size_t>(capacity);
    // With a 4096-byte pipe and a 10-byte pause_after, 4086 dots go in, so after the program's 10
    // bytes the pipe is full and its next write there blocks.
    run.filler = run.capacity - options.pause_after.size();
    // Written before fork, so the filler sits ahead of all the program's output; FinishRun removes
    // exactly run.filler bytes from the front.
    const std::string filler(run.filler, '.');
    if (write(write_end, filler.data(), filler.size()) != static_cast<ssize_t>(filler.size())) {
      throw std::runtime_error("cannot fill the pipe");
    }
  }
  std::vector<std::string> argv{VintrelBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A new session leaves the program without a controlling terminal that it could wait on.
    setsid();
    // As a user's run from a terminal gets them: a test binary started in a
    // script's background has Ctrl-C ignored, and the program keeps that.
    for (const int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    // Blocked signals also carry over through exec, so the mask is cleared too.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // putenv keeps the pointer itself; the strings live in the child's copy of options until exec.
    for (const std::string& entry : options.env) putenv(const_cast<char*>(entry.c_str()));
    // setup runs after the redirects and the environment, right before exec.
    if (options.setup) options.setup();
    std::vector<char*> pointers;
    for (const std::string& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
    pointers.push_back(nullptr);
    execv(pointers[0], pointers.data());
    // 127 when exec fails; _exit leaves the parent's atexit handlers and buffers alone.
    _exit(127);
  }
  // The parent drops the write ends, so its reads reach end of file once the program and any
  // children holding them have ended.
  close(out[1]);
  close(err[1]);
  run.pid = pid;
  run.out = out[0];
  run.err = err[0];
  return true;
}

bool WaitForPause(ProgramRun& run) {
  const int paused = run.pause_stream == 1 ? run.out : run.err;
  const int other = run.pause_stream == 1 ? run.err : run.out;
  std::string& other_seen = run.pause_stream == 1 ? run.err_seen : run.out_seen;
  // No clock here: however slow the machine, the program gets there or ends;
  // one that does neither is caught by the test's time limit.
  while (!HasEnded(run.pid)) {
    // FIONREAD gives the bytes waiting in the pipe; it equals capacity only once all of
    // pause_after has been written on top of the filler.
    int pending = 0;
    // A full pipe and the writer asleep on it: the program stands at the pause.
    if (ioctl(paused, FIONREAD, &pending) == 0 && static_cast<std::size_t>(pending) == run.capacity &&
        BlockedInWrite(run.pid, run.pause_stream)) {
      return true;
    }
    // Keep the other stream flowing, or the program could block there instead.
    Drain(other, other_seen, 1);
  }
  // Reached when the child has ended without being seen at the pause; it is left unreaped for
  // FinishRun.
  return false;
}

bool WaitForOutput(ProgramRun& run, std::string_view text) {
  // Once standard error reaches end of file, its slot gets fd -1, which poll skips.
  bool err_open = true;
  char buffer[65536];
  // All of out_seen is searched on each pass, so text split over two reads, or read by an earlier
  // call, is still found.
  while (run.out_seen.find(text) == std::string::npos) {
    pollfd p[2] = {{run.out, POLLIN, 0}, {err_open ? run.err : -1, POLLIN, 0}};
    // EINTR only retries; any other poll error gives up.
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Standard error flows too, or the program could block there instead.
    if (p[1].revents != 0) {
      const ssize_t got = read(run.err, buffer, sizeof buffer);
      if (got > 0) run.err_seen.append(buffer, static_cast<std::size_t>(got));
      if (got == 0) err_open = false;
    }
    if (p[0].revents != 0) {
      const ssize_t got = read(run.out, buffer, sizeof buffer);
      if (got == 0) return false;  // ended without writing it
      if (got > 0) run.out_seen.append(buffer, static_cast<std::size_t>(got));
    }
  }
  return true;
}

ProcessResult FinishRun(ProgramRun& run) {
  bool out_open = true;
  bool err_open = true;
  char buffer[65536];
  // Both pipes are read until each reports end of file or an error, so output written at the very
  // end is kept and the program never blocks on a full pipe.
  while (out_open || err_open) {
    pollfd p[2] = {{out_open ? run.out : -1, POLLIN, 0}, {err_open ? run.err : -1, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (p[i].revents == 0) continue;
      // A hang-up without data also reads 0 here, which closes that stream.
      const ssize_t got = read(p[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (i == 0 ? run.out_seen : run.err_seen).append(buffer, static_cast<std::size_t>(got));
      } else {
        (i == 0 ? out_open : err_open) = false;
      }
    }
  }
  close(run.out);
  close(run.err);
  int status = 0;
  // Reaped only after both pipes are closed; a child that closed its output and kept running is
  // waited for here.
  while (waitpid(run.pid, &status, 0) < 0 && errno == EINTR) {
  }
  ProcessResult result;
  // exit(3) gives 3, and a SIGKILL gives 128 + 9 = 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = run.out_seen;
  result.err = run.err_seen;
  // The filler went into that pipe ahead of the program's output, so it is exactly the first
  // run.filler bytes.
  if (run.pause_stream == 1) result.out.erase(0, run.filler);
  if (run.pause_stream == 2) result.err.erase(0, run.filler);
  return result;
}

}  // namespace vintrel::test
