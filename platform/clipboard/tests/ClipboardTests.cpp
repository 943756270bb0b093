/*
 * Checks the clipboard operations through their public functions, with no backend installed here.
 * The clipboard and the registered names are shared by the whole process, so what one test leaves
 * behind is still there for the next. Each test therefore places or registers what it then
 * expects.
 */
#include "platform/clipboard/Clipboard.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Item = std::pair<std::uint32_t, Bytes>;

TEST(PlatformClipboard, RegisteredNamesGiveStablePrivateIdentifiers)
{
    const auto a = Platform::Clipboard::RegisterFormat(u"Veltrane Value A");
    const auto b = Platform::Clipboard::RegisterFormat(u"Veltrane Value B");
    EXPECT_GE(a, 0xC000u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, Platform::Clipboard::RegisterFormat(u"Veltrane Value A"));
    EXPECT_EQ(0u, Platform::Clipboard::RegisterFormat(u""));
}

TEST(PlatformClipboard, ReplaceEmptiesEverythingBefore)
{
    const auto f = Platform::Clipboard::RegisterFormat(u"Veltrane Replace");
    const Item first[] = {{f, Bytes{1, 2}}, {Platform::Clipboard::kTextFormat, Bytes{'a', 0}}};
    ASSERT_TRUE(Platform::Clipboard::Replace(first));
    EXPECT_TRUE(Platform::Clipboard::IsFormatAvailable(f));
    EXPECT_EQ(Bytes({1, 2}), Platform::Clipboard::GetData(f));

    // The item with format 0 sits beside a valid one to show that it is skipped without failing
    // the call; f is left out, so its earlier bytes must be gone.
    const Item second[] = {{Platform::Clipboard::kTextFormat, Bytes{'b', 0}}, {0, Bytes{9}}};
    ASSERT_TRUE(Platform::Clipboard::Replace(second));
    EXPECT_FALSE(Platform::Clipboard::IsFormatAvailable(f));
    EXPECT_FALSE(Platform::Clipboard::GetData(f).has_value());
    EXPECT_FALSE(Platform::Clipboard::IsFormatAvailable(0));
    EXPECT_EQ(Bytes({'b', 0}), Platform::Clipboard::GetData(Platform::Clipboard::kTextFormat));
}

TEST(PlatformClipboardThreaded, ConcurrentRegistrationAndReplaceAgree)
{
    // Each thread writes only its own element and the joins come before the comparison, so the
    // array needs no lock.
    std::uint32_t ids[2] = {};
    std::thread t1([&] {
        for (int i = 0; i < 200; ++i) {
            ids[0] = Platform::Clipboard::RegisterFormat(u"Veltrane Shared");
            const Item items[] = {{ids[0], Bytes{1}}};
            Platform::Clipboard::Replace(items);
        }
    });
    std::thread t2([&] {
        for (int i = 0; i < 200; ++i) {
            ids[1] = Platform::Clipboard::RegisterFormat(u"Veltrane Shared");
            (void)Platform::Clipboard::GetData(ids[1]);
        }
    });
    t1.join();
    t2.join();
    EXPECT_EQ(ids[0], ids[1]);
}

} // namespace
