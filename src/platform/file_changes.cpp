/*
 * Holds the test hook in one atomic pointer, which every file change reads before calling it.
 */
#include "platform/file_changes.h"

#include <atomic>

namespace vintrel::platform {

namespace {

std::atomic<FileChangeHook> gHook{nullptr};

}  // namespace

void SetFileChangeHook(FileChangeHook hook) { gHook.store(hook, std::memory_order_relaxed); }

// Setting a hook is what puts the writing threads in one fixed order.
bool FileChangesInFixedOrder() { return gHook.load(std::memory_order_relaxed) != nullptr; }

void BeforeFileChange() {
  const FileChangeHook hook = gHook.load(std::memory_order_relaxed);
  if (hook != nullptr) hook();
}

}  // namespace vintrel::platform
