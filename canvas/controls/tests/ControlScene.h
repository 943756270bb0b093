#pragma once

#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/MemoryDrawContext.h"

#include <cstdint>
#include <vector>

namespace ControlTest {

// A frame painting into a memory back buffer of the given size; its root window fills itself
// with the ground colour, and the windows under test are its children.
struct PaintScene : CanvasTest::Scene {
    UI::OffscreenMemoryDrawContext dc{"frame"};
    int width;
    int height;
    CanvasTest::TestWindow* root = nullptr;

    PaintScene(int w, int h) : width(w), height(h)
    {
        dc.Resize({w, h}, 1.0f);
        CanvasTest::AttachFrame(frame, host, &dc, {0, w - 1, 0, h - 1});
        frame.EnablePainting();
        frame.InvalidateRect(nullptr, {0, 0, 0, 0}, false);
        frame.ProcessUpdate(true);
        root = new CanvasTest::TestWindow(&frame, nullptr, "ground", {0, w - 1, 0, h - 1}, 0xFF000000u);
    }
    ~PaintScene() { delete root; }

    // Paints the tree over the ground colour and returns the pixels, row by row.
    std::vector<std::uint32_t> Paint(std::uint32_t ground)
    {
        root->SetColor(ground);
        frame.ClearDirtyRects();
        root->RepaintNow();
        std::vector<std::uint32_t> out;
        const auto surface = dc.GetBuffer();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out.push_back(surface->bits[y * surface->stride + x]);
        return out;
    }
};

} // namespace ControlTest
