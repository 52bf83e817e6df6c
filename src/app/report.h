#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "text/file_failure.h"

namespace vintrel {

struct SourceOutcome;

// Every line the user reads, word for word, written from here alone. Each
// line is flushed as it is written, so that it shows before the run goes on.

/// The progress lines of the phases and their sub-steps.
inline constexpr std::string_view kSearchStep = "-> Search files...";
inline constexpr std::string_view kMergeStep = "-> Merge files...";
inline constexpr std::string_view kRemovalStep = "-> Skip duplicate lines...";
inline constexpr std::string_view kReadStep = "  -> Read file...";
inline constexpr std::string_view kWriteStep = "  -> Write file...";

/// A line on standard output.
void Say(std::string_view line);
/// A line on standard error.
void SayError(std::string_view line);

/// The usage text, on standard output.
void SayUsage();

/// "vintrel <version>", on standard output.
void SayVersion();

/// "Fatal Error: MFC initialization failed", on standard error.
void SayFrameworkFailed();

/// "No logfiles to merge found!", on standard error.
void SayNoLogfiles();

/// "Renaming file failed!", on standard error.
void SayRenameFailed();

/// "Not enough memory to go on!", on standard error.
void SayOutOfMemory();

/// "-> Waiting for another run on <folder>...", on standard output.
void SayWaitingForAnotherRun(const std::string& folder);

/// That runs on `folder` cannot take turns, and why, on standard error.
void SayNoHold(const std::string& folder, int errorCode);

/// "<variable>=<value> : not a size in bytes (a whole number, or one with K,
/// KB, KiB, M, MB, MiB, G, GB or GiB)", on standard error.
void SayBadMemoryLimit(std::string_view variable, std::string_view value);

/// Why "/delsource" left a source where it was.
struct KeptSource {
  enum class Reason {
    kNone,             // not kept
    kNotRead,          // it could not be read into the merge
    kUnreadStamps,     // `lines` lines look like entries but did not read
    kNoEntry,          // it has lines but not one entry
    kTextAfterEntry,   // `lines` lines after its first entry are no entries
    kResultNotOnDisk,  // the result could not be made sure on the disk
    kRemovalFailed,    // see `removal`
  };
  Reason reason = Reason::kNone;
  uint64_t lines = 0;
  platform::RemoveResult removal;
};

/// "Deleting of <path> failed!" on standard output, then why on standard
/// error ("<path> : <why>", in the words of a failed open where they fit).
void SayDeletingFailed(const std::string& path, const KeptSource& kept);

/// For a source with lines that look like entries but whose date or time
/// could not be read: "<path> : <n> lines look like entries but their date or
/// time could not be read, the first: "<line>"" on standard error, the line
/// cut to 80 bytes where a character ends, a TAB and a NUL in it shown as \t
/// and \0. Nothing for a source without such lines.
void SayUnreadStamps(const std::string& path, const SourceOutcome& outcome);

/// "locale <name> is not installed; dates are read as in the C locale", on
/// standard error.
void SayLocaleNotInstalled(const std::string& name);

/// "layout <given> is read as layout <readAs>", on standard error.
void SayLayoutReadAs(int32_t given, int32_t readAs);

/// The message of a failed run's result ("Filemerge error!", ...); null for
/// a result that has none.
const char* FailureMessage(int32_t runResult);

/// "Error: <result>", on standard output.
void SayErrorCode(int32_t runResult);

/// "Press any key", on standard output.
void SayPressAnyKey();

/// "<path> : no program was found to open it", on standard error.
void SayNoProgramToOpen(const std::string& path);

/// One line on standard error per failure: "<path> : <description>" for a
/// file that could not be opened, "Error while reading <path> : <cause>"
/// (or "writing") for one that could not be read or written.
void SayFailures(const std::vector<FileFailure>& failures);

/// The short description of a failed open ("file not found", ...; the
/// platform's own message for other causes), at most 254 characters.
std::string Describe(const FileFailure& failure);

}  // namespace vintrel
