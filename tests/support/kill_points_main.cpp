// The program as the tests run it to end it at a chosen point: just before
// its n-th call that changes a file (VINTREL_TEST_KILL_AT=n), with no chance
// to clean up, as a kill or a power cut leaves it. With n = 0 it runs to its
// end and writes how many such calls it made to VINTREL_TEST_CALLS_FILE.
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/run.h"
#include "platform/file_changes.h"
#include "platform/process.h"
#include "support/kill_points.h"

namespace {

std::atomic<long> gCalls{0};
long gKillAt = 0;

void CountCall() {
  if (++gCalls == gKillAt) std::_Exit(vintrel::test::kKilledAtPoint);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vintrel;
  std::string value;
  if (platform::EnvironmentValue("VINTREL_TEST_KILL_AT", value)) gKillAt = std::atol(value.c_str());
  platform::SetFileChangeHook(CountCall);
  const int32_t result = RunVintrel(platform::ProgramArguments(argc, argv), DefaultRunHooks());
  platform::SetFileChangeHook(nullptr);
  std::string countFile;
  if (platform::EnvironmentValue("VINTREL_TEST_CALLS_FILE", countFile)) std::ofstream(countFile) << gCalls.load();
  return result;
}
