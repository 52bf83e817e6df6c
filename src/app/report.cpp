#include "app/report.h"

#include "app/run.h"
#include "platform/console.h"
#include "platform/file.h"

namespace vintrel {

namespace {

constexpr std::size_t kMaxDescription = 254;

constexpr const char* kUsageLines[] = {
    "Merges logfiles to one logfile which includes all entries.",
    "",
    "Vintrel <BaseFolder> <LogfileNameType> <FilterDate> <OutputFileName> [/delsource] [/show]",
    "",
    "    BaseFolder      : Base folder where the logfiles are",
    "    LogfileNameType : 0: <Base Folder>\\<System Name>\\<Date>.log",
    "                      1: <Base Folder>\\<Date> - <System Name>.log",
    "    FilterDate      : YYYYMMDD",
    "    OutputFileName  : FileName of merged logfiles",
    "    /delsource      : Deletes source files after merge ",
    "    /show           : Opens logfile in text editor",
};

std::string Cause(int errorCode) { return errorCode == 0 ? std::string() : platform::ErrorMessage(errorCode); }

}  // namespace

void Say(std::string_view line) { platform::WriteOutLine(line); }

void SayError(std::string_view line) { platform::WriteErrLine(line); }

void SayUsage() {
  for (const char* line : kUsageLines) Say(line);
}

void SayVersion() { Say("vintrel " VINTREL_VERSION); }

void SayFrameworkFailed() { SayError("Fatal Error: MFC initialization failed"); }

void SayNoLogfiles() { SayError("No logfiles to merge found!"); }

void SayRenameFailed() { SayError("Renaming file failed!"); }

void SayWaitingForAnotherRun(const std::string& folder) { Say("-> Waiting for another run on " + folder + "..."); }

void SayNoHold(const std::string& folder, int errorCode) {
  SayError("Running without a hold on " + folder + " against other runs : " + Cause(errorCode));
}

void SayBadMemoryLimit(std::string_view variable, std::string_view value) {
  SayError(std::string(variable) + "=" + std::string(value) +
           " : not a size in bytes (a whole number, or one with K, M or G)");
}

void SayDeletingFailed(const std::string& path) { Say("Deleting of " + path + " failed!"); }

const char* FailureMessage(int32_t runResult) {
  switch (runResult) {
    case kRunBaseFolderEmpty: return "Base folder too short!";
    case kRunMergeFailed: return "Filemerge error!";
    case kRunDedupFailed: return "Error while skipping duplicate lines!";
    case kRunPartialMerge: return "Not every logfile could be merged!";
    default: return nullptr;
  }
}

void SayErrorAndKeyPrompt(int32_t runResult) {
  Say("Error: " + std::to_string(runResult));
  Say("Press any key");
}

std::string Describe(const FileFailure& failure) {
  using platform::OpenStatus;
  std::string text;
  switch (failure.reason) {
    case OpenStatus::kOk: break;
    case OpenStatus::kFileNotFound: text = "file not found"; break;
    case OpenStatus::kPathNotFound: text = "path not found"; break;
    case OpenStatus::kAccessDenied: text = "access denied"; break;
    case OpenStatus::kInUse: text = "file is in use"; break;
    case OpenStatus::kPathTooLong: text = "path too long"; break;
    case OpenStatus::kNotAFile: text = "not a file"; break;
    case OpenStatus::kLink: text = "file is a link"; break;
    case OpenStatus::kForeignLink: text = "link of another account"; break;
    case OpenStatus::kOther: text = Cause(failure.errorCode); break;
  }
  if (text.size() > kMaxDescription) text.resize(kMaxDescription);
  return text;
}

void SayFailures(const std::vector<FileFailure>& failures) {
  for (const FileFailure& failure : failures) {
    switch (failure.kind) {
      case FileFailure::Kind::kOpen: SayError(failure.path + " : " + Describe(failure)); break;
      case FileFailure::Kind::kRead:
        SayError("Error while reading " + failure.path + " : " + Cause(failure.errorCode));
        break;
      case FileFailure::Kind::kWrite:
        SayError("Error while writing " + failure.path + " : " + Cause(failure.errorCode));
        break;
      case FileFailure::Kind::kTooLarge: SayError("Error while writing " + failure.path + " : file too large"); break;
    }
  }
}

}  // namespace vintrel
