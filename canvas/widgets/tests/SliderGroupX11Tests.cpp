#include "canvas/widgets/SimpleSliderGroup.h"

#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "canvas/x11/X11Clipboard.h"
#include "controller/ParamMemory.h"
#include "tools/testsupport/XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>

namespace {

using WidgetTest::String;

// Copy and paste of slider values through the display's CLIPBOARD selection, with xclip as the
// other program.
class SliderGroupX11ThreadedTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new X11Test::XvfbServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        if (server->Display().empty())
            GTEST_SKIP() << "Xvfb is not available or did not start; the system clipboard is not tested";
        if (std::system("command -v xclip >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xclip is not available";
        auto x11 = UI::Native::PlatformSupportFactoryX11::Connect(server->Display().c_str());
        ASSERT_TRUE(x11);
        platform = x11.get();
        UI::Native::SetPlatformSupport(std::move(x11));
        scene = std::make_unique<WidgetTest::WidgetScene>();
        root = new CanvasTest::TestWindow(&scene->frame, nullptr, "root");
        group = new UI::SimpleSliderGroup(&scene->frame, root, String("Gain"), String("Gain"), UI::Horizontal, &param);
    }
    void TearDown() override
    {
        delete root;
        scene.reset();
        if (platform)
            UI::Native::SetPlatformSupport(nullptr);
    }

    // Runs xclip with the arguments while this thread answers the selection requests it makes.
    std::string Xclip(const std::string& arguments)
    {
        const std::string command = "DISPLAY=" + server->Display() + " xclip -selection clipboard " + arguments;
        auto output = std::async(std::launch::async, [command] {
            std::string out;
            if (FILE* pipe = popen(command.c_str(), "r")) {
                char buffer[256];
                std::size_t n;
                while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
                    out.append(buffer, n);
                pclose(pipe);
            }
            return out;
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (output.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < end)
            platform->WaitAndDispatch(20);
        return output.get();
    }
    // Another program takes the clipboard with this text (xclip stays behind to serve it).
    void OfferText(const std::string& text)
    {
        ASSERT_EQ(std::system(("printf '%s' '" + text + "' | DISPLAY=" + server->Display() +
                               " xclip -selection clipboard -i >/dev/null 2>&1")
                                  .c_str()),
                  0);
        // Until the new owner answers (the one before may still hold the selection briefly).
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Xclip("-o") != text && std::chrono::steady_clock::now() < end)
            platform->WaitAndDispatch(20);
        // The notice that the clipboard went to the other program came before its answer, but may
        // still wait unread: a round trip reads it, and it is handled, as a user's paste (an event
        // after it) would find it handled.
        platform->Sync();
        platform->WaitAndDispatch(0);
    }

    static X11Test::XvfbServer* server;
    UI::Native::PlatformSupportFactoryX11* platform = nullptr;
    Controller::FloatParamMemory param{-6.0f, {-24.0f, 24.0f}};
    std::unique_ptr<WidgetTest::WidgetScene> scene;
    CanvasTest::TestWindow* root = nullptr;
    UI::SimpleSliderGroup* group = nullptr;
};

X11Test::XvfbServer* SliderGroupX11ThreadedTest::server = nullptr;

TEST_F(SliderGroupX11ThreadedTest, CopiesReachOtherProgramsAndTheirTextPastesBack)
{
    group->OnMenuItem(UI::SliderGroup::ITEM_COPY);
    EXPECT_EQ(Xclip("-o"), "-6.00000");
    const std::string bytes = Xclip("-t Korvane_Audio_SliderValue -o");
    ASSERT_EQ(bytes.size(), 4u);
    float copied = 0.0f;
    std::memcpy(&copied, bytes.data(), 4);
    EXPECT_EQ(copied, -6.0f);

    // Within the program the private format brings back the exact float.
    param.SetValue(1.0f / 3.0f);
    group->OnMenuItem(UI::SliderGroup::ITEM_COPY);
    param.SetValue(0.0f);
    group->OnMenuItem(UI::SliderGroup::ITEM_PASTE);
    EXPECT_EQ(param.GetValue(), 1.0f / 3.0f);

    OfferText("12.5");
    EXPECT_TRUE(group->CanPaste());
    group->OnMenuItem(UI::SliderGroup::ITEM_PASTE);
    EXPECT_EQ(param.GetValue(), 12.5f);
    for (const char* refused : {"nan", "12.5 dB"}) {
        OfferText(refused);
        EXPECT_FALSE(group->CanPaste()) << refused;
        group->OnMenuItem(UI::SliderGroup::ITEM_PASTE);
        EXPECT_EQ(param.GetValue(), 12.5f) << refused;
    }
    // Taking the clipboard back lets the last xclip go.
    group->OnMenuItem(UI::SliderGroup::ITEM_COPY);
}

} // namespace
