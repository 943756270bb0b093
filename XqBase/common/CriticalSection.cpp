#include "XqBase/common/CriticalSection.h"

#include <cstring>

namespace Atomic {

// The name is copied up to its first NUL byte.
CriticalSection::CriticalSection(const XqCore::Private::String& name)
    : m_name(name.c_str(), static_cast<unsigned int>(std::strlen(name.c_str())))
{
}

CriticalSection::~CriticalSection() = default;

} // namespace Atomic
