#include "app/run.h"
#include "platform/process.h"

// The run's result is the exit status; where only its low 8 bits reach the
// caller, -3 arrives as 253.
int main(int argc, char** argv) {
  return vintrel::RunVintrel(vintrel::platform::ProgramArguments(argc, argv), vintrel::DefaultRunHooks());
}
