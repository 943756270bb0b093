#include "canvas/native/LockKeys.h"

#include "canvas/native/PlatformSupport.h"

namespace UI::Native {

bool IsNumLockOn()
{
    PlatformSupportFactoryImpl* support = GetPlatformSupport();
    return support && support->IsNumLockOn();
}

bool IsScrollLockOn()
{
    PlatformSupportFactoryImpl* support = GetPlatformSupport();
    return support && support->IsScrollLockOn();
}

bool IsScrollLockDown()
{
    PlatformSupportFactoryImpl* support = GetPlatformSupport();
    return support && support->IsScrollLockKeyDown();
}

} // namespace UI::Native
