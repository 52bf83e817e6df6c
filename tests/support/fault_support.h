#pragma once

#include <sys/types.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"

namespace vintrel::test {

/// Every entry below a folder, by path relative to it: a file's bytes (files
/// over 1 MiB as their size and a hash), "<folder>" for a folder ("name/" as
/// key), "<link to T>" for a symbolic link, "<other>" for anything else.
/// Walks by open folders, so trees deeper than the path limit are seen whole;
/// links are recorded, not followed.
using TreeSnapshot = std::map<std::string, std::string>;
TreeSnapshot SnapshotTree(const std::string& root);

/// "" when both are equal, else one line per path that differs (values cut
/// short).
std::string TreeDiff(const TreeSnapshot& actual, const TreeSnapshot& expected);

/// How SnapshotTree records a file of these bytes (given in pieces).
std::string SnapshotValue(std::initializer_list<std::string_view> pieces);
inline std::string SnapshotValue(std::string_view bytes) { return SnapshotValue({bytes}); }

/// Removes `path` and everything below it, however deep.
void RemoveTree(const std::string& path);

/// Creates `depth` nested folders named `name` below `root`, one step at a
/// time, and calls `at_level(fd, level)` with each new folder open (level 1 is
/// the first). Paths may grow past the platform's limit.
void MakeDeepFolders(const std::string& root, const std::string& name, int depth,
                     const std::function<void(int folder_fd, int level)>& at_level);

/// Writes `bytes` to `name` inside the open folder `folder_fd`.
void WriteFileAt(int folder_fd, const std::string& name, const std::string& bytes);

/// What to do in the child between fork and exec (limits, identity).
using ChildSetup = std::function<void()>;

/// A program started with its standard output and error on pipes. When a
/// pause is asked for, one of the pipes is made exactly full once the program
/// has written `pause_after` to it, so that its next write there blocks: the
/// program stands still at a known point until Resume.
struct ProgramRun {
  pid_t pid = -1;
  int out = -1;  // read ends
  int err = -1;
  int pause_stream = 0;  // 1 or 2 when pausing, else 0
  std::size_t capacity = 0;
  std::size_t filler = 0;
  std::string out_seen;
  std::string err_seen;
};

struct StartOptions {
  std::vector<std::string> env;  // "NAME=value", added
  ChildSetup setup;
  int pause_stream = 0;     // 1 stdout, 2 stderr, 0 no pause
  std::string pause_after;  // exact text written to that stream before the pause
};

/// Starts vintrel with `args`. False (with a reason) when a pause is asked
/// for and the pipes cannot be sized for it, or the system cannot tell when
/// the program stands at it.
bool StartVintrel(ProgramRun& run, const std::vector<std::string>& args, const StartOptions& options,
                  std::string& reason);

/// Waits until the program stands blocked at its pause: the pipe full and
/// its main thread asleep in the write to it. False when it ended first.
bool WaitForPause(ProgramRun& run);

/// Waits until the program has written `text` to its standard output (a
/// stream without a pause), reading both streams. False when it ended first.
bool WaitForOutput(ProgramRun& run, std::string_view text);

/// Lets the program run to its end (or collects a killed one) and returns
/// what it wrote, pause filler removed.
ProcessResult FinishRun(ProgramRun& run);

}  // namespace vintrel::test
