#pragma once

#include <string>

namespace vintrel::platform {

/// Hands `file` to the desktop's application for its type, as a double click
/// would, with `folder` as the working folder (a relative `file` is found
/// there). Does not wait; whether the desktop could open it is not reported.
void OpenWithDesktop(const std::string& file, const std::string& folder);

/// Shows `text` in a modal message box titled `caption` with one OK button,
/// and waits until it is closed. Does nothing where no desktop can show one.
void ShowMessageBox(const std::string& caption, const std::string& text);

}  // namespace vintrel::platform
