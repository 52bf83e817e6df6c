/*
 * Passes chunks of bytes from a writer to a reader thread through a ByteTap. FeedTap queues each
 * filled buffer and hands back an empty one. TakeFromTap gives the reader the next chunk and moves
 * the chunk it finished to a spare list. One mutex and condition variable guard all of it, and
 * EndTap and DropTap end the stream from either side. Where file changes come in a fixed order,
 * the writer waits for the reader after each chunk and at the end, until EndTapReading.
 */
#include "text/byte_tap.h"

#include <utility>

#include "platform/file.h"
#include "platform/file_changes.h"

namespace vintrel {

namespace {

// Enough to smooth out the reader's pace without holding much memory.
constexpr std::size_t kMaxQueued = 16;

}  // namespace

void OpenTapReadBack(ByteTap& tap, platform::FileHandle handle) {
  std::lock_guard lock(tap.mutex);
  if (!tap.handle.IsValid()) tap.handle = platform::OwnedFile(platform::OpenReadBack(handle));
}

void FeedTap(ByteTap& tap, std::unique_ptr<char[]>& data, std::size_t size, std::size_t capacity) {
  if (size == 0) return;
  std::unique_lock lock(tap.mutex);
  // At most kMaxQueued chunks wait, so a slow reader holds the writer back instead of using more
  // memory.
  tap.changed.wait(lock, [&] { return tap.dropped || tap.ended || tap.chunks.size() < kMaxQueued; });
  if (tap.dropped || tap.ended) return;
  // Whatever may fail to allocate comes first, while `data` is still the
  // caller's.
  std::unique_ptr<char[]> empty;
  if (!tap.spare.empty() && tap.spare.back().capacity >= capacity) {
    empty = std::move(tap.spare.back().data);
    tap.spare.pop_back();
  } else {
    // Allocates outside the lock so the reader can go on meanwhile. The tap may have ended by
    // then, so its state is checked again.
    lock.unlock();
    empty = std::make_unique_for_overwrite<char[]>(capacity);
    lock.lock();
    if (tap.dropped || tap.ended) return;
  }
  tap.chunks.emplace_back();
  tap.chunks.back() = ByteTap::Chunk{std::move(data), size, capacity};
  data = std::move(empty);
  tap.readerWaiting = false;
  tap.changed.notify_all();
  // The reader's file changes for this chunk then come before the writer's next.
  if (platform::FileChangesInFixedOrder()) {
    tap.changed.wait(lock, [&] { return tap.dropped || tap.readerDone || (tap.chunks.empty() && tap.readerWaiting); });
  }
}

void EndTap(ByteTap& tap, bool failed) {
  std::unique_lock lock(tap.mutex);
  if (tap.ended) return;
  tap.ended = true;
  tap.failed = failed;
  tap.changed.notify_all();
  if (platform::FileChangesInFixedOrder()) tap.changed.wait(lock, [&] { return tap.readerDone; });
}

bool TakeFromTap(ByteTap& tap, ByteTap::Chunk& chunk) {
  std::unique_lock lock(tap.mutex);
  // The finished chunk goes to the spare list, where FeedTap reuses it instead of allocating.
  if (chunk.data) tap.spare.push_back(std::move(chunk));
  chunk = ByteTap::Chunk();
  tap.readerWaiting = true;
  tap.changed.notify_all();
  tap.changed.wait(lock, [&] { return !tap.chunks.empty() || tap.ended || tap.dropped; });
  if (tap.chunks.empty()) return false;
  chunk = std::move(tap.chunks.front());
  tap.chunks.pop_front();
  tap.changed.notify_all();
  return true;
}

void DropTap(ByteTap& tap) {
  std::lock_guard lock(tap.mutex);
  tap.dropped = true;
  tap.chunks.clear();
  tap.spare.clear();
  tap.changed.notify_all();
}

bool TappedWholeFile(const ByteTap& tap) {
  std::lock_guard lock(tap.mutex);
  return tap.ended && !tap.failed && !tap.dropped;
}

bool ReadTapped(const ByteTap& tap, uint64_t offset, char* data, std::size_t size) {
  int errorCode = 0;
  return tap.handle.IsValid() && platform::ReadExactlyAt(tap.handle.Get(), offset, data, size, errorCode);
}

void EndTapReading(ByteTap& tap) {
  std::lock_guard lock(tap.mutex);
  tap.readerDone = true;
  tap.changed.notify_all();
}

void CloseTapHandle(ByteTap& tap) { tap.handle = platform::OwnedFile(); }

}  // namespace vintrel
