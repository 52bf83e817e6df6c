#pragma once

#include <string>

#include "platform/file.h"

namespace vintrel {

/// A file that a phase could not open, read or write: what run control tells
/// the user, in the order it happened.
struct FileFailure {
  enum class Kind {
    kOpen,  // see `reason`
    kRead,
    kWrite,
    kTooLarge,  // written past what the duplicate removal can index
  };
  Kind kind = Kind::kOpen;
  std::string path;  // as the phase was given it
  platform::OpenStatus reason = platform::OpenStatus::kOk;
  int errorCode = 0;  // the platform's error number; 0 when it gave none
};

}  // namespace vintrel
