#include "PluginCore/Context/ContextSubsystems.h"
#include "PluginCore/Protocol/CoreProtocol.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/WindowFactory.h"

#include <gtest/gtest.h>

extern "C" std::int32_t PluginCoreCallback(std::uint32_t version, std::uint32_t selector, std::uint32_t thread,
                                           PluginCoreInstance* instance, void* data);

namespace {

std::int32_t CallWithoutARecord()
{
    return PluginCoreCallback(kPluginCoreInterfaceVersion, 0, kUIThread, nullptr, nullptr);
}

// The entry's first call puts the subsystems in place, even a call that fails; a later call
// installs nothing again, so what was set since stays.
TEST(CoreStartUp, TheFirstEntryCallInstallsTheSubsystemsOnce)
{
    EXPECT_FALSE(Context::GetContextSubsystems().makeTargetList);
    EXPECT_EQ(CallWithoutARecord(), 5);
    const Context::ContextSubsystems& installed = Context::GetContextSubsystems();
    EXPECT_TRUE(installed.makeReferenceController);
    EXPECT_TRUE(installed.makeTargetList);
    EXPECT_TRUE(installed.makeCapture);
    EXPECT_TRUE(installed.makeAssistant);
    UI::Canvas canvas;
    EXPECT_TRUE(canvas.GetWindowFactory().IsRegistered("PixmapKnob"));

    Context::ContextSubsystems changed = installed;
    changed.makeTargetList = nullptr;
    Context::InstallContextSubsystems(std::move(changed));
    EXPECT_EQ(CallWithoutARecord(), 5);
    EXPECT_FALSE(Context::GetContextSubsystems().makeTargetList);
}

} // namespace
