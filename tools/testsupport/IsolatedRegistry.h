#pragma once

#include "tools/testsupport/TempFolder.h"

#include <cstdlib>

namespace XqTest {

// Points the user and machine settings roots of the whole test binary at one fresh folder (set on
// the first call); tests then never read or write the real settings.
inline const TempFolder& IsolatedRegistryRoots()
{
    static TempFolder folder;
    static const bool set = [] {
        ::setenv("XQ_REGISTRY_USER_ROOT", folder.Join("user").c_str(), 1);
        ::setenv("XQ_REGISTRY_MACHINE_ROOT", folder.Join("machine").c_str(), 1);
        return true;
    }();
    (void)set;
    return folder;
}

} // namespace XqTest
