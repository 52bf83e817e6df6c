// The text helpers against their stated results: trimming, folder
// normalising, path splitting, and the clamped cuts and searches.
#include <algorithm>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "text/text_helpers.h"

using namespace vintrel;

namespace {

// The byte goes to IsSpaceByte as unsigned char, so bytes above 0x7F are not passed as negative
// values.
bool IsSpace(char c) { return IsSpaceByte(static_cast<unsigned char>(c)); }

// Checks that the trimmed text has no space at either end. It must sit right after the leading
// spaces and be followed by spaces only, TrimView must give the same text, and a second trim must
// change nothing. For example, "  ab \t" trims to "ab": begin is 2, the substring (2, 2) is "ab",
// and bytes 4 and 5 must be spaces.
void CheckTrim(std::string_view text) {
  std::string trimmed(text);
  TrimText(trimmed);
  if (!trimmed.empty() && (IsSpace(trimmed.front()) || IsSpace(trimmed.back()))) {
    fuzz::Fail("%s trimmed to %s", fuzz::Show(text).c_str(), fuzz::Show(trimmed).c_str());
  }
  // The leading spaces are counted here, apart from TrimText, so where the result sits is checked
  // against a model.
  std::size_t begin = 0;
  while (begin < text.size() && IsSpace(text[begin])) ++begin;
  if (text.substr(begin, trimmed.size()) != trimmed) fuzz::Fail("%s trimmed out of place", fuzz::Show(text).c_str());
  // Every byte after the kept part must be a space; with the check above, this means only spaces
  // were cut, and only at the ends.
  for (std::size_t i = begin + trimmed.size(); i < text.size(); ++i) {
    if (!IsSpace(text[i])) fuzz::Fail("trimming %s cut a byte that is no space", fuzz::Show(text).c_str());
  }
  if (TrimView(text) != trimmed) fuzz::Fail("TrimView and TrimText differ on %s", fuzz::Show(text).c_str());
  std::string again = trimmed;
  TrimText(again);
  if (again != trimmed) fuzz::Fail("trimming %s twice changed it", fuzz::Show(text).c_str());
}

// Model: NormalizeFolder returns true exactly when the trimmed text is not empty, and then leaves
// the trimmed text with a '/' added unless one ends it. On false the folder must be left empty.
// For example, " a/b " becomes "a/b/", and "a/" stays "a/".
void CheckNormalizeFolder(std::string_view text) {
  std::string folder(text);
  const bool kept = NormalizeFolder(folder);
  const std::string_view trimmed = TrimView(text);
  if (kept != !trimmed.empty()) fuzz::Fail("NormalizeFolder(%s) gave %d", fuzz::Show(text).c_str(), kept);
  std::string expected;
  // trimmed.back() is read only when kept is true, so trimmed holds at least one byte there.
  if (kept) expected = std::string(trimmed) + (trimmed.back() == '/' ? "" : "/");
  if (folder != expected) {
    fuzz::Fail("NormalizeFolder(%s) gave %s", fuzz::Show(text).c_str(), fuzz::Show(folder).c_str());
  }
  if (kept) {
    std::string again = folder;
    if (!NormalizeFolder(again) || again != folder)
      fuzz::Fail("normalising %s twice changed it", fuzz::Show(folder).c_str());
  }
}

// Model: the folder part runs up to and including the last '/', and the extension runs from the
// last '.' after it; the drive is always empty. For example, "x/y.tar.gz" gives dir_end 2 and dot
// 5, so "x/", "y.tar" and ".gz".
void CheckSplitPath(std::string_view path) {
  // Each part starts as "?", so a SplitPath that leaves a part untouched is caught.
  std::string drive = "?", dir = "?", fname = "?", ext = "?";
  SplitPath(path, drive, dir, fname, ext);
  const std::size_t slash = path.rfind('/');
  const std::size_t dir_end = slash == std::string_view::npos ? 0 : slash + 1;
  std::size_t dot = path.rfind('.');
  // No dot, or a dot only in a folder name, means no extension: the file name runs to the end.
  if (dot == std::string_view::npos || dot < dir_end) dot = path.size();
  std::string_view want_dir = path.substr(0, dir_end);
  std::string_view want_fname = path.substr(dir_end, dot - dir_end);
  std::string_view want_ext = path.substr(dot);
  // The limit is per name: each folder name on the way, the file name, the extension.
  std::size_t longest_folder_name = 0;
  std::size_t name_start = 0;
  // Each '/' ends a folder name that began at name_start, so "ab//c/" measures 2, 0 and 1.
  for (std::size_t i = 0; i < dir_end; ++i) {
    if (path[i] != '/') continue;
    longest_folder_name = std::max(longest_folder_name, i - name_start);
    name_start = i + 1;
  }
  // When any one name passes 255 bytes, the model expects the folder, file name and extension all
  // empty.
  if (longest_folder_name > 255 || want_fname.size() > 255 || want_ext.size() > 255) {
    want_dir = want_fname = want_ext = {};
  }
  if (!drive.empty() || dir != want_dir || fname != want_fname || ext != want_ext) {
    fuzz::Fail("SplitPath(%s) gave %s %s %s %s", fuzz::Show(path).c_str(), fuzz::Show(drive).c_str(),
               fuzz::Show(dir).c_str(), fuzz::Show(fname).c_str(), fuzz::Show(ext).c_str());
  }
  // Either the parts give the path back, or all of them are empty.
  const std::string joined = drive + dir + fname + ext;
  // With the drive empty, this holds unless the length limit emptied every part.
  if (joined != path && !joined.empty()) fuzz::Fail("SplitPath(%s) lost bytes", fuzz::Show(path).c_str());
}

// The helpers are held to their std::string_view counterparts, with positions past the end clamped
// instead of throwing.
void CheckCutsAndSearches(std::string_view text, std::size_t a, std::size_t b, char c) {
  // substr throws std::out_of_range for a start past the size, so the model clamps it. MidText
  // past the end must then give empty text, and FindChar must give npos.
  const std::size_t start = std::min(a, text.size());
  if (LeftText(text, a) != text.substr(0, a)) fuzz::Fail("LeftText(%s, %zu)", fuzz::Show(text).c_str(), a);
  if (MidText(text, a) != text.substr(start)) fuzz::Fail("MidText(%s, %zu)", fuzz::Show(text).c_str(), a);
  if (MidText(text, a, b) != text.substr(start, b)) {
    fuzz::Fail("MidText(%s, %zu, %zu)", fuzz::Show(text).c_str(), a, b);
  }
  if (FindChar(text, c, a) != text.find(c, start)) {
    fuzz::Fail("FindChar(%s, %d, %zu)", fuzz::Show(text).c_str(), c, a);
  }
  if (FindLastChar(text, c) != text.rfind(c)) fuzz::Fail("FindLastChar(%s, %d)", fuzz::Show(text).c_str(), c);
  // Only ASCII letters swap case and every other byte stays, so TextEqualsNoCase must hold for any
  // text.
  std::string flipped(text);
  for (char& byte : flipped) {
    if (byte >= 'a' && byte <= 'z')
      byte = static_cast<char>(byte - 'a' + 'A');
    else if (byte >= 'A' && byte <= 'Z')
      byte = static_cast<char>(byte - 'A' + 'a');
  }
  if (!TextEqualsNoCase(text, flipped))
    fuzz::Fail("TextEqualsNoCase(%s) with its case flipped", fuzz::Show(text).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietConsole();
  // The program adopts the user's locale first thing; UTF-8 is the usual one.
  std::setlocale(LC_ALL, "C.UTF-8");
  AdoptTextLocale();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::Input input{data, size};
  // Positions and counts up to far past the text, and "none".
  const uint8_t first = input.Byte();
  // A first byte of 0xFF gives npos, and the scale byte is then not read, so the later bytes move
  // up by one. Otherwise a next byte divisible by 4 multiplies by 1000: first 7 with next 8 gives
  // 7000, with next 9 gives 7.
  const std::size_t a =
      first == 0xFF ? std::string_view::npos : first * std::size_t{input.Byte() % 4 == 0 ? 1000u : 1u};
  const uint8_t second = input.Byte();
  // 0xFF gives npos, a count to the end; any other byte gives a count of 0 to 254.
  const std::size_t b = second == 0xFF ? std::string_view::npos : second;
  const char c = static_cast<char>(input.Byte());
  const std::string_view text = input.Rest();

  CheckTrim(text);
  CheckNormalizeFolder(text);
  CheckSplitPath(text);
  CheckCutsAndSearches(text, a, b, c);
  // Long paths come from repeating a short one, so that the 255-byte limit
  // of each part is met without waiting for long inputs.
  if (!text.empty() && text.size() < 64) {
    // Texts of 1 to 63 bytes repeat to between 250 and 312 bytes, and double to 500 to 624;
    // whether a name then passes 255 depends on where the slashes fall.
    std::string longer;
    while (longer.size() < 250) longer += text;
    CheckSplitPath(longer);
    CheckSplitPath(longer + longer);
  }
  return 0;
}
