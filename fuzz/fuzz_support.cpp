/*
 * Helpers shared by the fuzz targets: a per-process scratch folder made on first use and removed
 * at exit, whole-file byte reads and writes, failure reports that abort, a printable rendering of
 * texts, and a reference line splitter. ReferenceLines cuts the bytes at the first 0x1A with
 * BeforeEndMark, then calls NextReferenceLine until the text is used up. SplitAt breaks one fuzz
 * input into several texts. g_scratch is the only shared state, and only ScratchFolder sets it.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace vintrel::fuzz {

namespace {

// Stays empty until ScratchFolder's first call; RemoveScratch does nothing while it is empty.
std::string g_scratch;

void RemoveScratch() {
  std::error_code ignored;
  if (!g_scratch.empty()) std::filesystem::remove_all(g_scratch, ignored);
}

}  // namespace

void QuietConsole() {
  // Only stdout is reopened; stderr keeps its target.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) Fail("cannot silence standard output");
}

const std::string& ScratchFolder() {
  if (g_scratch.empty()) {
    // The runner names a folder that it removes even after a crash; /dev/shm
    // keeps the many small files off the disk when it is there.
    const char* base = std::getenv("VINTREL_FUZZ_SCRATCH");
    // An unset or empty variable falls back to /dev/shm when that is a directory, else /tmp.
    if (base == nullptr || *base == '\0') base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    // The process id keeps parallel fuzzing processes in separate folders; the remove_all below
    // clears anything left by an earlier process that had the same id.
    g_scratch = std::string(base) + "/vintrel-fuzz-" + std::to_string(getpid()) + "/";
    std::error_code error;
    std::filesystem::remove_all(g_scratch, error);
    std::filesystem::create_directories(g_scratch, error);
    if (error) Fail("cannot create %s: %s", g_scratch.c_str(), error.message().c_str());
    // Registered once, because this whole block only runs while g_scratch is empty.
    std::atexit(RemoveScratch);
  }
  return g_scratch;
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) Fail("cannot write %s", path.c_str());
}

std::string ReadBytes(const std::string& path) {
  // Opening at the end makes tellg give the file size, which sizes the buffer before seeking back
  // to 0.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) Fail("cannot read %s", path.c_str());
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) Fail("cannot read %s", path.c_str());
  return bytes;
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

void Remove(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

void Fail(const char* format, ...) {
  std::fputs("property broken: ", stderr);
  std::va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  // Flushed by hand because abort does not flush stdio buffers.
  std::fflush(stderr);
  std::abort();
}

std::string Show(std::string_view text, std::size_t limit) {
  std::string shown = "\"";
  for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The quote and the backslash are escaped too, so a shown text cannot be confused with its own
    // delimiters: a"b shows as "a\x22b".
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    } else {
      shown += static_cast<char>(c);
    }
  }
  // The ellipsis appears only when the text was cut; the byte count is always the full length.
  shown += text.size() > limit ? "\"..." : "\"";
  return shown + " (" + std::to_string(text.size()) + " bytes)";
}

std::string_view BeforeEndMark(std::string_view bytes) {
  const std::size_t mark = bytes.find('\x1A');
  return mark == std::string_view::npos ? bytes : bytes.substr(0, mark);
}

bool NextReferenceLine(std::string_view& text, RefLine& line) {
  if (text.empty()) return false;
  const std::size_t lf = text.find('\n');
  if (lf == std::string_view::npos) {
    line.text = text;
    line.end.clear();
    text = {};
    return true;
  }
  line.text = text.substr(0, lf);
  line.end = "\n";
  text.remove_prefix(lf + 1);
  // Only a CR directly before the LF belongs to the line end: "a\r\n" gives text "a" with end
  // "\r\n", while in "a\rb\n" the CR stays in the text.
  if (!line.text.empty() && line.text.back() == '\r') {
    line.text.pop_back();
    line.end = "\r\n";
  }
  return true;
}

std::vector<RefLine> ReferenceLines(std::string_view bytes) {
  std::vector<RefLine> lines;
  std::string_view text = BeforeEndMark(bytes);
  RefLine line;
  while (NextReferenceLine(text, line)) lines.push_back(line);
  return lines;
}

// Always returns at least one part: "" gives one empty part, and "a\tb\t" gives "a", "b" and "".
std::vector<std::string_view> SplitAt(std::string_view bytes, char mark) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = bytes.find(mark);
    if (at == std::string_view::npos) {
      parts.push_back(bytes);
      return parts;
    }
    parts.push_back(bytes.substr(0, at));
    bytes.remove_prefix(at + 1);
  }
}

}  // namespace vintrel::fuzz
