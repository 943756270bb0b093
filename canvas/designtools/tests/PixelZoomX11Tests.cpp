/*
 * Proves that what the pixel zoom's context menus copy reaches another X client intact. SetUp puts
 * a zoom over an 80 by 60 target of random pixels with one known orange pixel under the pointer
 * and paints it. The test then picks a menu's first item by key press, reads the CLIPBOARD
 * selection back through xclip while this thread keeps dispatching events, and compares the colour
 * text with the known pixel and the bitmap with the zoom's own back buffer.
 */
#include "canvas/designtools/PixelZoom.h"

#include "canvas/designtools/tests/PixelZoomFixture.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/x11/tests/X11OwnerFixture.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>

namespace PixelZoomX11Tests {

namespace {

using ZoomTest::String;

// The zoom's menus on a virtual display, chosen with the keyboard; what they copy is read back by
// xclip, another program, from the display's CLIPBOARD selection.
class PixelZoomX11ThreadedTest : public X11Test::OwnerWindowTest {
protected:
    UI::Rect OwnerRect() const override { return {50, 449, 50, 349}; }
    void PopulateOwner(UI::Frame* frame) override
    {
        // Isolation comes before the settings object, so that object opens in the tests' own
        // registry.
        XqTest::IsolatedRegistryRoots();
        settings = std::make_shared<XqCore::Private::ConfigFileImpl>(String("SOFTWARE/Korvane/PixelZoomX11"));
        zoom = new UI::PixelZoom(frame, settings);
    }
    void SetUp() override
    {
        OwnerWindowTest::SetUp();
        // A skip or fatal failure inside the base SetUp returns only from that function, so it has
        // to be checked here before owner and zoom are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (std::system("command -v xclip >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xclip is not available";
        owner->GetFrame()->EnablePainting();
        zoom->SetGeometry(0, 0, 400, 300);
        zoom->GetShowDesignGridParam(0)->SetValue(false);
        zoom->GetShowDesignGridParam(1)->SetValue(false);
        target = std::make_unique<ZoomTest::TargetFrame>(canvas, 80, 60);
        target->FillRandom(21);
        // Set after FillRandom, which would otherwise overwrite it.
        target->SetPixel(40, 30, 0xFFFF8000u);
        target->host.pointer = UI::Point{40, 30};
        zoom->SetTarget(&target->frame);
        zoom->RepaintNow();
    }
    void TearDown() override
    {
        target.reset();
        OwnerWindowTest::TearDown();
    }

    // Right-clicks the zoom at `at` and chooses the menu's first item with Return.
    void ChooseFirst(UI::Point at)
    {
        const bool acted = RunWhileFocused([&] { zoom->OnRightMouseDown(at, 0); },
                                           [&](xcb_connection_t*, std::uint32_t) { return server->Xdotool("key Return"); },
                                           "key Escape");
        EXPECT_TRUE(acted);
    }
    // xclip's output while this thread serves the selection.
    std::string Xclip(const std::string& arguments)
    {
        const std::string command = "DISPLAY=" + server->Display() + " xclip -selection clipboard " + arguments;
        // xclip's answer comes from this process, so a blocking read on this thread would wait for
        // a reply only this thread can send. The worker reads the pipe and the caller dispatches
        // until the future is ready.
        auto output = std::async(std::launch::async, [command] {
            std::string out;
            if (FILE* pipe = popen(command.c_str(), "r")) {
                char buffer[4096];
                std::size_t n;
                while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
                    out.append(buffer, n);
                pclose(pipe);
            }
            return out;
        });
        DispatchUntil([&] { return output.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
        return output.get();
    }

    std::shared_ptr<XqCore::Private::ConfigFileImpl> settings;
    UI::PixelZoom* zoom = nullptr;
    std::unique_ptr<ZoomTest::TargetFrame> target;
};

TEST_F(PixelZoomX11ThreadedTest, OtherProgramsPasteTheColourTextAndTheZoomArea)
{
    ChooseFirst({5, 299 - 221});
    EXPECT_EQ(Xclip("-o"), "FF8000");

    const UI::Rect view = zoom->GetZoomView();
    ChooseFirst({view.left + 3, view.top + 3});
    const std::string bmp = Xclip("-t image/bmp -o");
    // 54 is the BMP file header of 14 bytes plus the 40-byte info header; at 4 bytes a pixel the
    // rows need no padding.
    ASSERT_EQ(bmp.size(), 54u + static_cast<std::size_t>(view.Width()) * view.Height() * 4);

    auto* backBuffer = dynamic_cast<UI::BaseMemoryDrawContext*>(owner->GetFrame()->GetBackBuffer());
    ASSERT_NE(backBuffer, nullptr);
    const auto buffer = backBuffer->GetBuffer();
    const UI::Rect area = zoom->GetZoomArea();
    // Each target pixel covers 8 by 8 view pixels. With area.left at 20, column 40 starts 160 to
    // the right of view.left, and the 3 puts the sample inside the cell.
    const int cellX = view.left + (40 - area.left) * 8 + 3, cellY = view.top + (30 - area.top) * 8 + 3;
    EXPECT_EQ(buffer->bits[cellY * buffer->stride + cellX] | 0xFF000000u, 0xFFFF8000u);
    XqTest::TempFolder folder;
    {
        std::ofstream(folder.Join("copy.bmp"), std::ios::binary).write(bmp.data(), static_cast<std::streamsize>(bmp.size()));
        std::ofstream painted(folder.Join("view"), std::ios::binary);
        for (int y = view.top; y <= view.bottom; ++y)
            painted.write(reinterpret_cast<const char*>(buffer->bits + y * buffer->stride + view.left),
                          static_cast<std::streamsize>(view.Width()) * 4);
    }
    // Prints the number of pixels whose RGB differs, or -1 when the sizes differ, so only 0 means
    // an equal picture. Alpha is left out.
    const XqTest::PythonResult result = XqTest::RunPython(
        "import sys, numpy as np\nfrom PIL import Image\n"
        "w, h = int(sys.argv[3]), int(sys.argv[4])\n"
        "v = np.fromfile(sys.argv[1], dtype='<u4').reshape(h, w)\n"
        "rgb = np.stack([(v >> 16) & 255, (v >> 8) & 255, v & 255], axis=-1).astype(np.uint8)\n"
        "p = np.asarray(Image.open(sys.argv[2]).convert('RGB'))\n"
        "print(int(np.count_nonzero(np.any(p != rgb, axis=-1))) if p.shape == rgb.shape else -1)\n",
        {folder.Join("view"), folder.Join("copy.bmp"), std::to_string(view.Width()), std::to_string(view.Height())});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "0\n");
}

} // namespace

} // namespace PixelZoomX11Tests
