#include "platform/tempfile/ExclusiveFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace XqPlatform {

int CreateExclusivePrivateFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    return 0;
}

int AlreadyExistsError()
{
    return EEXIST;
}

} // namespace XqPlatform
