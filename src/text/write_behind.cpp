#include "text/write_behind.h"

#include <new>
#include <system_error>
#include <utility>

#include "platform/file_changes.h"
#include "text/byte_tap.h"

namespace vintrel {

namespace {

// Buffers in flight besides the one being filled: enough to ride out a slow
// write, few enough to keep memory flat.
constexpr std::size_t kBuffersBehind = 3;

}  // namespace

WriteBehind::~WriteBehind() { Stop(); }

bool WriteBehind::Start(platform::FileHandle handle, ByteTap* tap, std::size_t capacity) {
  // Writes counted in a fixed order are made by the thread that fills the buffers.
  if (platform::FileChangesInFixedOrder()) return false;
  handle_ = handle;
  tap_ = tap;
  capacity_ = capacity;
  spare_.reserve(kBuffersBehind + 1);
  try {
    thread_ = std::thread(&WriteBehind::WriteBlocks, this);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

int WriteBehind::Hand(std::unique_ptr<char[]>& buffer, std::size_t size, uint64_t offset) {
  std::unique_lock lock(mutex_);
  pending_.push_back(Block{std::move(buffer), size, offset});
  changed_.notify_all();
  if (spare_.empty() && buffers_ < kBuffersBehind) {
    ++buffers_;
    buffer = std::make_unique_for_overwrite<char[]>(capacity_);
  } else {
    changed_.wait(lock, [&] { return !spare_.empty(); });
    buffer = std::move(spare_.back());
    spare_.pop_back();
  }
  return error_;
}

int WriteBehind::Stop() {
  if (!thread_.joinable()) return error_;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    changed_.notify_all();
  }
  thread_.join();
  return error_;
}

void WriteBehind::WriteBlocks() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !pending_.empty() || closing_; });
    if (pending_.empty()) return;
    const char* data = pending_.front().data.get();
    const std::size_t size = pending_.front().size;
    const uint64_t offset = pending_.front().offset;
    bool wrote = false;
    if (error_ == 0) {
      int errorCode = 0;
      lock.unlock();
      wrote = platform::WriteBytesAt(handle_, offset, data, size, errorCode);
      lock.lock();
      if (!wrote) error_ = errorCode;
    }
    std::unique_ptr<char[]> block = std::move(pending_.front().data);
    pending_.pop_front();
    if (wrote && tap_ != nullptr) {
      lock.unlock();
      try {
        FeedTap(*tap_, block, size, capacity_);
      } catch (const std::bad_alloc&) {
        // The reader learns it missed bytes; the file is fine.
        DropTap(*tap_);
      }
      lock.lock();
    }
    spare_.push_back(std::move(block));
    changed_.notify_all();
  }
}

}  // namespace vintrel
