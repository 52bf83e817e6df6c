#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vintrel::fuzz {

/// Sends the product's console lines on standard output to /dev/null.
/// Standard error stays: libFuzzer and the sanitizers report there.
void QuietConsole();

/// This process's own scratch folder (created on first use, removed at exit),
/// with a trailing "/".
const std::string& ScratchFolder();

void WriteBytes(const std::string& path, std::string_view bytes);
std::string ReadBytes(const std::string& path);
bool Exists(const std::string& path);
void Remove(const std::string& path);

/// Reports a broken property on standard error and aborts, so that libFuzzer
/// keeps the input.
[[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Printable form of a text for failure reports: control bytes and bytes from
/// 0x7F up as \xNN, cut after `limit` bytes.
std::string Show(std::string_view text, std::size_t limit = 200);

/// One line as the reader must give it, and the end that closed it.
struct RefLine {
  std::string text;
  std::string end;  // "\r\n", "\n" or "" for a last line without an end
};

/// Takes the next line off the front of `text` (already cut at 0x1A); false
/// when `text` is empty.
bool NextReferenceLine(std::string_view& text, RefLine& line);

/// The lines of `bytes` by the rules alone: LF or CR LF ends a line, a CR
/// elsewhere is a byte of the line, 0x1A ends the text. A reference for the
/// reader, written as plainly as possible.
std::vector<RefLine> ReferenceLines(std::string_view bytes);

/// `bytes` up to its first 0x1A (all of it when there is none).
std::string_view BeforeEndMark(std::string_view bytes);

/// Takes bytes off the front of a fuzz input.
struct Input {
  const uint8_t* data;
  std::size_t size;

  uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  /// The rest, all of it.
  std::string_view Rest() {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    data += size;
    size = 0;
    return rest;
  }
};

/// Splits `bytes` at every occurrence of the byte `mark`, for targets that
/// take several texts from one input.
std::vector<std::string_view> SplitAt(std::string_view bytes, char mark);

}  // namespace vintrel::fuzz
