// The line reader, and the splitter that the duplicate removal splits its
// pieces with, against a plain reference splitter, over arbitrary bytes and
// read buffers (or pieces) of many sizes, the reader with and without
// byte-order marks.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "text/line_splitter.h"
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
  file.SetBufferSize(buffer_size);
  OpenFailure failure;
  if (!file.OpenForReading(path, failure)) fuzz::Fail("open failed: %d", static_cast<int>(failure.reason));
  if (marks) file.AdoptByteOrderMark();

  // Line by line against the reference, which also proves that the lines and
  // their ends give back every byte before the first 0x1A.
  std::string_view rest = fuzz::BeforeEndMark(text);
  std::string joined;
  fuzz::RefLine expected;
  std::string line;
  std::size_t index = 0;
  while (file.ReadLine(line)) {
    if (!fuzz::NextReferenceLine(rest, expected)) {
      fuzz::Fail("line %zu read as %s past the last line (buffer %zu)", index, fuzz::Show(line).c_str(), buffer_size);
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
    fuzz::Fail("reading ended before line %zu %s (buffer %zu)", index, fuzz::Show(expected.text).c_str(), buffer_size);
  }
  if (joined != fuzz::BeforeEndMark(text)) fuzz::Fail("the lines do not give back the text");
  if (file.ReadLine(line) || !line.empty()) fuzz::Fail("a read after the end gave a line");
  if (file.Error() != 0) fuzz::Fail("read error %d", file.Error());
  if (!file.Close()) fuzz::Fail("close failed");

  // The file's bytes as they stand through the splitter, in pieces of the
  // buffer's size (or of the product's), each line with the offset where it
  // starts.
  const std::size_t piece = buffer_size == 0 ? kProductBuffer : buffer_size;
  rest = fuzz::BeforeEndMark(bytes);
  uint64_t start = 0;
  index = 0;
  const auto check = [&](std::string_view split, uint64_t at) {
    if (!fuzz::NextReferenceLine(rest, expected)) {
      fuzz::Fail("split line %zu %s past the last line (pieces of %zu)", index, fuzz::Show(split).c_str(), piece);
    }
    if (split != expected.text || at != start) {
      fuzz::Fail("split line %zu as %s at %llu, expected %s at %llu (pieces of %zu)", index, fuzz::Show(split).c_str(),
                 static_cast<unsigned long long>(at), fuzz::Show(expected.text).c_str(),
                 static_cast<unsigned long long>(start), piece);
    }
    start += expected.text.size() + expected.end.size();
    ++index;
    return true;
  };
  LineSplitter splitter;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    // A copy of its own, so that a read past the piece is caught.
    const std::string part = bytes.substr(at, piece);
    SplitLines(splitter, part.data(), part.size(), check);
  }
  FinishLines(splitter, check);
  if (fuzz::NextReferenceLine(rest, expected)) {
    fuzz::Fail("splitting ended before line %zu %s (pieces of %zu)", index, fuzz::Show(expected.text).c_str(), piece);
  }
  return 0;
}
