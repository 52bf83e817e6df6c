#pragma once

// How text splits into lines, for every reader of lines: a line ends at LF,
// and one CR right before the LF belongs to the line end (any other CR is
// text); Ctrl-Z ends the text, nothing after it is read; the bytes after the
// last LF are a last line of their own.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vintrel {

constexpr char kEndOfFileMark = '\x1A';

/// The LF that ends the line starting at `begin`; nullptr when there is none
/// before `end`.
inline const char* FindLineEnd(const char* begin, const char* end) {
  return static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
}

/// A line's text from all of its bytes before the LF.
inline std::string_view LineText(std::string_view beforeLf) {
  if (!beforeLf.empty() && beforeLf.back() == '\r') beforeLf.remove_suffix(1);
  return beforeLf;
}

/// The same in place, for a line put together in `text` from `from` on
/// (resizing would cost the line reader a tenth of its pace).
inline void DropLineEndCr(std::string& text, std::size_t from) {
  if (text.size() > from && text.back() == '\r') text.pop_back();
}

/// Splits text that comes in pieces. A line that spans pieces is put together
/// in `carry`.
struct LineSplitter {
  std::string carry;
  std::size_t carryBytes = 0;  // all the bytes of the line in `carry`, LF included, when known; else 0
  std::string joined;          // the line `carry` became; lasts until the next piece
  uint64_t carryStart = 0;
  uint64_t position = 0;   // offset of the next byte of text
  bool ended = false;      // the end mark came; nothing after it is text
  std::string_view piece;  // the text of the last piece, from `pieceStart` on
  uint64_t pieceStart = 0;
};

/// Hands `onLine(text, start)` every line that ends in the piece, `start`
/// being the offset of its first byte; the piece's bytes after its last LF
/// wait for the next piece or for FinishLines. `lineBytes()`, asked once a
/// line when its first byte is at hand, may tell how many bytes the line has,
/// LF included, where its writer knows; 0 has its end searched for (and so
/// has a line whose told end is no LF). A told line holds no end mark (its
/// writer knows that too), so the piece is searched for one only from the
/// first line that is not told. False as soon as `onLine` is. Views into the
/// piece last as long as the piece.
template <typename LineBytes, typename OnLine>
bool SplitLines(LineSplitter& splitter, const char* data, std::size_t size, LineBytes&& lineBytes, OnLine&& onLine) {
  if (splitter.ended) size = 0;
  const uint64_t base = splitter.position;
  splitter.piece = std::string_view(data, size);
  splitter.pieceStart = base;
  splitter.position += size;
  const char* p = data;
  const char* end = data + size;
  bool markSought = false;
  while (p < end) {
    const std::size_t held = splitter.carry.size();
    const std::size_t known = held == 0 ? lineBytes() : splitter.carryBytes;
    const char* lf = nullptr;
    std::size_t laterEnd = 0;  // the told length of a line that ends in a later piece
    if (known > held) {
      const std::size_t rest = known - held;
      if (rest > static_cast<std::size_t>(end - p)) {
        laterEnd = known;
      } else if (p[rest - 1] == '\n') {
        lf = p + rest - 1;
      }
    }
    if (lf == nullptr && laterEnd == 0) {
      if (!markSought) {
        markSought = true;
        if (const void* mark = std::memchr(p, kEndOfFileMark, static_cast<std::size_t>(end - p))) {
          end = static_cast<const char*>(mark);
          size = static_cast<std::size_t>(end - data);
          splitter.piece = std::string_view(data, size);
          splitter.position = base + size;
          splitter.ended = true;
        }
      }
      lf = FindLineEnd(p, end);
    }
    if (lf == nullptr) {
      if (held == 0) splitter.carryStart = base + static_cast<uint64_t>(p - data);
      splitter.carry.append(p, end);
      splitter.carryBytes = laterEnd;
      return true;
    }
    std::string_view line(p, static_cast<std::size_t>(lf - p));
    uint64_t start = base + static_cast<uint64_t>(p - data);
    if (held != 0) {
      splitter.carry.append(line);
      splitter.joined.swap(splitter.carry);
      splitter.carry.clear();
      line = splitter.joined;
      start = splitter.carryStart;
    }
    p = lf + 1;
    if (!onLine(LineText(line), start)) return false;
  }
  return true;
}

/// The same, searching for the end of every line.
template <typename OnLine>
bool SplitLines(LineSplitter& splitter, const char* data, std::size_t size, OnLine&& onLine) {
  return SplitLines(
      splitter, data, size, [] { return std::size_t{0}; }, onLine);
}

/// No more pieces come: hands on the last line, when bytes followed the last
/// LF (all of them: with no LF after it, a CR is text). Its view lasts until
/// the splitter is used again.
template <typename OnLine>
bool FinishLines(LineSplitter& splitter, OnLine&& onLine) {
  splitter.piece = std::string_view();
  if (splitter.carry.empty()) return true;
  splitter.joined.swap(splitter.carry);
  splitter.carry.clear();
  splitter.carryBytes = 0;
  return onLine(std::string_view(splitter.joined), splitter.carryStart);
}

}  // namespace vintrel
