/*
 * Checks that the Num Lock and Scroll Lock queries answer from the matching fields of the headless
 * key state.
 */
#include "canvas/native/LockKeys.h"
#include "canvas/native/tests/HeadlessFixture.h"

#include <gtest/gtest.h>

namespace {

using NativeTest::HeadlessTest;
using Keys = UI::Native::PlatformSupportFactoryHeadless::Keys;

TEST_F(HeadlessTest, LockKeysAnswerTheirOwnToggleOrKey)
{
    // scrollLock is the held key and scrollLockOn its toggle. The third row sets just the toggle
    // and the fourth just the key, so mixing up the two queries fails.
    const struct {
        Keys keys;
        bool numLock, scrollLockOn, scrollLockDown;
    } cases[] = {
        {{}, false, false, false},
        {{.numLockOn = true}, true, false, false},
        {{.scrollLockOn = true}, false, true, false},
        {{.scrollLock = true}, false, false, true},
        {{.capsLock = true, .scrollLock = true, .numLockOn = true, .scrollLockOn = true}, true, true, true},
    };
    for (const auto& c : cases) {
        platform->SetKeys(c.keys);
        EXPECT_EQ(UI::Native::IsNumLockOn(), c.numLock);
        EXPECT_EQ(UI::Native::IsScrollLockOn(), c.scrollLockOn);
        EXPECT_EQ(UI::Native::IsScrollLockDown(), c.scrollLockDown);
    }
}

} // namespace
