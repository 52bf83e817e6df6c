/*
 * Gives tests their own temporary folder and UTF-8 file helpers over std::filesystem, converting
 * each path through u8string so non-ASCII names survive on every platform. TempDir picks a random
 * name under the system temp folder, keeps it when the test failed, and otherwise gives the owner
 * back full permissions before removing it.
 */
#include "support/test_support.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

#include <gtest/gtest.h>

#include "platform/path.h"

namespace vintrel::test {

namespace fs = std::filesystem;

namespace {

// Inverse of FsPath: the path's UTF-8 bytes in a plain string.
std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

fs::path FsPath(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string NativePath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = platform::PathSeparator();
  }
  return path;
}

TempDir::TempDir() {
  std::random_device device;
  // Seeded from two device draws and the clock, so test processes started together pick different
  // names.
  std::mt19937_64 random((uint64_t{device()} << 32) ^ device() ^
                         static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  const fs::path temp = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    // 12 hex digits taken from the low 48 bits of the draw.
    std::snprintf(name, sizeof name, "vintrel-test-%012llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    const fs::path folder = temp / name;
    std::error_code error;
    // create_directory returns false when the name is taken, so a clash tries a new name, at most
    // 100 times in all.
    if (!fs::create_directory(folder, error)) continue;
    // Private, as mkdtemp makes it; tests that need more open it up themselves.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    root = Utf8(folder);
    return;
  }
  throw std::runtime_error("cannot make a test folder in " + Utf8(temp));
}

TempDir::~TempDir() {
  // A failed test keeps its folder for inspection.
  if (::testing::Test::HasFailure()) {
    std::fprintf(stderr, "kept test folder: %s\n", root.c_str());
    return;
  }
  std::error_code ignored;
  const fs::path folder = FsPath(root);
  // Tests may leave folders without permissions behind; give them back first.
  for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // owner_all is added rather than replaced, so remove_all can enter and delete everything
    // below.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    // A name the library cannot reach (a trailing dot on Windows) would stop the walk where it stands.
    if (ignored) break;
  }
  fs::remove_all(folder, ignored);
}

std::string TempDir::Path(const std::string& relative) const {
  return root + platform::PathSeparator() + NativePath(relative);
}

void MakeFolders(const std::string& path) { fs::create_directories(FsPath(path)); }

void WriteFile(const std::string& path, const std::string& bytes) {
  const fs::path p = FsPath(path);
  // Missing parent folders are created first.
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(FsPath(path), std::ios::binary);
  // A missing file gives a failed stream, which reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) {
  std::error_code error;
  // symlink_status does not follow links, so a dangling link counts, and the error code keeps a
  // failure from throwing.
  return fs::exists(fs::symlink_status(FsPath(path), error));
}

// VINTREL_BINARY is a macro set by the build.
std::string VintrelBinary() { return VINTREL_BINARY; }

ProcessResult RunVintrelBinary(const std::vector<std::string>& args, const std::vector<std::string>& env,
                               const std::string& cwd) {
  std::vector<std::string> argv{VintrelBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, env, cwd);
}

}  // namespace vintrel::test
