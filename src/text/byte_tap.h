#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/file.h"

namespace vintrel {

/// The bytes of a file being written, handed in its own buffers to a reader on
/// another thread as they reach the file; empty buffers come back in exchange,
/// so nothing is copied. The reader may also read any byte it has been handed
/// back from the file itself. Writer and reader share it through the functions
/// below alone, which keep its lock.
struct ByteTap {
  struct Chunk {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t capacity = 0;
  };

 private:
  friend void OpenTapReadBack(ByteTap& tap, platform::FileHandle handle);
  friend void FeedTap(ByteTap& tap, std::unique_ptr<char[]>& data, std::size_t size, std::size_t capacity);
  friend void EndTap(ByteTap& tap, bool failed);
  friend bool TakeFromTap(ByteTap& tap, Chunk& chunk);
  friend void DropTap(ByteTap& tap);
  friend bool TappedWholeFile(const ByteTap& tap);
  friend bool ReadTapped(const ByteTap& tap, uint64_t offset, char* data, std::size_t size);
  friend void CloseTapHandle(ByteTap& tap);
  friend void EndTapReading(ByteTap& tap);

  mutable std::mutex mutex;
  std::condition_variable changed;
  std::deque<Chunk> chunks;  // handed on, not yet taken
  std::vector<Chunk> spare;
  bool ended = false;          // the writer is done (or gone)
  bool failed = false;         // the file did not get every byte
  bool dropped = false;        // the reader gave up; nothing more is copied
  bool readerWaiting = false;  // the reader is done with every chunk it took
  bool readerDone = false;     // the reader has ended (EndTapReading)
  platform::OwnedFile handle;  // the written file, for reading back; none when invalid
};

/// Takes a handle of the tap's own on the file open for writing as `handle`,
/// for ReadTapped; a tap that has one keeps it.
void OpenTapReadBack(ByteTap& tap, platform::FileHandle handle);

/// Hands on the first `size` bytes of `data`, which are now in the file, and
/// puts an empty buffer of at least `capacity` bytes in its place; waits while
/// the reader is far behind (while file changes are counted in a fixed order,
/// until the reader is done with it). Once the tap has ended or was dropped,
/// `data` is left as it is.
void FeedTap(ByteTap& tap, std::unique_ptr<char[]>& data, std::size_t size, std::size_t capacity);

/// No more bytes come; `failed` when some never reached the file. Later calls
/// change nothing. While file changes are counted in a fixed order, waits
/// until the reader has ended.
void EndTap(ByteTap& tap, bool failed);

/// Takes the next chunk into `chunk`, giving back the one it held. False, with
/// `chunk` empty, once every chunk is taken and the tap has ended, or once it
/// was dropped.
bool TakeFromTap(ByteTap& tap, ByteTap::Chunk& chunk);

/// The tap is given up (by the reader, or by a writer that cannot feed it):
/// writing goes on without it, and the reader learns that bytes are missing.
void DropTap(ByteTap& tap);

/// True when the writer ended the tap with every byte in the file and nothing
/// was dropped: whoever took every chunk has had the whole file.
bool TappedWholeFile(const ByteTap& tap);

/// Reads `size` bytes at `offset` back from the file. False when they cannot
/// all be read.
bool ReadTapped(const ByteTap& tap, uint64_t offset, char* data, std::size_t size);

/// The reader has ended, and changes no file any more.
void EndTapReading(ByteTap& tap);

/// Lets the file go; the tap's own hold on it would keep others out.
void CloseTapHandle(ByteTap& tap);

}  // namespace vintrel
