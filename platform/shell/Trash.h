#pragma once

#include <string>

// The desktop's trash (the freedesktop.org layout: "files" and "info" under $XDG_DATA_HOME/Trash,
// else ~/.local/share/Trash). Stateless; any thread; blocks on the file system.
namespace XqPlatform {

// The trash folder in use, without a trailing '/'; empty when no home folder is known.
std::string GetTrashFolder();

// Moves a file or folder into the trash with its info record; when the call returns the path is
// gone from its place. 0 on success, else an errno value (EXDEV: the trash lies on another file
// system, nothing is moved). On failure nothing is moved and no record is left.
int MoveToTrash(const std::string& path);

} // namespace XqPlatform
