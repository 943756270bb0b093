#pragma once

#include <string>

namespace XqPlatform {

// Creates an empty regular file that did not exist (O_CREAT | O_EXCL, no symbolic link followed) with
// mode 0600, and closes it. 0 on success, else the errno (EEXIST when the name is taken). Any thread.
int CreateExclusivePrivateFile(const std::string& path);

// The errno value for "the name is taken".
int AlreadyExistsError();

} // namespace XqPlatform
