#include <string>
#include <vector>

#include "app/run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return vintrel::RunVintrel(args, vintrel::DefaultRunHooks()) & 0xFF;
}
