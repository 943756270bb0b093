#pragma once

#include "XqBase/common/String.h"

#include <functional>

namespace Util {

using XqCore::Private::String;

// Opens a web address, a file URL or a file with the user's preferred application (xdg-open,
// started with an argument vector, never through a shell). Only http, https, file and mailto
// addresses and absolute file paths are accepted: true when the opener was started. UI thread;
// does not wait for the opened program.
bool OpenURLOrFile(const String& target);
// The same; once the opener has ended, `ended` is told whether it opened the target (it exits
// with a failure when the desktop has no application for it). Called on another thread, and only
// when the opener was started.
bool OpenURLOrFile(const String& target, std::function<void(bool opened)> ended);

// True for an absolute http or https address ("scheme://" in either letter case) without blanks
// or control characters: what a setting may name as a page to open. Any thread.
bool IsWebAddress(const String& address);

// Shows a folder, or the folder of a file, in the file browser. UI thread.
void RevealInFileBrowser(const String& path);

} // namespace Util
