#pragma once

#include <string>

namespace vintrel::platform {

/// Hands `file` to the desktop's application for its type, as a double click
/// would, with `folder` as the working folder (a relative `file` is found
/// there). Does not wait. False when no program to open it was found (no
/// xdg-open; no program associated with its type on Windows); whether that
/// program could open it is not reported.
bool OpenWithDesktop(const std::string& file, const std::string& folder);

/// Shows `text` in a modal message box titled `caption` with one OK button,
/// and waits until it is closed; call it only where ShouldShowMessageBox
/// holds. Does nothing where no program can show one.
void ShowMessageBox(const std::string& caption, const std::string& text);

}  // namespace vintrel::platform
