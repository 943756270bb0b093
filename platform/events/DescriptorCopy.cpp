/*
 * Owns a duplicate of a descriptor, independent of the caller's closing its own; -1 means none,
 * also after a failed duplication.
 */
#include "platform/events/DescriptorCopy.h"

#include <fcntl.h>
#include <unistd.h>

namespace XqPlatform::Events {

DescriptorCopy::DescriptorCopy(int descriptor)
    : m_descriptor(descriptor >= 0 ? fcntl(descriptor, F_DUPFD_CLOEXEC, 0) : -1)
{
}

DescriptorCopy::~DescriptorCopy()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
}

DescriptorCopy& DescriptorCopy::operator=(DescriptorCopy&& other) noexcept
{
    // Self-assignment would otherwise close the descriptor being kept.
    if (this != &other) {
        if (m_descriptor >= 0)
            close(m_descriptor);
        m_descriptor = other.m_descriptor;
        // Keeps other's destructor from closing it too.
        other.m_descriptor = -1;
    }
    return *this;
}

} // namespace XqPlatform::Events
