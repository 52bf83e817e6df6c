#pragma once

#include "app/run.h"

namespace vintrel {

/// Deletes the sources when asked: only after success or a failed duplicate
/// removal, never the merged file, never a source that was not merged.
void DeleteSourcesWhenAsked(const RunState& state);

/// Opens the result or reports the failure, and after a failure runs the epilogue.
void ReportRunOutcome(const RunState& state, const RunHooks& hooks);

/// "Error: <code>", then, where a person can press one, "Press any key" and
/// the wait for a key.
void RunFailureEpilogue(int32_t runResult, const RunHooks& hooks);

}  // namespace vintrel
