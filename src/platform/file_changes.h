#pragma once

namespace vintrel::platform {

/// Called by the file layer just before each call that changes a file or a
/// folder: creating or opening a file for writing, writing, cutting,
/// flushing to the disk, renaming, linking, removing. Tests set one to end a
/// run at a chosen call and check that nothing was lost.
using FileChangeHook = void (*)();

/// Sets the hook (null: none). While one is set, the threads that write
/// take turns in one fixed order, so that the n-th call is the same in every
/// run; set it before the run starts.
void SetFileChangeHook(FileChangeHook hook);

/// True while a hook is set (see SetFileChangeHook).
bool FileChangesInFixedOrder();

/// Calls the hook, if any.
void BeforeFileChange();

}  // namespace vintrel::platform
