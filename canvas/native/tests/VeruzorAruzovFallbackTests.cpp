#include "canvas/core/Canvas.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/PixelBlend.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/VeruzorAruzovFallbackImpl.h"
#include "canvas/native/tests/HeadlessFixture.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <functional>
#include <chrono>
#include <cstring>
#include <random>
#include <sstream>

namespace {

using UI::Rect;
using UI::Native::VeruzorAruzovFallbackImpl;
using VeruzorAruzov::PixelBuffer;
using Interface = VeruzorAruzov::VeruzorAruzovInterface;

// numpy's compositing of the input's items over its background, in the renderer's stacking
// rule: "W H", the background's pixels, the count, then per item a line "overlay id width height
// x y order ox oy visible" and a line of its pixels.
constexpr const char* kCompositeScript = R"(
import sys, math, numpy as np
lines = sys.stdin.read().splitlines()
W, H = map(int, lines[0].split())
dst = np.array(lines[1].split(), dtype=np.uint64).reshape(H, W)
n = int(lines[2]); items = []
for k in range(n):
    head = lines[3 + 2 * k].split()
    overlay, ident, bw, bh = int(head[0]), int(head[1]), int(head[2]), int(head[3])
    x, y, order = float(head[4]), float(head[5]), float(head[6])
    ox, oy, visible = int(head[7]), int(head[8]), int(head[9])
    px = np.array(lines[4 + 2 * k].split(), dtype=np.uint64).reshape(bh, bw)
    items.append((overlay, ident, bw, bh, x, y, order, ox, oy, visible, px))
# animations by id, then overlays by id; a stable sort by order
items.sort(key=lambda it: (it[0], it[1]))
items.sort(key=lambda it: it[6])
def rnd(v):
    return int(math.floor(abs(v) + 0.5)) * (1 if v >= 0 else -1)
for overlay, ident, bw, bh, x, y, order, ox, oy, visible, px in items:
    if not visible:
        continue
    x0 = max(0, rnd(x)); y0 = max(0, rnd(y))
    dw = min(W - x0, bw); dh = min(H - y0, bh)
    if dw <= 0 or dh <= 0:
        continue
    cols = (ox + np.arange(dw)) % bw
    rows = (oy + np.arange(dh)) % bh
    src = px[np.ix_(rows, cols)]
    d = dst[y0:y0 + dh, x0:x0 + dw]
    a = src >> 24
    out = np.full(d.shape, 0xFF000000, dtype=np.uint64)
    for shift in (0, 8, 16):
        s = (src >> shift) & 255
        t = (d >> shift) & 255
        c = np.minimum((s * 255 + t * (255 - a) + 128) >> 8, 255)
        out |= c << shift
    out = np.where(a == 255, src, np.where(a == 0, d, out))
    dst[y0:y0 + dh, x0:x0 + dw] = out
print(' '.join(str(int(v)) for v in dst.ravel()))
)";

// A pixel buffer over memory it keeps alive itself.
PixelBuffer MakeBuffer(int width, int height, const std::vector<std::uint32_t>& pixels)
{
    auto memory = std::make_shared<std::vector<std::uint32_t>>(pixels);
    memory->resize(static_cast<std::size_t>(width) * height);
    PixelBuffer buffer;
    buffer.pixels = memory->data();
    buffer.size = {width, height};
    buffer.rowLength = width;
    buffer.owner = memory;
    return buffer;
}

PixelBuffer Filled(int width, int height, std::uint32_t pixel)
{
    return MakeBuffer(width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, pixel));
}

Interface::LayerUpdate Content(PixelBuffer buffer, float x, float y)
{
    Interface::LayerUpdate update;
    update.content = std::move(buffer);
    update.position = VeruzorAruzov::PixelPosition<float>{x, y};
    return update;
}

struct Renderer : Interface::AnimationRenderer {
    std::map<unsigned, Interface::AnimationFrame> RenderFrame(float dt) override
    {
        times.push_back(dt);
        return std::move(next);
    }
    bool IsResting() override { return resting; }
    std::map<unsigned, Interface::AnimationFrame> next;
    std::vector<float> times;
    bool resting = false;
};

class FallbackTest : public NativeTest::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        host = UI::Native::PlatformSupport::CreateHostWindow(&canvas, XqCore::Private::String("Fallback"), nullptr, nullptr);
        frame().SetFrameRect({0, 399, 0, 299});
        target.Resize({400, 300}, 1.0f);
        fallback = std::make_unique<VeruzorAruzovFallbackImpl>(30.0f, &target, host.get());
        frame().ClearDirtyRects();
    }
    void TearDown() override
    {
        fallback.reset();
        host.reset();
        HeadlessTest::TearDown();
    }
    UI::Frame& frame() { return *host->GetFrame(); }
    std::uint32_t Pixel(int x, int y) const
    {
        const auto b = target.GetBuffer();
        return b->bits[y * b->stride + x];
    }
    void FillTarget(std::uint32_t pixel)
    {
        const auto b = target.GetBuffer();
        for (int y = 0; y < b->size.height; ++y)
            for (int x = 0; x < b->size.width; ++x)
                b->bits[y * b->stride + x] = pixel;
    }

    UI::Canvas canvas;
    std::unique_ptr<UI::Native::HostWindow> host;
    UI::OffscreenMemoryDrawContext target{"back buffer"};
    std::unique_ptr<VeruzorAruzovFallbackImpl> fallback;
};

// Random premultiplied buffers at positions that round, lie off the edges and scroll their ring
// origin, composited over a random background, and blended again over the kept background in
// parts of it: every pixel equals numpy's compositing of the same items in the same stacking rule.
TEST_F(FallbackTest, CompositingMatchesNumpy)
{
    struct Item {
        bool overlay;
        int width, height;
        float x, y, order;
        int ox, oy;
        bool visible;
    };
    const std::vector<Item> items = {
        {true, 100, 20, 200.0f, 10.0f, 0.0f, 30, 0, true},      // scrolled ring at x 200
        {false, 40, 30, 10.5f, 3.4f, 0.0f, 0, 0, true},         // rounds to (11, 3)
        {true, 50, 40, -5.0f, 0.0f, 1.0f, -7, 45, true},        // pulled to the edge; Euclidean origin
        {true, 60, 60, 370.0f, 270.0f, -1.0f, 5, -3, true},     // cut at the right and bottom
        {false, 30, 30, 15.0f, 15.0f, 0.0f, 0, 0, true},        // under the overlay of equal order
        {true, 30, 30, 20.0f, 20.0f, 0.0f, 0, 0, false},        // hidden
        {true, 25, 25, 12.0f, 12.0f, 0.0f, 0, 0, true},         // created later: above the first
    };
    std::mt19937 random(7);
    auto pixel = [&random] {
        const std::uint32_t a = (random() % 3 == 0) ? (random() % 2) * 255 : random() % 256;
        std::uint32_t p = a << 24;
        for (int shift = 0; shift <= 16; shift += 8)
            p |= (a == 0 ? 0 : random() % (a + 1)) << shift;
        return p;
    };
    std::ostringstream input;
    const auto b = target.GetBuffer();
    input << b->size.width << " " << b->size.height << "\n";
    for (int y = 0; y < b->size.height; ++y)
        for (int x = 0; x < b->size.width; ++x) {
            b->bits[y * b->stride + x] = 0xFF000000u | (random() & 0xFFFFFFu);
            input << b->bits[y * b->stride + x] << " ";
        }
    input << "\n" << items.size() << "\n";
    std::vector<std::unique_ptr<Interface::OverlayInterface>> handles;
    unsigned overlays = 0, animations = 0;
    for (const Item& item : items) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(item.width) * item.height);
        for (auto& p : pixels)
            p = pixel();
        handles.push_back(item.overlay ? fallback->CreateOverlay() : fallback->CreateAnimation());
        Interface::LayerUpdate update = Content(MakeBuffer(item.width, item.height, pixels), item.x, item.y);
        update.z = item.order;
        update.visible = item.visible;
        update.viewOrigin = VeruzorAruzov::PixelPosition<int>{item.ox, item.oy};
        handles.back()->Update(std::move(update));
        input << (item.overlay ? 1 : 0) << " " << (item.overlay ? overlays++ : animations++) << " " << item.width << " "
              << item.height << " " << item.x << " " << item.y << " " << item.order << " " << item.ox << " " << item.oy
              << " " << (item.visible ? 1 : 0) << "\n";
        for (std::size_t i = 0; i < pixels.size(); ++i)
            input << pixels[i] << (i + 1 < pixels.size() ? " " : "\n");
    }
    fallback->UpdateBackground(Filled(1, 1, 0));
    EXPECT_FALSE(fallback->IsDirty());

    const XqTest::PythonResult result = XqTest::RunPython(kCompositeScript, {}, input.str());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::istringstream expected(result.out);
    std::vector<std::uint64_t> want(static_cast<std::size_t>(b->size.width) * b->size.height);
    for (std::uint64_t& w : want)
        expected >> w;
    const auto mismatches = [&](const char* what) {
        int count = 0;
        for (int y = 0; y < b->size.height; ++y)
            for (int x = 0; x < b->size.width; ++x) {
                const std::uint64_t w = want[static_cast<std::size_t>(y) * b->size.width + x];
                if (Pixel(x, y) != w && count++ < 5)
                    ADD_FAILURE() << what << ", pixel (" << x << ", " << y << "): " << std::hex << Pixel(x, y)
                                  << " != " << w;
            }
        return count;
    };
    EXPECT_EQ(mismatches("composited"), 0);
    // Blended again over the kept background in areas that cross ring seams, clip items at their
    // edges or hold one pixel, over whatever the back buffer held there: the same pixels.
    ASSERT_TRUE(fallback->CanRecompositeLayers());
    const Rect areas[] = {
        {150, 269, 5, 44}, {365, 399, 265, 299}, {10, 10, 10, 10}, {0, 60, 0, 50}, {0, 399, 0, 299}};
    for (const Rect& r : areas) {
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x)
                b->bits[y * b->stride + x] = static_cast<std::uint32_t>(random());
        EXPECT_TRUE(fallback->RecompositeLayers({r.left, r.top}, {r.Width(), r.Height()}));
        EXPECT_EQ(mismatches("blended again"), 0)
            << r.left << ", " << r.top << " " << r.Width() << " x " << r.Height();
    }
    handles.clear();
}

// What an overlay update invalidates: its rectangle from the truncated position, as layers over
// an unchanged background, only while it is visible and holds pixels; a re-sort happens at once
// only when the order changes.
TEST_F(FallbackTest, OverlayUpdatesInvalidateTheirPixelsOnly)
{
    auto overlay = fallback->CreateOverlay();
    overlay->Update(Content(Filled(20, 10, 0xFFFF0000u), 10.5f, 3.4f));
    EXPECT_EQ(frame().GetLayerDirtyRects(), (std::vector<Rect>{{10, 29, 3, 12}}));
    EXPECT_TRUE(frame().GetDirtyRects().empty());

    frame().ClearDirtyRects();
    Interface::LayerUpdate hide;
    hide.visible = false;
    overlay->Update(std::move(hide));
    EXPECT_TRUE(frame().GetLayerDirtyRects().empty());

    auto custom = fallback->CreateOverlay();
    Interface::LayerUpdate gl;
    gl.content = Interface::CustomOpenGLFrame{[] {}, 30.0f, 30.0f};
    custom->Update(std::move(gl));
    Interface::PartialLayerUpdate partial;
    partial.viewOrigin = VeruzorAruzov::PixelPosition<int>{5, 5};
    custom->PartialUpdate(std::move(partial));
    EXPECT_TRUE(frame().GetLayerDirtyRects().empty());

    // The custom frame is never drawn; destroying the red overlay leaves its pixels until the
    // next background.
    FillTarget(0xFF000000u);
    Interface::LayerUpdate show;
    show.visible = true;
    overlay->Update(std::move(show));
    fallback->UpdateBackground(Filled(1, 1, 0));
    EXPECT_EQ(Pixel(11, 3), 0xFFFF0000u);
    frame().ClearDirtyRects();
    overlay.reset();
    EXPECT_TRUE(frame().GetLayerDirtyRects().empty());
    FillTarget(0xFF000000u);
    fallback->UpdateBackground(Filled(1, 1, 0));
    EXPECT_EQ(Pixel(11, 3), 0xFF000000u);

    EXPECT_EQ(fallback->GetDebugDrawOptions(), VeruzorAruzov::Internal::DebugDrawOptions{});
    bool called = false;
    fallback->GetLoupePixels({0, 0}, {1, 1}, [&called](PixelBuffer) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_FALSE(fallback->IsHardwareAccelerated());
    EXPECT_EQ(VeruzorAruzovFallbackImpl::TimerPeriod(30.0f), 33);
    EXPECT_TRUE(fallback->HasTimer());
}

// Patches are copied into the ring: a patch that passes the right edge continues at column 0.
TEST_F(FallbackTest, PatchesWrapAroundTheBuffer)
{
    auto overlay = fallback->CreateOverlay();
    auto memory = std::make_shared<std::vector<std::uint32_t>>(4 * 2, 0xFF000000u);
    PixelBuffer buffer;
    buffer.pixels = memory->data();
    buffer.size = {4, 2};
    buffer.rowLength = 4;
    buffer.owner = memory;
    overlay->Update(Content(std::move(buffer), 0.0f, 0.0f));
    Interface::PartialLayerUpdate partial;
    partial.patches.push_back({MakeBuffer(3, 1, {0xFF000001u, 0xFF000002u, 0xFF000003u}), {2, 1}});
    partial.patches.push_back({MakeBuffer(1, 1, {0xFF0000AAu}), {-1, -1}});
    partial.viewOrigin = VeruzorAruzov::PixelPosition<int>{1, 0};
    overlay->PartialUpdate(std::move(partial));
    EXPECT_EQ(*memory, (std::vector<std::uint32_t>{0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000003u,
                                                   0xFF000000u, 0xFF000001u, 0xFF0000AAu}));
    fallback->UpdateBackground(Filled(1, 1, 0));
    EXPECT_EQ(Pixel(0, 1), 0xFF000000u); // buffer column 1 of row 1
    EXPECT_EQ(Pixel(3, 1), 0xFF000003u); // wrapped: buffer column 0
}

// Ticks: no renderer, nothing; a whole buffer resets the ring origin; moving away invalidates
// the vacated area and the new one, and nothing the tick left alone (a window-sized overlay, a
// still animation).
TEST_F(FallbackTest, TicksApplyAnimationFrames)
{
    auto overlay = fallback->CreateOverlay();
    overlay->Update(Content(Filled(400, 300, 0u), 0.0f, 0.0f));
    auto still = fallback->CreateAnimation();
    still->Update(Content(Filled(10, 10, 0xFFFF0000u), 10.0f, 200.0f));
    frame().ClearDirtyRects();
    auto animation = fallback->CreateAnimation();
    Interface::LayerUpdate start = Content(Filled(10, 10, 0xFF00FF00u), 50.0f, 50.0f);
    start.viewOrigin = VeruzorAruzov::PixelPosition<int>{3, 3};
    animation->Update(std::move(start));
    EXPECT_TRUE(frame().GetLayerDirtyRects().empty()); // animations are not invalidated by updates
    fallback->UpdateBackground(Filled(1, 1, 0));
    fallback->Tick();
    EXPECT_TRUE(frame().GetLayerDirtyRects().empty());

    Renderer renderer;
    fallback->SetAnimationRenderer(&renderer);
    fallback->Tick();
    ASSERT_EQ(renderer.times.size(), 1u);
    EXPECT_TRUE(frame().GetLayerDirtyRects().empty()); // no entry for the animation: nothing changed

    Interface::AnimationFrame moved;
    moved.content = Filled(20, 10, 0xFF0000FFu);
    moved.position = VeruzorAruzov::PixelPosition<float>{100.0f, 50.0f};
    renderer.next[animation->GetId()] = std::move(moved);
    fallback->Tick();
    EXPECT_TRUE(fallback->IsDirty());
    EXPECT_TRUE(frame().GetDirtyRects().empty());
    std::vector<Rect> dirty = frame().GetLayerDirtyRects();
    std::sort(dirty.begin(), dirty.end(), [](const Rect& a, const Rect& b) { return a.left < b.left; });
    EXPECT_EQ(dirty, (std::vector<Rect>{{50, 59, 50, 59}, {100, 119, 50, 59}}));
    fallback->UpdateBackground(Filled(1, 1, 0));
    EXPECT_EQ(Pixel(100, 50), 0xFF0000FFu); // origin back at (0, 0): the buffer's first pixel
    fallback->SetAnimationRenderer(nullptr);
    still.reset();
    overlay.reset();
}

// An animation's patches that a tick writes in place invalidate only where they land, kept apart
// (the bounds of scattered patches would take in all between them), and blending those areas
// again shows every pixel as numpy composites the patched content over the background. A patch
// that turns the ring or wraps round the edge, or one after the handle changed the animation,
// invalidates the whole animation; so do an overlay's patches only where they turn or wrap.
TEST_F(FallbackTest, PatchesWrittenInPlaceInvalidateWhereTheyLand)
{
    std::mt19937 random(11);
    const auto pixel = [&random] {
        const std::uint32_t a = random() % 256;
        std::uint32_t p = a << 24;
        for (int shift = 0; shift <= 16; shift += 8)
            p |= (a == 0 ? 0 : random() % (a + 1)) << shift;
        return p;
    };
    const auto b = target.GetBuffer();
    std::vector<std::uint32_t> background(static_cast<std::size_t>(b->size.width) * b->size.height);
    for (std::uint32_t& p : background)
        p = 0xFF000000u | (random() & 0xFFFFFFu);
    std::copy(background.begin(), background.end(), b->bits);
    constexpr int kW = 200, kH = 100;
    std::vector<std::uint32_t> content(kW * kH);
    for (std::uint32_t& p : content)
        p = pixel();
    auto animation = fallback->CreateAnimation();
    Interface::LayerUpdate place;
    place.position = VeruzorAruzov::PixelPosition<float>{30.0f, 40.0f};
    animation->Update(std::move(place));
    fallback->UpdateBackground(Filled(1, 1, 0));
    Renderer renderer;
    fallback->SetAnimationRenderer(&renderer);
    const auto tick = [&](Interface::ContentChange change) {
        frame().ClearDirtyRects();
        renderer.next[animation->GetId()] = Interface::AnimationFrame{std::move(change), {}};
        fallback->Tick();
        return frame().GetLayerDirtyRects();
    };
    const Rect whole{30, 229, 40, 139};
    EXPECT_EQ(tick(MakeBuffer(kW, kH, content)), std::vector<Rect>{whole});
    for (const Rect& r : frame().GetLayerDirtyRects())
        ASSERT_TRUE(fallback->RecompositeLayers({r.left, r.top}, {r.Width(), r.Height()}));

    // Patches at two corners (one beside another) and in the middle, the ring untouched.
    Interface::PartialLayerUpdate patches;
    const Rect places[] = {{0, 3, 0, 1}, {4, 9, 0, 5}, {190, 199, 95, 99}, {100, 100, 50, 60}};
    for (const Rect& r : places) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(r.Width()) * r.Height());
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x)
                pixels[static_cast<std::size_t>((y - r.top) * r.Width() + x - r.left)] = content[y * kW + x] =
                    pixel();
        patches.patches.push_back({MakeBuffer(r.Width(), r.Height(), pixels), {r.left, r.top}});
    }
    std::vector<Rect> dirty = tick(patches);
    std::vector<Rect> expected;
    for (const Rect& r : places)
        expected.push_back(r.Offset({30, 40}));
    EXPECT_EQ(dirty, expected);
    // Only those areas blended again: every pixel must now be numpy's composite of the patched
    // content, so no changed pixel may lie outside them.
    for (const Rect& r : dirty)
        ASSERT_TRUE(fallback->RecompositeLayers({r.left, r.top}, {r.Width(), r.Height()}));
    std::ostringstream input;
    input << b->size.width << " " << b->size.height << "\n";
    for (const std::uint32_t p : background)
        input << p << " ";
    input << "\n1\n0 0 " << kW << " " << kH << " 30 40 0 0 0 1\n";
    for (const std::uint32_t p : content)
        input << p << " ";
    input << "\n";
    const XqTest::PythonResult result = XqTest::RunPython(kCompositeScript, {}, input.str());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::istringstream want(result.out);
    int mismatches = 0;
    for (int y = 0; y < b->size.height; ++y)
        for (int x = 0; x < b->size.width; ++x) {
            std::uint64_t w = 0;
            want >> w;
            if (Pixel(x, y) != w && mismatches++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << Pixel(x, y)
                              << " != " << w;
        }
    EXPECT_EQ(mismatches, 0);

    const auto one = [](int x, int y) {
        Interface::PartialLayerUpdate update;
        update.patches.push_back({Filled(3, 2, 0xFF102030u), {x, y}});
        return update;
    };
    EXPECT_EQ(tick(one(5, 5)), std::vector<Rect>{Rect(35, 37, 45, 46)});
    EXPECT_EQ(tick(one(199, 5)), std::vector<Rect>{whole}) << "wraps round the right edge";
    Interface::PartialLayerUpdate turned = one(5, 5);
    turned.viewOrigin = VeruzorAruzov::PixelPosition<int>{0, 0};
    EXPECT_EQ(tick(std::move(turned)), std::vector<Rect>{whole}) << "a ring origin";
    Interface::LayerUpdate z;
    z.z = 1.0f;
    animation->Update(std::move(z));
    EXPECT_EQ(tick(one(5, 5)), std::vector<Rect>{whole}) << "after the handle changed it";
    EXPECT_EQ(tick(one(5, 5)), std::vector<Rect>{Rect(35, 37, 45, 46)});
    fallback->SetAnimationRenderer(nullptr);

    auto overlay = fallback->CreateOverlay();
    overlay->Update(Content(Filled(40, 20, 0u), 300.0f, 200.0f));
    frame().ClearDirtyRects();
    overlay->PartialUpdate(one(10, 4));
    EXPECT_EQ(frame().GetLayerDirtyRects(), std::vector<Rect>{Rect(310, 312, 204, 205)});
    frame().ClearDirtyRects();
    overlay->PartialUpdate(one(-1, 4));
    EXPECT_EQ(frame().GetLayerDirtyRects(), std::vector<Rect>{Rect(300, 339, 200, 219)});
}

// The timer stops after a tick that changed nothing while the client rests, and starts again on a
// wake, a paint, an animation's update or a new animation; the first frame after a rest covers
// one period, not the rest.
TEST_F(FallbackTest, TheTimerRestsWhileNothingCanChange)
{
    EXPECT_TRUE(fallback->HasTimer());
    fallback->Tick();
    EXPECT_FALSE(fallback->HasTimer()) << "no animation, yet the timer runs";
    auto animation = fallback->CreateAnimation();
    EXPECT_TRUE(fallback->HasTimer()) << "a new animation";
    Renderer renderer;
    fallback->SetAnimationRenderer(&renderer);
    fallback->Tick();
    EXPECT_TRUE(fallback->HasTimer()) << "the client does not rest";

    renderer.resting = true;
    Interface::AnimationFrame drawn;
    drawn.content = Filled(10, 10, 0xFF00FF00u);
    renderer.next[animation->GetId()] = std::move(drawn);
    fallback->Tick();
    EXPECT_TRUE(fallback->HasTimer()) << "a tick that changed an animation";
    fallback->Tick();
    EXPECT_FALSE(fallback->HasTimer());
    EXPECT_EQ(renderer.times.size(), 3u);

    const std::function<void()> wakes[] = {
        [&] { fallback->WakeAnimations(); },
        [&] { fallback->UpdateBackground(Filled(1, 1, 0)); },
        [&] { fallback->UpdatePartialBackground({Filled(1, 1, 0), {0, 0}}); },
        [&] {
            Interface::LayerUpdate hide;
            hide.visible = false;
            animation->Update(std::move(hide));
        },
    };
    for (std::size_t i = 0; i < std::size(wakes); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        const auto woken = std::chrono::steady_clock::now();
        wakes[i]();
        EXPECT_TRUE(fallback->HasTimer()) << "wake " << i;
        fallback->Tick();
        // One period, and whatever a loaded machine took from the wake to the tick.
        const float taken = std::chrono::duration<float>(std::chrono::steady_clock::now() - woken).count();
        EXPECT_GE(renderer.times.back(), 1.0f / 30.0f - 0.005f) << "wake " << i;
        EXPECT_LE(renderer.times.back(), 1.0f / 30.0f + taken + 0.005f) << "wake " << i;
        EXPECT_FALSE(fallback->HasTimer()) << "wake " << i;
    }
    fallback->SetAnimationRenderer(nullptr);
}

// Nothing renders animation frames for a window that shows nothing; they resume once it shows.
TEST_F(FallbackTest, AWindowThatShowsNothingRendersNoAnimationFrames)
{
    host->Create(nullptr, nullptr, XqCore::Private::String("Shown"), {0, 399, 0, 299}, true, {}, false);
    ASSERT_TRUE(host->GetHandle());
    auto animation = fallback->CreateAnimation();
    Renderer renderer;
    fallback->SetAnimationRenderer(&renderer);
    fallback->Tick();
    EXPECT_EQ(renderer.times.size(), 1u);
    host->Hide();
    fallback->Tick();
    EXPECT_EQ(renderer.times.size(), 1u) << "rendered while hidden";
    host->Show(false);
    fallback->Tick();
    EXPECT_EQ(renderer.times.size(), 2u);
    host->Minimize();
    fallback->Tick();
    EXPECT_EQ(renderer.times.size(), 2u) << "rendered while minimised";
    fallback->SetAnimationRenderer(nullptr);
}

// The background the frame painted is kept: layers blended again over it show each translucent
// pixel once, over what was painted, not over the last composite; a patch that writes where a
// row was clear shows there. Without a kept copy of the whole back buffer at its size (before the
// first whole paint, after a resize) nothing is blended and the caller paints.
TEST_F(FallbackTest, LayersBlendAgainOverTheKeptBackground)
{
    EXPECT_FALSE(fallback->CanRecompositeLayers());
    EXPECT_FALSE(fallback->RecompositeLayers({0, 0}, {400, 300}));
    auto overlay = fallback->CreateOverlay();
    std::vector<std::uint32_t> pixels(40 * 20, 0u);
    for (int x = 10; x < 20; ++x)
        pixels[static_cast<std::size_t>(5 * 40 + x)] = 0x80400000u; // half-transparent red
    overlay->Update(Content(MakeBuffer(40, 20, pixels), 100.0f, 100.0f));
    FillTarget(0xFF000000u);
    fallback->UpdatePartialBackground({Filled(10, 10, 0), {0, 0}});
    EXPECT_FALSE(fallback->CanRecompositeLayers()); // a part only
    fallback->UpdateBackground(Filled(1, 1, 0));
    ASSERT_TRUE(fallback->CanRecompositeLayers());
    const std::uint32_t once = Pixel(112, 105);
    EXPECT_EQ(once, UI::BlendPremultipliedPixel(0xFF000000u, 0x80400000u, 0x80));

    // Blended again twice: still once over the background.
    EXPECT_TRUE(fallback->RecompositeLayers({100, 100}, {40, 20}));
    EXPECT_TRUE(fallback->RecompositeLayers({90, 90}, {30, 30}));
    EXPECT_EQ(Pixel(112, 105), once);

    // An opaque pixel written by a patch at the row's clear far end, and one in a row that was
    // clear throughout.
    Interface::PartialLayerUpdate partial;
    partial.patches.push_back({MakeBuffer(2, 1, {0xFF00FF00u, 0xFF0000FFu}), {38, 5}});
    partial.patches.push_back({MakeBuffer(1, 1, {0xFFFFFFFFu}), {0, 19}});
    overlay->PartialUpdate(std::move(partial));
    EXPECT_TRUE(fallback->RecompositeLayers({100, 100}, {40, 20}));
    EXPECT_EQ(Pixel(138, 105), 0xFF00FF00u);
    EXPECT_EQ(Pixel(139, 105), 0xFF0000FFu);
    EXPECT_EQ(Pixel(100, 119), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(112, 105), once);

    target.Resize({200, 100}, 1.0f);
    EXPECT_FALSE(fallback->CanRecompositeLayers());
    overlay.reset();
}

} // namespace
