#pragma once

#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/MemoryDrawContext.h"

#include <cstdint>

namespace WidgetTest {

// A frame painted into a memory back buffer (opaque black where nothing draws), with single pixels
// read back as ARGB.
struct DrawScene : CanvasTest::Scene {
    UI::OffscreenMemoryDrawContext dc{"frame"};

    DrawScene(int width, int height)
    {
        dc.Resize({width, height}, 1.0f);
        CanvasTest::AttachFrame(frame, host, &dc, {0, width - 1, 0, height - 1});
        frame.EnablePainting();
        frame.InvalidateRect(nullptr, {0, 0, 0, 0}, false);
        frame.ProcessUpdate(true);
    }
    void Paint(UI::Window& window)
    {
        frame.ClearDirtyRects();
        window.RepaintNow();
    }
    std::uint32_t Pixel(int x, int y) const
    {
        const auto buffer = dc.GetBuffer();
        return buffer->bits[y * buffer->stride + x] | 0xFF000000u;
    }
};

} // namespace WidgetTest
