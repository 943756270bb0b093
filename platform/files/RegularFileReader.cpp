/*
 * Reads a whole small file through one descriptor, taking type and size from fstat on it and
 * applying the limit again to the bytes that really arrive.
 */
#include "platform/files/RegularFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace XqPlatform {

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t limit)
{
    // O_NONBLOCK lets a FIFO with no writer open at once, so that S_ISREG can refuse it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= limit) {
        // The file may grow after fstat: one byte more than the limit shows that it did.
        std::string text(limit + 1, '\0');
        std::size_t got = 0;
        bool failed = false;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                failed = true;
                break;
            }
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        // With a limit of 9 the buffer has 10 bytes, and filling all 10 means the file is too
        // large.
        if (!failed && got <= limit) {
            text.resize(got);
            bytes = std::move(text);
        }
    }
    ::close(fd);
    return bytes;
}

} // namespace XqPlatform
