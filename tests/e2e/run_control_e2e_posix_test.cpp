// The desktop and terminal side of a run: fake desktop programs that are
// shell scripts, and runs on a pseudo-terminal.
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file.h"
#include "support/fault_support.h"
#include "support/test_support_posix.h"

namespace vintrel::test {
namespace {

TEST(RunControlEndToEndTest, ShowAfterFailureShowsTheMessageBoxBetweenTheLines) {
  TempDir dir;
  const std::string record = dir.Path("dialog-args");
  const std::string path = FakeDesktopProgram(
      dir, "zenity", "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record + "'; done\necho BOX\n");
  MakeFolders(dir.Path("logs"));
  ProcessResult r = RunVintrelBinary({dir.Path("logs"), "0", "20190524", "out.txt", "/show"}, {"DISPLAY=:99", path});
  EXPECT_EQ(r.status, 253);
  EXPECT_NE(r.out.find("Filemerge error!\nBOX\nError: -3\n"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(record), "--error\n--title=Vintrel\n--text=Filemerge error!\n");
}

TEST(RunControlEndToEndTest, ShowAfterSuccessHandsTheResultToTheDesktop) {
  TempDir dir;
  // The opener is not waited for: it reports through a FIFO, whose reading
  // waits for it.
  const std::string record = dir.Path("opened");
  ASSERT_EQ(mkfifo(record.c_str(), 0600), 0);
  const std::string path =
      FakeDesktopProgram(dir, "xdg-open", "printf '%s\\n%s\\n' \"$(pwd)\" \"$1\" > '" + record + "'\n");
  WriteFile(dir.Path("logs/A/20190524.log"), "2019-05-24\t10:00:00,0\ta\r\n");
  ProcessResult r = RunVintrelBinary({dir.Path("logs"), "0", "20190524", "out.txt", "/show"}, {path});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(record), dir.Path("logs") + "\nout.txt\n");
}

// A partial result is still the day's best: it is opened, and the message
// box says that it is partial.
TEST(RunControlEndToEndTest, ShowAfterPartialMergeOpensTheResultAndTellsWhy) {
  TempDir dir;
  const std::string record = dir.Path("opened");
  ASSERT_EQ(mkfifo(record.c_str(), 0600), 0);
  FakeDesktopProgram(dir, "xdg-open", "printf '%s\\n' \"$1\" > '" + record + "'\n");
  const std::string path = FakeDesktopProgram(dir, "zenity", "echo BOX\n");
  WriteFile(dir.Path("logs/A/20190524.log"), "2019-05-24\t10:00:00,0\ta\r\n");
  // A log found but not to be opened: a link that leads nowhere.
  MakeFolders(dir.Path("logs/B"));
  ASSERT_EQ(symlink("gone", dir.Path("logs/B/20190524.log").c_str()), 0);
  const ProcessResult r =
      RunVintrelBinary({dir.Path("logs"), "0", "20190524", "out.txt", "/show"}, {"DISPLAY=:99", path});
  EXPECT_EQ(r.status, ExitStatus(-5));
  EXPECT_NE(r.out.find("Not every logfile could be merged!\nBOX\nError: -5\n"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(record), "out.txt\n");
}

// Where nothing can open the result, /show says so, and the run is still a
// success.
TEST(RunControlEndToEndTest, ShowWithoutAProgramToOpenTheResultSaysSo) {
  TempDir dir;
  MakeFolders(dir.Path("bin"));
  WriteFile(dir.Path("logs/A/20190524.log"), "2019-05-24\t10:00:00,0\ta\r\n");
  const ProcessResult r =
      RunVintrelBinary({dir.Path("logs"), "0", "20190524", "out.txt", "/show"}, {"PATH=" + dir.Path("bin")});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.err, dir.Path("logs") + "/out.txt : no program was found to open it\n");
  EXPECT_TRUE(FileExists(dir.Path("logs/out.txt")));
}

TEST(RunControlEndToEndTest, ShowWithoutDesktopKeepsToTheConsole) {
  TempDir dir;
  const std::string record = dir.Path("dialog-args");
  const std::string path = FakeDesktopProgram(dir, "zenity", "echo called > '" + record + "'\n");
  MakeFolders(dir.Path("logs"));
  ProcessResult r =
      RunVintrelBinary({dir.Path("logs"), "0", "20190524", "out.txt", "/SHOW"}, {"DISPLAY=", "WAYLAND_DISPLAY=", path});
  EXPECT_EQ(r.status, 253);
  EXPECT_NE(r.out.find("Filemerge error!\nError: -3\n"), std::string::npos);
  EXPECT_FALSE(FileExists(record));
}

TEST(RunControlEndToEndTest, OptionsAreWholeArgumentsFromTheFifthOn) {
  TempDir dir;
  const std::string record = dir.Path("dialog-args");
  const std::string path = FakeDesktopProgram(dir, "zenity", "echo called > '" + record + "'\n");
  MakeFolders(dir.Path("logs"));
  const std::vector<std::string> env{"DISPLAY=:99", path};
  // None of these is the show option; "/show" in fourth place is the output name.
  ProcessResult r =
      RunVintrelBinary({dir.Path("logs"), "0", "20190524", "/show", "-show", "show", "/sh", "/show=1", "/show "}, env);
  EXPECT_EQ(r.status, 253);
  EXPECT_FALSE(FileExists(record));
}

// Everything the terminal shows until `text` has come (or the terminal is
// closed), read as it comes.
std::string ReadUntil(int master, const std::string& text) {
  std::string seen;
  char buffer[256];
  while (seen.find(text) == std::string::npos) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return seen;
}

int WaitForExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// The key wait needs a real terminal: run the program on a pseudo-terminal.
TEST(RunControlEndToEndTest, FailureWaitsForOneKeyOnTheTerminal) {
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::string binary = VintrelBinary();
    execl(binary.c_str(), binary.c_str(), " ", "0", "20190524", "out.txt", static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string before = ReadUntil(master, "Press any key");
  ASSERT_NE(before.find("Press any key"), std::string::npos) << before;
  // The key goes in once the terminal no longer echoes: the wait has begun.
  // (Linux shows the terminal's settings on the master side too.)
  int status = 0;
  for (termios settings{}; tcgetattr(master, &settings) == 0 && (settings.c_lflag & ECHO) != 0;) {
    ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "ended without waiting for a key";
    sched_yield();
  }
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "ended without waiting for a key";

  ASSERT_EQ(write(master, "k", 1), 1);
  status = WaitForExit(pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 254);
  // The rest of what the terminal shows, up to its closing.
  const std::string after = ReadUntil(master, "\x01never");
  EXPECT_EQ(after.find('k'), std::string::npos) << "the key was echoed";
  close(master);
}

// A second run on a folder that another run holds says that it waits, and
// goes on once the hold is free.
TEST(RunControlEndToEndTest, RunOnAHeldFolderSaysItWaits) {
  TempDir dir;
  WriteFile(dir.Path("A/20190524.log"), "2019-05-24\t10:00:00,0\ta\r\n");
  platform::FolderHold hold;
  int errorCode = 0;
  ASSERT_EQ(platform::TryHoldFolder(dir.root + "/", hold, errorCode), platform::HoldStatus::kHeld) << errorCode;
  ProgramRun run;
  std::string reason;
  ASSERT_TRUE(StartVintrel(run, {dir.root, "0", "20190524", "out.txt"}, {}, reason)) << reason;
  const std::string line = "-> Waiting for another run on " + dir.root + "/...\n";
  const std::string seen = ReadUntil(run.out, line);
  ASSERT_EQ(seen, line);
  EXPECT_FALSE(FileExists(dir.Path("out.txt")));
  platform::ReleaseFolder(hold);
  const ProcessResult r = FinishRun(run);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(FileExists(dir.Path("out.txt")));
}

// With standard output in a pipe ("vintrel ... | tail -1") the prompt cannot
// be seen, so the run ends instead of waiting, terminal or not, and does not
// prompt for a key it does not await. A wait would hang this test until its
// time limit.
TEST(RunControlEndToEndTest, FailureWithOutputInAPipeEndsWithoutWaiting) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(out[0]);
    dup2(out[1], STDOUT_FILENO);
    std::string binary = VintrelBinary();
    execl(binary.c_str(), binary.c_str(), " ", "0", "20190524", "out.txt", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string printed;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0) printed.append(buffer, static_cast<std::size_t>(n));
    if (n < 0 && errno != EINTR) break;
  }
  close(out[0]);
  const int status = WaitForExit(pid);
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 254);
  EXPECT_EQ(printed, "Base folder too short!\nError: -2\n");
}

// A failed run started in the background of a terminal ("vintrel ... &")
// must end instead of being stopped by the terminal when it waits for a key.
TEST(RunControlEndToEndTest, FailureInTheBackgroundEndsWithoutWaiting) {
  int master = -1;
  pid_t shell = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(shell, 0);
  if (shell == 0) {
    // Like a job-control shell: the job gets a process group of its own,
    // which is not the terminal's foreground group.
    pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      std::string binary = VintrelBinary();
      execl(binary.c_str(), binary.c_str(), " ", "0", "20190524", "out.txt", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    while (waitpid(job, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
    if (WIFSTOPPED(status)) {
      kill(job, SIGKILL);
      _exit(100);
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 101);
  }
  // The few lines it writes fit the terminal's buffer; the shell's end is
  // the event to wait for.
  const int status = WaitForExit(shell);
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 100) << "the terminal stopped the background run";
  EXPECT_EQ(WEXITSTATUS(status), 254);
}

}  // namespace
}  // namespace vintrel::test
