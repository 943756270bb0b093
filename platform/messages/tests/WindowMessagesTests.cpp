/*
 * Checks that a name always maps to one identifier, that different names differ, and that
 * clipboard formats share the same table.
 */
#include "platform/clipboard/Clipboard.h"
#include "platform/messages/WindowMessages.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowMessagesTest, OneNameOneIdentifier)
{
    const std::uint32_t a = Platform::WindowMessages::Register("Test_WM_ONE");
    const std::uint32_t b = Platform::WindowMessages::Register("Test_WM_TWO");
    EXPECT_GE(a, 0xC000u);
    EXPECT_GE(b, 0xC000u);
    EXPECT_NE(a, b);
    // Registering again must return the first number, not draw a new one.
    EXPECT_EQ(Platform::WindowMessages::Register("Test_WM_ONE"), a);
    EXPECT_EQ(Platform::WindowMessages::Register(""), 0u);
    // One table with the clipboard's named formats.
    EXPECT_EQ(Platform::Clipboard::RegisterFormat(u"Test_WM_TWO"), b);
}

} // namespace
