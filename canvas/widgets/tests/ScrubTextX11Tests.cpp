/*
 * Copies and pastes a readout's value through a real X11 clipboard, with xclip as the other
 * program on a private Xvfb display. The X11 platform support replaces the current one for the
 * test, and the readout's Copy and Paste then go through that display's selection. The test is
 * skipped when xclip or Xvfb cannot be used.
 */
#include "canvas/widgets/ScrubText.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "canvas/x11/X11Clipboard.h"
#include "canvas/x11/tests/DispatchingCommand.h"
#include "controller/ParamMemory.h"
#include "platform/clipboard/Clipboard.h"
#include "tools/testsupport/XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace ScrubTextX11Tests {

namespace {

using XqCore::Private::String;

} // namespace

TEST(ScrubTextX11Threaded, ThePrivateFormatRoundTripsThroughAnotherProgram)
{
    if (std::system("command -v xclip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xclip is not available; the clipboard is not tested against another program";
    X11Test::XvfbServer server;
    if (server.Display().empty())
        GTEST_SKIP() << "Xvfb is not available or did not start; the display's clipboard is not tested";
    auto x11 = UI::Native::PlatformSupportFactoryX11::Connect(server.Display().c_str());
    ASSERT_TRUE(x11);
    UI::Native::PlatformSupportFactoryX11* platform = x11.get();
    // Swapping exchanges the pointers, so afterwards previous holds the support that was active
    // before.
    UI::Native::PlatformSupportFactoryImpl* previous = x11.release();
    UI::Native::SwapPlatformSupport(previous);
    const std::string xclip = "DISPLAY=" + server.Display() + " xclip -selection clipboard ";
    {
        // The inner scope destroys the readout and its canvas while the X11 support is still in
        // place.
        UI::Canvas canvas;
        UI::Frame frame(&canvas);
        Controller::FloatParamMemory param(0.5f, {0.0f, 2000.0f});
        UI::ScrubText scrub(&frame, nullptr, String("scrub"), &param);

        scrub.OnContextMenuItem(UI::ScrubText::ITEM_COPY);
        // This process owns the selection and has to answer xclip's request, so events are
        // dispatched while xclip runs; simply waiting for it would block both. The expected string
        // needs its length of 4, since it starts with zero bytes.
        EXPECT_EQ(X11Test::RunWhileDispatching(*platform, xclip + "-o -t Korvane_Audio_ScrubTextValue"),
                  std::string("\x00\x00\x00\x3f", 4));
        EXPECT_EQ(X11Test::RunWhileDispatching(*platform, xclip + "-o -t UTF8_STRING"), std::string("0.50000"));

        // Another program's 12.5 (0x41480000) under the private name; xclip keeps the selection
        // from its own background process until we take it back.
        ASSERT_EQ(std::system(("printf '\\000\\000\\110\\101' | " + xclip + "-i -t Korvane_Audio_ScrubTextValue")
                                  .c_str()),
                  0);
        // Losing the selection arrives as an event, so events are dispatched until it shows, for
        // ten seconds at most.
        const auto owned = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (platform->GetClipboard().OwnsSelection() && std::chrono::steady_clock::now() < owned)
            platform->WaitAndDispatch(20);
        ASSERT_FALSE(platform->GetClipboard().OwnsSelection());
        scrub.OnContextMenuItem(UI::ScrubText::ITEM_PASTE);
        EXPECT_FLOAT_EQ(param.GetValue(), 12.5f);
        // Taking the selection back ends xclip.
        Platform::Clipboard::Replace({});
    }
    // Swaps back, after which previous holds the X11 support, and that is what gets deleted.
    UI::Native::SwapPlatformSupport(previous);
    delete previous;
}

} // namespace ScrubTextX11Tests
