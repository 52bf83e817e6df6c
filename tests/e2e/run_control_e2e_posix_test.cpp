// The desktop and terminal side of a run: fake desktop programs that are
// shell scripts, and runs on a pseudo-terminal.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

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
  EXPECT_NE(r.out.find("Filemerge error!\nBOX\nError: -3\nPress any key\n"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(record), "--error\n--title=Vintrel\n--text=Filemerge error!\n");
}

TEST(RunControlEndToEndTest, ShowAfterSuccessHandsTheResultToTheDesktop) {
  TempDir dir;
  const std::string record = dir.Path("opened");
  const std::string path = FakeDesktopProgram(dir, "xdg-open",
                                              "printf '%s\\n%s\\n' \"$(pwd)\" \"$1\" > '" + record + ".part'\n" +
                                                  "mv '" + record + ".part' '" + record + "'\n");
  WriteFile(dir.Path("logs/A/20190524.log"), "2019-05-24\t10:00:00,0\ta\r\n");
  ProcessResult r = RunVintrelBinary({dir.Path("logs"), "0", "20190524", "out.txt", "/show"}, {path});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
  // The opener is not waited for.
  for (int i = 0; i < 100 && !FileExists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ReadFile(record), dir.Path("logs") + "\nout.txt\n");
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
  auto read_for = [&](std::chrono::milliseconds limit) {
    std::string seen;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buffer[256];
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<std::size_t>(n));
      }
    }
    return seen;
  };
  std::string before = read_for(std::chrono::milliseconds(3000));
  ASSERT_NE(before.find("Press any key"), std::string::npos) << before;
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "ended without waiting for a key";

  ASSERT_EQ(write(master, "k", 1), 1);
  pid_t done = 0;
  for (int i = 0; i < 100 && done == 0; ++i) {
    done = waitpid(pid, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "a key did not end the wait";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 254);
  std::string after = read_for(std::chrono::milliseconds(200));
  EXPECT_EQ(after.find('k'), std::string::npos) << "the key was echoed";
  close(master);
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
  // Keep the terminal drained so that no write of the job can block.
  int status = 0;
  pid_t done = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (done == 0 && std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    char buffer[256];
    // Once the terminal is closed, poll no longer waits.
    if (poll(&p, 1, 25) <= 0 || read(master, buffer, sizeof buffer) <= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    done = waitpid(shell, &status, WNOHANG);
  }
  if (done == 0) {
    kill(shell, SIGKILL);
    waitpid(shell, &status, 0);
  }
  close(master);
  ASSERT_NE(done, 0) << "the background run neither ended nor stopped";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 100) << "the terminal stopped the background run";
  EXPECT_EQ(WEXITSTATUS(status), 254);
}

}  // namespace
}  // namespace vintrel::test
