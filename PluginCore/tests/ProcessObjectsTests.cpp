/*
 * Checks objects and settings shared by the whole process: the immediate executor, a registered
 * window message and the decimal separator. The locale test changes the separator for everyone, so
 * it saves the old one first and puts it back last.
 */
#include "PluginCore/ProcessObjects.h"
#include "PluginCore/ProductConstants.h"
#include "XqBase/common/String.h"
#include "platform/messages/WindowMessages.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
// Allocations made between these two calls are left out of leak reports.
#define XQ_LSAN_DISABLE() __lsan_disable()
#define XQ_LSAN_ENABLE() __lsan_enable()
#else
#define XQ_LSAN_DISABLE()
#define XQ_LSAN_ENABLE()
#endif

namespace {

using XqCore::Private::String;

TEST(ProcessObjectsTest, OneSharedImmediateExecutor)
{
    const auto a = PluginCore::SharedImmediateExecutor();
    const auto b = PluginCore::SharedImmediateExecutor();
    // ASSERT, because a is dereferenced further down.
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(PluginCore::IsSharedImmediateExecutor(a));
    // Another immediate executor, or an alias of the shared one owned elsewhere, is not it.
    const std::shared_ptr<OperationChain::Executor> other =
        std::make_shared<OperationChain::ImmediateExecutor>();
    EXPECT_FALSE(PluginCore::IsSharedImmediateExecutor(other));
    // The alias holds the same raw pointer as a but shares ownership with other, so comparing
    // addresses alone would accept it.
    const std::shared_ptr<OperationChain::Executor> alias(other, a.get());
    EXPECT_FALSE(PluginCore::IsSharedImmediateExecutor(alias));
    EXPECT_FALSE(PluginCore::IsSharedImmediateExecutor(nullptr));
    int ran = 0;
    a->Execute([&ran] { ++ran; });
    // The count is already 1 here, so the task ran inside Execute.
    EXPECT_EQ(ran, 1);
}

TEST(ProcessObjectsTest, AudioMessageIsRegisteredByName)
{
    const std::uint32_t id = PluginCore::AudioCustomMessageId();
    // Windows gives registered messages numbers from 0xC000 to 0xFFFF.
    EXPECT_GE(id, 0xC000u);
    // Registering the same text again must yield the same number.
    EXPECT_EQ(Platform::WindowMessages::Register("XqAudio_WM_XQ_AUDIO_CUSTOM"), id);
    EXPECT_NE(Platform::WindowMessages::Register("XqAudio_WM_XQ_AUDIO_REINSTANTIATE"), id);
}

TEST(ProcessObjectsTest, CommaLocaleChangesDisplayTextsOnly)
{
    XqTest::TempFolder folder;
    const std::string target = folder.Join("de_DE.UTF-8");
    const std::string command = "localedef -i de_DE -f UTF-8 '" + target + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "localedef or the de_DE locale source is not available";
    // The checks up to the restore are EXPECT, which do not leave the test early.
    const char saved = String::DecimalSeparator();
    {
        XqTest::EnvScope path("LOCPATH", folder.Path());
        XqTest::EnvScope all("LC_ALL", "de_DE.UTF-8");
        // The first-use read, done again under the test's locale.
        XQ_LSAN_DISABLE();
        // Must come after both variables are set, since it reads the locale they select.
        String::LoadLocaleDecimalSeparator();
        XQ_LSAN_ENABLE();
    }
    EXPECT_EQ(PluginCore::LocaleDecimalSeparator(), ',');
    EXPECT_EQ(String::NumberDouble(1.5, 2), String("1,50"));
    // Stored and generated texts keep '.'.
    EXPECT_EQ(String::NumberDoublePoint(1.5, 2), String("1.50"));
    EXPECT_EQ(PluginCore::kMeterStreamPath, String("meter.Smooth Audio Streamer.SmoothAudioDataStream"));
    EXPECT_EQ(String("%1").Arg(String::NumberDoublePoint(0.25, 2)), String("0.25"));
    String::SetDecimalSeparator(saved);
}

} // namespace
