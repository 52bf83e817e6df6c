// The line reader against a plain reference splitter, over arbitrary bytes and
// read buffers of many sizes, with and without byte-order marks.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "text/text_file.h"
#include "text/utf16.h"

using namespace vintrel;

namespace {

constexpr std::size_t kProductBuffer = 256 * 1024;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::Input input{data, size};
  const uint8_t mode = input.Byte();
  const uint8_t small = input.Byte();
  std::string bytes(input.Rest());

  // Mostly a tiny buffer, so that lines, CR LF pairs and the 0x1A mark fall
  // across its edges; now and then the reader's own buffer, sometimes behind
  // a long first line that puts the input's first bytes right at its edge.
  std::size_t buffer_size = 1 + small % 67;
  if (mode % 8 == 0) {
    buffer_size = 0;
    if (mode & 0x80) bytes.insert(0, kProductBuffer - small % 16, 'x');
  }

  // Now and then the file is read as a source, minding a byte-order mark;
  // then the text is what the mark says it is.
  const bool marks = (mode & 0x10) != 0;
  static constexpr const char* kMarks[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
  if (marks) bytes.insert(0, kMarks[(mode >> 5) & 3]);
  std::string text = bytes;
  if (marks && text.starts_with(kMarks[1])) {
    text.erase(0, 3);
  } else if (marks && (text.starts_with(kMarks[2]) || text.starts_with(kMarks[3]))) {
    Utf16Decoder decoder;
    decoder.bigEndian = text[0] == '\xFE';
    std::string decoded(MaxUtf8Size(text.size()), '\0');
    decoded.resize(DecodeUtf16(decoder, text.data() + 2, text.size() - 2, true, decoded.data()));
    text = decoded;
  }

  const std::string path = fuzz::ScratchFolder() + "lines.txt";
  fuzz::WriteBytes(path, bytes);

  TextFile file;
  OpenFailure failure;
  if (!OpenForReading(file, path, failure)) fuzz::Fail("open failed: %s", Describe(failure).c_str());
  if (buffer_size != 0) {
    file.buffer = std::make_unique<char[]>(buffer_size);
    file.buffer_size = buffer_size;
  }
  if (marks) AdoptByteOrderMark(file);

  // Line by line against the reference, which also proves that the lines and
  // their ends give back every byte before the first 0x1A.
  std::string_view rest = fuzz::BeforeEndMark(text);
  std::string joined;
  fuzz::RefLine expected;
  std::string line;
  std::size_t index = 0;
  while (ReadLine(file, line)) {
    if (!fuzz::NextReferenceLine(rest, expected)) {
      fuzz::Fail("line %zu read as %s past the last line (buffer %zu)", index, fuzz::Show(line).c_str(),
                 buffer_size);
    }
    if (line != expected.text) {
      fuzz::Fail("line %zu read as %s, expected %s (buffer %zu)", index, fuzz::Show(line).c_str(),
                 fuzz::Show(expected.text).c_str(), buffer_size);
    }
    joined += line;
    joined += expected.end;
    ++index;
  }
  if (fuzz::NextReferenceLine(rest, expected)) {
    fuzz::Fail("reading ended before line %zu %s (buffer %zu)", index, fuzz::Show(expected.text).c_str(),
               buffer_size);
  }
  if (joined != fuzz::BeforeEndMark(text)) fuzz::Fail("the lines do not give back the text");
  if (ReadLine(file, line) || !line.empty()) fuzz::Fail("a read after the end gave a line");
  if (file.error != 0) fuzz::Fail("read error %d", file.error);
  if (!Close(file)) fuzz::Fail("close failed");
  return 0;
}
