/*
 * Checks which device calls a PresentedDrawContext makes when it presents, and when it goes back
 * to plain window copies. A scripted device and a logging presenter write to one shared log, so a
 * single list shows both paths and their order. The tests set the fake's answers, run a paint
 * (resize, fill, present) and compare what Take returns with the expected lines. Take also empties
 * the log, so an expectation covers what happened since the previous Take. Rectangles are written
 * left, right, top, bottom with inclusive edges.
 */
#include "canvas/draw/PresentedDrawContext.h"

#include "canvas/draw/DIBSection.h"
#include "canvas/draw/PresentationDevice.h"
#include "canvas/draw/WindowPresenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using UI::PresentedDrawContext;
using UI::Rect;
using UI::Size;
using UI::Native::PresentationDevice;

// Gives the rectangle as "left,top widthxheight". Edges are inclusive, so {2, 3, 4, 5} becomes
// "2,4 2x2".
std::string Text(const Rect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.Width()) + "x" +
           std::to_string(r.Height());
}

// Logs what the context asks of the device, answering from a script.
struct FakeDevice : PresentationDevice {
    explicit FakeDevice(std::vector<std::string>& log) : log(log) {}
    // Clears the surface flag even when the scripted answer is a refusal, so after a reset a
    // surface has to be created again.
    bool Reset(UI::Native::WindowHandle) override
    {
        log.push_back("reset");
        surface = false;
        return resets;
    }
    SurfaceResult CreateSurface(Size pixels) override
    {
        log.push_back("surface " + std::to_string(pixels.width) + "x" + std::to_string(pixels.height));
        // HasSurface follows the scripted answer: Failed and Unsupported both leave the device
        // without a surface.
        surface = surfaceResult == SurfaceResult::Ready;
        return surfaceResult;
    }
    bool HasSurface() const override { return surface; }
    void DropSurface() override
    {
        log.push_back("drop");
        surface = false;
    }
    bool Upload(const UI::Native::DIBSection& buffer, const Rect& r) override
    {
        log.push_back("upload " + Text(r));
        // Samples the rectangle's top-left pixel before the scripted answer is returned, so it is
        // recorded for failing uploads too. The index has no range check and relies on rectangles
        // already clipped to the buffer.
        firstUploaded = buffer.bits[r.top * buffer.stride + r.left];
        return uploads;
    }
    ShowResult Show(UI::Point) override
    {
        log.push_back("show");
        // Counts down one lost answer per call, so a value of 2 makes two shows in a row fail. The
        // surface flag stays as it was.
        if (lostShows > 0) {
            --lostShows;
            return ShowResult::Lost;
        }
        return ShowResult::Done;
    }
    std::optional<unsigned> GetRefreshRate() const override { return rate; }

    std::vector<std::string>& log;
    bool resets = true;
    SurfaceResult surfaceResult = SurfaceResult::Ready;
    bool surface = false;
    bool uploads = true;
    int lostShows = 0;
    std::optional<unsigned> rate;
    std::uint32_t firstUploaded = 0;
};

// The plain path: copies through the windowing layer.
struct FakePresenter : UI::Native::WindowPresenter {
    explicit FakePresenter(std::vector<std::string>& log) : log(log) {}
    // The window handle doubles as the device context, which CopyPixels ignores.
    UI::Native::DeviceContext Acquire(UI::Native::WindowHandle window) override { return window; }
    void Release(UI::Native::WindowHandle, UI::Native::DeviceContext) override {}
    void CopyPixels(UI::Native::DeviceContext, const UI::Native::DIBSection&, const Rect& r, const UI::Point&) override
    {
        log.push_back("copy " + Text(r));
    }
    std::vector<std::string>& log;
};

// Owns a context wired to both fakes. The log is declared before the context, so it is destroyed
// after the fakes that hold references to it.
struct Presented {
    explicit Presented(bool withDevice = true, void* window = kWindow, bool resets = true)
    {
        auto owned = withDevice ? std::make_unique<FakeDevice>(log) : nullptr;
        // Has to be set before the context takes the device, because the constructor already calls
        // Reset.
        if (owned)
            owned->resets = resets;
        // The context owns the fake; this borrowed pointer is null when the case has no device.
        device = owned.get();
        context = std::make_unique<PresentedDrawContext>(XqCore::Private::String("Host Memory DrawContext"),
                                                         std::move(owned), window);
        context->SetPresenter(std::make_shared<FakePresenter>(log));
    }
    std::vector<std::string> Take() { return std::exchange(log, {}); }
    void Paint(Size size, float scale, const std::vector<Rect>& dirty)
    {
        context->Resize(size, scale);
        // The corners are inclusive, hence the -1. They are logical units, while the dirty
        // rectangles are device pixels: 20x10 at scale 2 fills a 40x20 buffer.
        context->FillRect({0, size.width - 1, 0, size.height - 1}, UI::DrawContext::DrawMode::Fill, 0x123456, 255);
        context->Present(dirty, kWindow, nullptr);
    }

    // An arbitrary non-null handle; the fakes do not dereference it.
    static inline void* const kWindow = reinterpret_cast<void*>(0x42);
    std::vector<std::string> log;
    FakeDevice* device = nullptr;
    std::unique_ptr<PresentedDrawContext> context;
};

using Log = std::vector<std::string>;

TEST(PresentedDrawContext, BuildsTheSurfaceOnceThereArePixelsThenUploadsOnlyDirtyParts)
{
    Presented p;
    EXPECT_EQ(p.Take(), (Log{"reset"})) << "bound at construction";
    EXPECT_TRUE(p.context->IsReady());
    // Nothing to show before the first buffer.
    p.context->Present({{0, 9, 0, 9}}, Presented::kWindow, nullptr);
    EXPECT_EQ(p.Take(), Log{});

    // The dirty rectangle is 5x5, yet a new surface holds nothing, so the full 40x30 buffer has to
    // go up.
    p.Paint({40, 30}, 1.0f, {{5, 9, 5, 9}});
    EXPECT_EQ(p.Take(), (Log{"reset", "surface 40x30", "upload 0,0 40x30", "show"})) << "the whole paint first";
    // The fill's alpha of 255 ends up in the top byte, above the colour.
    EXPECT_EQ(p.device->firstUploaded, 0xFF123456u);
    EXPECT_EQ(p.context->GetRequestedSize(), (Size{-1, -1})) << "forgotten after the present";

    // Dirty rectangles reaching out of the paint upload only their inside part.
    p.Paint({40, 30}, 1.0f, {{35, 60, -4, 3}, {50, 60, 0, 3}, {2, 3, 4, 5}});
    // Columns 35 to 60 shrink to 35 to 39 and rows -4 to 3 shrink to 0 to 3, giving 5x4. The
    // second rectangle starts at column 50, outside the 40 columns, and disappears.
    EXPECT_EQ(p.Take(), (Log{"upload 35,0 5x4", "upload 2,4 2x2", "show"}));

    // A new buffer size rebuilds the surface for it; the frame's rectangles are device pixels.
    p.Paint({20, 10}, 2.0f, {{0, 3, 0, 3}});
    EXPECT_EQ(p.Take(), (Log{"reset", "surface 40x20", "upload 0,0 40x20", "show"}));
    p.Paint({20, 10}, 2.0f, {{30, 45, 12, 25}});
    // Columns 30 to 45 end at 39 and rows 12 to 25 end at 19, the edges of the 40x20 buffer.
    EXPECT_EQ(p.Take(), (Log{"upload 30,12 10x8", "show"}));

    // A buffer without pixels (its window shows nothing) lets the surface go; the next paint
    // makes another and fills it whole.
    p.context->Resize({0, 0}, 2.0f);
    // The drop comes from Resize itself; no present is needed for it.
    EXPECT_EQ(p.Take(), (Log{"drop"}));
    EXPECT_FALSE(p.device->HasSurface());
    p.Paint({20, 10}, 2.0f, {{0, 3, 0, 3}});
    EXPECT_EQ(p.Take(), (Log{"reset", "surface 40x20", "upload 0,0 40x20", "show"}));
}

TEST(PresentedDrawContext, ALostSurfaceIsRebuiltOnceWithoutRecursing)
{
    Presented p;
    p.Paint({8, 8}, 1.0f, {});
    p.Take();
    p.device->lostShows = 1;
    p.Paint({8, 8}, 1.0f, {{1, 2, 1, 2}});
    // The first show is lost after a partial upload. The rebuilt surface is empty, so the retry
    // uploads the full buffer instead of the dirty part.
    EXPECT_EQ(p.Take(), (Log{"upload 1,1 2x2", "show", "reset", "surface 8x8", "upload 0,0 8x8", "show"}));
    // Lost again inside the recovery: no second one; the next present tries afresh.
    p.device->lostShows = 2;
    p.Paint({8, 8}, 1.0f, {{1, 2, 1, 2}});
    EXPECT_EQ(p.Take(), (Log{"upload 1,1 2x2", "show", "reset", "surface 8x8", "upload 0,0 8x8", "show"}));
    p.Paint({8, 8}, 1.0f, {{1, 2, 1, 2}});
    // The surface made during the recovery still counts as there, so a dirty upload is enough.
    EXPECT_EQ(p.Take(), (Log{"upload 1,1 2x2", "show"}));
}

TEST(PresentedDrawContext, FailuresPresentNothingAndTryAgain)
{
    Presented p;
    p.device->surfaceResult = PresentationDevice::SurfaceResult::Failed;
    p.Paint({8, 8}, 1.0f, {{0, 7, 0, 7}});
    p.Paint({8, 8}, 1.0f, {{0, 7, 0, 7}});
    // The first reset is the constructor's. Both paints then try a reset and a surface once;
    // Failed leads to neither an upload nor a window copy, unlike Unsupported in the next test.
    EXPECT_EQ(p.Take(), (Log{"reset", "reset", "surface 8x8", "reset", "surface 8x8"}));
    p.device->surfaceResult = PresentationDevice::SurfaceResult::Ready;
    p.Paint({8, 8}, 1.0f, {{0, 7, 0, 7}});
    EXPECT_EQ(p.Take(), (Log{"reset", "surface 8x8", "upload 0,0 8x8", "show"}));

    // A failed upload shows nothing and keeps the paint's size for another try.
    p.device->uploads = false;
    p.Paint({8, 8}, 1.0f, {{0, 1, 0, 1}, {4, 5, 4, 5}});
    // Uploading stops at the first failure: the second rectangle and the show are skipped.
    EXPECT_EQ(p.Take(), (Log{"upload 0,0 2x2"}));
    EXPECT_EQ(p.context->GetRequestedSize(), (Size{8, 8}));
}

TEST(PresentedDrawContext, WithoutAUsableDeviceItPresentsLikeTheMemoryContext)
{
    // No device, a window the device cannot take, no window yet, and a surface of another format.
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        std::unique_ptr<Presented> p;
        if (c == 0) {
            p = std::make_unique<Presented>(false);
        } else if (c == 1) {
            p = std::make_unique<Presented>(true, Presented::kWindow, false);
        } else if (c == 2) {
            p = std::make_unique<Presented>(true, nullptr);
        } else {
            p = std::make_unique<Presented>();
            p->device->surfaceResult = PresentationDevice::SurfaceResult::Unsupported;
            p->Paint({8, 8}, 1.0f, {{0, 1, 0, 1}});
            // The present that finds the format unsupported still reaches the window, through the
            // presenter.
            EXPECT_EQ(p->Take(), (Log{"reset", "reset", "surface 8x8", "copy 0,0 2x2"}));
        }
        // Discards what construction logged, which differs between the cases.
        p->Take();
        EXPECT_FALSE(p->context->IsReady());
        p->Paint({8, 8}, 1.0f, {{0, 1, 0, 1}, {3, 4, 3, 4}});
        // A new buffer size would rebuild a usable device's surface; here it must add no reset or
        // surface line.
        p->Paint({16, 8}, 1.0f, {{9, 9, 0, 0}});
        EXPECT_EQ(p->Take(), (Log{"copy 0,0 2x2", "copy 3,3 2x2", "copy 9,0 1x1"})) << "the device is not tried again";
        EXPECT_EQ(p->context->GetRefreshRate(), std::nullopt);
    }
}

TEST(PresentedDrawContext, RefreshRateComesFromAReadyDevice)
{
    Presented p;
    EXPECT_EQ(p.context->GetRefreshRate(), std::nullopt);
    // A reported rate of 0 comes out as no rate.
    p.device->rate = 0u;
    EXPECT_EQ(p.context->GetRefreshRate(), std::nullopt);
    p.device->rate = 75u;
    EXPECT_EQ(p.context->GetRefreshRate(), 75u);
}

} // namespace
