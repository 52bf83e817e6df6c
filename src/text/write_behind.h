#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/file.h"

namespace vintrel {

struct ByteTap;

/// Writes the filled buffers of one file on a thread of its own. Copying into
/// fresh page-cache pages is the larger part of writing a big file, and this
/// way it overlaps the work that fills the next buffer. Buffers are handed
/// over, not copied; a few are in flight at most, so memory stays flat.
class WriteBehind {
 public:
  WriteBehind() = default;
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;
  /// Stops the thread, writing out what was handed on.
  ~WriteBehind();

  /// Starts the thread for the open file `handle` (borrowed), whose buffers
  /// hold `capacity` bytes; each buffer, once in the file, goes on to `tap`
  /// when there is one. False when the system will not start a thread.
  bool Start(platform::FileHandle handle, ByteTap* tap, std::size_t capacity);

  /// Hands on the first `size` bytes of `buffer`, which belong at `offset`,
  /// and puts an empty buffer in its place, waiting for one while all are in
  /// flight. Returns the first write error so far, 0 when none; nothing is
  /// written after an error.
  int Hand(std::unique_ptr<char[]>& buffer, std::size_t size, uint64_t offset);

  /// Waits until every buffer handed on is in the file and ends the thread.
  /// Returns the first write error, 0 when none.
  int Stop();

 private:
  struct Block {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    uint64_t offset = 0;
  };

  void WriteBlocks();

  platform::FileHandle handle_;
  ByteTap* tap_ = nullptr;
  std::size_t capacity_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Block> pending_;  // in file order; the front one is being written
  std::vector<std::unique_ptr<char[]>> spare_;
  std::size_t buffers_ = 0;  // allocated besides the caller's own one
  int error_ = 0;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace vintrel
