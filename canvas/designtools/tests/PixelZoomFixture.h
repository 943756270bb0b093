/*
 * Builds the scenes for the pixel zoom tests: a target frame with a known picture, and a tool
 * frame holding the zoom that looks at it. A test fills the target, hands its frame to the zoom,
 * places the pointer through the target's host, then draws and checks pixels, texts or parameters.
 * A renderer that answers only when told to lets a test decide when read-back pixels arrive. A
 * scene swaps the process-wide tick source and puts the old one back, so overlapping scenes must
 * end in reverse order.
 */
#pragma once

#include "canvas/core/SimpleTimer.h"
#include "canvas/designtools/PixelZoom.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/widgets/tests/HeadlessPlatform.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ZoomTest {

using WidgetTest::String;
using UI::Point;
using UI::Rect;

// A renderer that keeps the read-back requests for the test to answer.
class FakeRenderer : public VeruzorAruzov::VeruzorAruzovInterface {
public:
    struct Request {
        VeruzorAruzov::PixelPosition<int> at;
        VeruzorAruzov::PixelSize<int> size;
        std::function<void(VeruzorAruzov::PixelBuffer)> callback;
    };
    void UpdateBackground(VeruzorAruzov::PixelBuffer) override {}
    void UpdatePartialBackground(VeruzorAruzov::PixelPatch) override {}
    bool IsHardwareAccelerated() const override { return true; }
    std::unique_ptr<OverlayInterface> CreateOverlay() override { return nullptr; }
    std::unique_ptr<AnimationInterface> CreateAnimation() override { return nullptr; }
    void SetAnimationRenderer(AnimationRenderer*) override {}
    float GetFrameRate() const override { return 60.0f; }
    void SetFrameRate(float) override {}
    float GetPlaybackRate() const override { return 1.0f; }
    // Stores the request and returns without calling back, so no renderer pixels arrive until the
    // test runs the callback, which may be after the target frame has gone.
    void GetLoupePixels(VeruzorAruzov::PixelPosition<int> at, VeruzorAruzov::PixelSize<int> size,
                        std::function<void(VeruzorAruzov::PixelBuffer)> callback) override
    {
        requests.push_back({at, size, std::move(callback)});
    }
    // Grows with each request, which can move the elements; a reference into it holds only until
    // the next one.
    std::vector<Request> requests;
};

class Host : public CanvasTest::FakeHost {
public:
    VeruzorAruzov::VeruzorAruzovInterface* GetAnimationRenderer() const override { return animationRenderer; }
    bool HasAnimationRenderer() const override { return animationRenderer != nullptr; }
    // Not owned: the renderer must outlive the host. Null means there is none.
    VeruzorAruzov::VeruzorAruzovInterface* animationRenderer = nullptr;
};

// A frame whose memory back buffer holds a picture the test knows.
struct TargetFrame {
    // Declared, like `dc`, before the frame that is attached to both, so the frame is destroyed
    // first.
    Host host;
    UI::OffscreenMemoryDrawContext dc{String("target")};
    UI::Frame frame;

    TargetFrame(UI::Canvas& canvas, int width, int height, VeruzorAruzov::VeruzorAruzovInterface* renderer = nullptr,
                float scale = 1.0f)
        : frame(&canvas)
    {
        host.animationRenderer = renderer;
        host.scale = scale;
        dc.Resize({width, height}, scale);
        // Rect takes left, right, top, bottom with inclusive ends, hence the -1.
        CanvasTest::AttachFrame(frame, host, &dc, {0, width - 1, 0, height - 1});
    }
    // Opaque random colours, the same for a seed.
    std::vector<std::uint32_t> FillRandom(unsigned seed)
    {
        std::mt19937 random(seed);
        auto buffer = dc.GetBuffer();
        // The buffer counts device pixels: a 120 x 90 frame at scale 2 gives 240 x 180. The
        // returned copy is packed row after row, while the buffer's rows lie `stride` pixels
        // apart.
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(buffer->size.width) * buffer->size.height);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = 0xFF000000u | (random() & 0xFFFFFFu);
        for (int y = 0; y < buffer->size.height; ++y)
            for (int x = 0; x < buffer->size.width; ++x)
                buffer->bits[y * buffer->stride + x] = pixels[static_cast<std::size_t>(y) * buffer->size.width + x];
        return pixels;
    }
    void SetPixel(int x, int y, std::uint32_t argb)
    {
        // Takes device pixels and checks no bounds. A copy returned earlier by FillRandom does not
        // see the change.
        auto buffer = dc.GetBuffer();
        buffer->bits[y * buffer->stride + x] = argb;
    }
};

// The design aid's frame with a pixel zoom in it, on headless services, a scripted clock and
// isolated settings.
struct ZoomScene : WidgetTest::HeadlessServices {
    // The comma expression makes the call during member initialisation, so it has run before the
    // constructor body opens the settings.
    const bool isolated = (XqTest::IsolatedRegistryRoots(), true);
    UI::ManualTimerTickSource ticks;
    UI::TimerTickSource* previousTicks = UI::GetTimerTickSource();
    UI::Canvas canvas;
    std::shared_ptr<WidgetTest::RecordingFont> font = std::make_shared<WidgetTest::RecordingFont>();
    std::shared_ptr<XqCore::Private::ConfigFileImpl> settings;
    Host host;
    UI::OffscreenMemoryDrawContext dc{String("tool")};
    std::unique_ptr<UI::Frame> frame;
    // Belongs to the frame and goes with it; never delete it here.
    UI::PixelZoom* zoom = nullptr;

    explicit ZoomScene(const std::string& settingsKey, int width = 300, int height = 500)
    {
        UI::SetTimerTickSource(&ticks);
        canvas.SetFont(0, font);
        settings = std::make_shared<XqCore::Private::ConfigFileImpl>(String("SOFTWARE/Korvane/" + settingsKey));
        dc.Resize({width, height}, 1.0f);
        frame = std::make_unique<UI::Frame>(&canvas);
        CanvasTest::AttachFrame(*frame, host, &dc, {0, width - 1, 0, height - 1});
        frame->EnablePainting();
        MakeZoom(width, height);
    }
    ~ZoomScene()
    {
        // The frame and its zoom must go while `ticks` is still installed and alive; only then
        // does the earlier source return.
        frame.reset();
        UI::SetTimerTickSource(previousTicks);
    }
    void MakeZoom(int width, int height)
    {
        zoom = new UI::PixelZoom(frame.get(), settings);
        zoom->SetGeometry(0, 0, width, height);
    }
    // The zoom drawn on its own, into a fresh picture.
    std::unique_ptr<UI::OffscreenMemoryDrawContext> Draw()
    {
        // Clears the record so that TextsDrawn reports this draw alone.
        font->drawn.clear();
        return WidgetTest::DrawInto(zoom, {zoom->Width(), zoom->Height()});
    }
    // The zoom painted into its frame's back buffer.
    void Paint()
    {
        font->drawn.clear();
        zoom->RepaintNow();
    }
    std::vector<std::string> TextsDrawn() const
    {
        std::vector<std::string> texts;
        for (const auto& d : font->drawn)
            texts.push_back(d.text);
        return texts;
    }
    void HideDesignGrids()
    {
        for (unsigned g = 0; g < zoom->GetDesignGridCount(); ++g)
            zoom->GetShowDesignGridParam(g)->SetValue(false);
    }
};

inline std::uint32_t PixelOf(const UI::OffscreenMemoryDrawContext& dc, int x, int y)
{
    // Forces the alpha to opaque, so comparisons are about colour only.
    const auto buffer = dc.GetBuffer();
    return buffer->bits[y * buffer->stride + x] | 0xFF000000u;
}

} // namespace ZoomTest
