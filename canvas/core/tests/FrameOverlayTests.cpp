#include "canvas/core/CustomOpenGLWindowBase.h"
#include "canvas/core/SmoothAnimationWindow.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/MemoryDrawContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace CanvasTest;
using UI::Frame;
using UI::OverlayWindow;
using UI::SmoothAnimationWindow;
using VeruzorAruzov::PixelBuffer;
using Renderer = VeruzorAruzov::VeruzorAruzovInterface;
using XqCore::Private::String;

// A renderer that logs what its objects are told, as "<kind><id> <what>".
class FakeRenderer : public Renderer {
public:
    struct Object : AnimationInterface {
        Object(FakeRenderer& r, char k) : renderer(r), kind(k), id(++r.nextId) { ++renderer.live; }
        ~Object() override
        {
            --renderer.live;
            Note("deleted");
        }
        void Update(LayerUpdate request) override
        {
            if (request.position)
                Note("at " + std::to_string(static_cast<int>(request.position->x)) + "," +
                     std::to_string(static_cast<int>(request.position->y)));
            if (request.visible)
                Note(*request.visible ? "shown" : "hidden");
            if (request.z)
                Note("z " + std::to_string(static_cast<int>(*request.z)));
            if (request.content) {
                if (auto* b = std::get_if<PixelBuffer>(&*request.content)) {
                    Note("full " + std::to_string(b->size.width) + "x" + std::to_string(b->size.height));
                    last.assign(b->pixels, b->pixels + b->size.width * b->size.height);
                } else if (auto* f = std::get_if<CustomOpenGLFrame>(&*request.content)) {
                    Note("gl " + std::to_string(static_cast<int>(f->width)) + "x" +
                         std::to_string(static_cast<int>(f->height)));
                    f->draw();
                }
            }
        }
        void PartialUpdate(PartialLayerUpdate update) override
        {
            for (const VeruzorAruzov::PixelPatch& p : update.patches)
                Note("part " + std::to_string(p.pixels.size.width) + "x" + std::to_string(p.pixels.size.height) +
                     " at " + std::to_string(p.position.x) + "," + std::to_string(p.position.y));
        }
        unsigned GetId() const override { return id; }
        void Note(const std::string& s) { renderer.log.push_back(std::string(1, kind) + std::to_string(id) + " " + s); }
        FakeRenderer& renderer;
        char kind;
        unsigned id;
        std::vector<std::uint32_t> last;
    };

    void UpdateBackground(PixelBuffer) override {}
    void UpdatePartialBackground(VeruzorAruzov::PixelPatch) override {}
    bool IsHardwareAccelerated() const override { return true; }
    std::unique_ptr<OverlayInterface> CreateOverlay() override
    {
        auto o = std::make_unique<Object>(*this, 'o');
        lastOverlay = o.get();
        return o;
    }
    std::unique_ptr<AnimationInterface> CreateAnimation() override { return std::make_unique<Object>(*this, 'a'); }
    void SetAnimationRenderer(AnimationRenderer* r) override { callback = r; }
    float GetFrameRate() const override { return 60.0f; }
    void SetFrameRate(float) override {}
    float GetPlaybackRate() const override { return 60.0f; }

    std::vector<std::string> Take() { return std::exchange(log, {}); }

    AnimationRenderer* callback = nullptr;
    Object* lastOverlay = nullptr;
    unsigned nextId = 0;
    int live = 0;
    std::vector<std::string> log;
};

class RenderedHost : public FakeHost {
public:
    Renderer* GetAnimationRenderer() const override { return renderer; }
    bool HasAnimationRenderer() const override { return renderer != nullptr; }
    Renderer* renderer = nullptr;
};

struct RenderedScene {
    FakeRenderer renderer;
    UI::Canvas canvas;
    RenderedHost host;
    UI::OffscreenMemoryDrawContext dc{"frame"};
    Frame frame{&canvas};
    TestWindow* root;

    explicit RenderedScene(float scale = 1.0f)
    {
        host.renderer = &renderer;
        host.scale = scale;
        dc.Resize({100, 100}, scale);
        AttachFrame(frame, host, &dc, {0, 99, 0, 99});
        frame.EnablePainting();
        root = new TestWindow(&frame, nullptr, "root", Rect{0, 99, 0, 99}, 0xFF000000u);
        frame.ProcessUpdate(true);
    }
};

class Layer : public OverlayWindow {
public:
    Layer(Frame* f, UI::Window* parent, Rect r) : OverlayWindow(f, parent, String("layer"), Layered)
    {
        SetGeometry(r.left, r.top, r.Width(), r.Height());
    }
    void DrawLayer(UI::DrawContext& dc) override
    {
        dc.FillRect(GetLocalRect(), UI::DrawContext::DrawMode::Fill, 0xFF00FF00u, 255);
    }
};

class Animated : public SmoothAnimationWindow {
public:
    Animated(Frame* f, UI::Window* parent, Rect r, LayerRenderMode mode = Layered)
        : SmoothAnimationWindow(f, parent, String("anim"), mode)
    {
        SetGeometry(r.left, r.top, r.Width(), r.Height());
    }
    FrameUpdate DrawAnimationFrame(UI::OffscreenMemoryDrawContext&, float, SkipFrameHint hint) override
    {
        hints.push_back(hint);
        return next;
    }
    void AnimationPictureLost() override { ++lost; }
    FrameUpdate next;
    std::vector<int> hints;
    int lost = 0;
};

TEST(FrameOverlay, RegistrationMovesAndUploadsLayer)
{
    RenderedScene s;
    EXPECT_EQ(s.renderer.callback, &s.frame.GetSmoothAnimationRenderer());
    auto* layer = new Layer(&s.frame, s.root, {10, 29, 20, 29});
    // Made at the origin, then moved: the geometry and the position signals both move the overlay.
    EXPECT_EQ(s.renderer.Take(), (std::vector<std::string>{"o1 at 0,0", "o1 at 10,20", "o1 at 10,20"}));
    s.frame.RegisterOverlayWindow(layer);
    EXPECT_EQ(s.renderer.live, 1) << "registering twice keeps the first record";
    EXPECT_EQ(s.frame.GetOverlayDrawContext(layer)->GetTarget()->size, (UI::Size{20, 10}));

    // The first upload is whole even for a partial repaint, then only the repainted part.
    s.frame.InvalidateRect(layer, {12, 13, 21, 22}, false);
    s.frame.ProcessUpdate(true);
    EXPECT_EQ(s.renderer.Take(), (std::vector<std::string>{"o1 full 20x10", "o1 shown"}));
    ASSERT_EQ(s.renderer.lastOverlay->last.size(), 200u);
    EXPECT_EQ(s.renderer.lastOverlay->last[1 * 20 + 2], 0xFF00FF00u);
    s.frame.InvalidateRect(layer, {12, 13, 21, 22}, false);
    s.frame.ProcessUpdate(true);
    EXPECT_EQ(s.renderer.Take(), (std::vector<std::string>{"o1 part 2x2 at 2,1"}));
    auto bits = s.frame.GetOverlayDrawContext(layer)->GetTarget();
    EXPECT_EQ(bits->bits[1 * bits->stride + 2], 0xFF00FF00u);
    // A partial repaint leaves the rest of the layer as it was drawn.
    EXPECT_EQ(bits->bits[8 * bits->stride + 17], 0xFF00FF00u);
    EXPECT_EQ(bits->bits[0], 0xFF00FF00u);

    // A resize starts over with a whole upload.
    layer->SetGeometry(10, 20, 30, 10);
    EXPECT_EQ(s.renderer.Take(), (std::vector<std::string>{"o1 at 10,20"}));
    s.frame.ClearDirtyRects();
    s.frame.InvalidateRect(layer, {12, 13, 21, 22}, false);
    s.frame.ProcessUpdate(true);
    EXPECT_EQ(s.renderer.Take(), (std::vector<std::string>{"o1 full 30x10"}));

    // Hidden, the layer lets go of its pixels and has the renderer let go of its own; shown, it
    // is drawn and uploaded whole again.
    layer->Hide();
    EXPECT_EQ(s.frame.GetOverlayDrawContext(layer)->GetTarget()->bits, nullptr);
    layer->Show();
    s.frame.ProcessUpdate(true);
    EXPECT_EQ(s.renderer.Take(), (std::vector<std::string>{"o1 full 0x0", "o1 at 10,20", "o1 hidden", "o1 at 10,20",
                                                           "o1 full 30x10", "o1 shown"}));
    EXPECT_EQ(s.renderer.lastOverlay->last[9 * 30 + 29], 0xFF00FF00u);

    layer->SetLayerZOrder(200.0f);
    s.frame.SetOverlayZOrder(5.0f, s.root);
    EXPECT_EQ(s.renderer.Take(), (std::vector<std::string>{"o1 z 200"}));

    delete layer;
    EXPECT_EQ(s.renderer.live, 0);
}

// A layer that shrinks has the renderer drop its old, larger content at once: composited before
// the layer is drawn again, that content would stay on the screen where the layer no longer
// reaches (what it covered is drawn by the frame and never again by the layer).
TEST(FrameOverlay, AShrunkLayerLeavesNoOldContentWithTheRenderer)
{
    RenderedScene s;
    auto* layer = new Layer(&s.frame, s.root, {10, 29, 20, 59});
    s.frame.ProcessUpdate(true);
    s.renderer.Take();
    layer->SetGeometry(10, 20, 20, 10);
    std::vector<std::string> log = s.renderer.Take();
    EXPECT_NE(std::find(log.begin(), log.end(), "o1 full 20x10"), log.end()) << ::testing::PrintToString(log);
    ASSERT_EQ(s.renderer.lastOverlay->last.size(), 200u);
    EXPECT_EQ(std::count(s.renderer.lastOverlay->last.begin(), s.renderer.lastOverlay->last.end(), 0u), 200);
    // The next update draws it at its new size.
    s.frame.ProcessUpdate(true);
    EXPECT_EQ(s.renderer.Take(), (std::vector<std::string>{"o1 full 20x10"}));
    EXPECT_EQ(s.renderer.lastOverlay->last[5 * 20 + 5], 0xFF00FF00u);
    delete layer;
}

// The screen under a layer shows the frame's own drawing once the layer hides or goes, so that part
// is drawn again (here it holds red in place of what the screen showed under the layer).
TEST(FrameOverlay, ALayerThatHidesOrGoesHasWhatItCoveredDrawnAgain)
{
    RenderedScene s;
    for (const bool removed : {false, true}) {
        auto* layer = new Layer(&s.frame, s.root, {10, 29, 20, 29});
        s.frame.ProcessUpdate(true);
        s.dc.SetClipState(XqCore::Private::checked_value<UI::Rect>());
        s.dc.FillRect({10, 29, 20, 29}, UI::DrawContext::DrawMode::Fill, 0xFFFF0000u, 255);
        if (removed)
            delete layer;
        else
            layer->Hide();
        s.frame.ProcessUpdate(true);
        const auto bits = s.dc.GetTarget();
        EXPECT_EQ(bits->bits[25 * bits->stride + 15] & 0xFFFFFFu, 0u) << (removed ? "removed" : "hidden");
        if (!removed)
            delete layer;
    }
}

// A layer whose window draws nothing into it (no visible child painted there) keeps no pixels:
// a child that shows has it drawn and uploaded whole, and the pixels go again with the child.
TEST(FrameOverlay, ALayerThatShowsNothingKeepsNoPixels)
{
    RenderedScene s;
    auto* layer = new OverlayWindow(&s.frame, s.root, String("empty"), OverlayWindow::Layered);
    FakeRenderer::Object* uploads = s.renderer.lastOverlay;
    layer->SetGeometry(10, 20, 20, 10);
    s.frame.ProcessUpdate(true);
    EXPECT_EQ(s.frame.GetOverlayDrawContext(layer)->GetTarget()->bits, nullptr);
    // A child with a layer of its own draws nothing here either.
    auto* own = new Layer(&s.frame, layer, {0, 3, 0, 3});
    s.frame.ProcessUpdate(true);
    EXPECT_EQ(s.frame.GetOverlayDrawContext(layer)->GetTarget()->bits, nullptr);
    s.renderer.Take();

    auto* child = new TestWindow(&s.frame, layer, "child", Rect{2, 5, 1, 4}, 0xFF0000FFu);
    child->Invalidate();
    s.frame.ProcessUpdate(true);
    const auto held = s.frame.GetOverlayDrawContext(layer)->GetTarget();
    ASSERT_NE(held->bits, nullptr);
    EXPECT_EQ(held->size, (UI::Size{20, 10}));
    const std::vector<std::string> log = s.renderer.Take();
    EXPECT_NE(std::find(log.begin(), log.end(), "o1 full 20x10"), log.end()) << ::testing::PrintToString(log);
    ASSERT_EQ(uploads->last.size(), 200u);
    EXPECT_EQ(uploads->last[2 * 20 + 3] & 0xFFFFFFu, 0x0000FFu);

    child->Hide();
    s.frame.ProcessUpdate(true);
    EXPECT_EQ(s.frame.GetOverlayDrawContext(layer)->GetTarget()->bits, nullptr);
    const std::vector<std::string> released = s.renderer.Take();
    EXPECT_NE(std::find(released.begin(), released.end(), "o1 full 0x0"), released.end())
        << ::testing::PrintToString(released);
    delete own;
    delete layer;
}

// While the host hides the frame (a host keeps a closed editor hidden) its layers, animations and
// back buffer keep no pixels, nor does the renderer of its layers and animations; shown again,
// they are drawn and uploaded whole, and an animation is told its picture went.
TEST(FrameOverlay, AFrameTheHostHidesKeepsNoLayerPixels)
{
    RenderedScene s;
    auto* layer = new Layer(&s.frame, s.root, {10, 29, 20, 29});
    FakeRenderer::Object* uploads = s.renderer.lastOverlay;
    auto* anim = new Animated(&s.frame, s.root, {0, 19, 0, 9});
    s.frame.InvalidateRect(layer, {10, 29, 20, 29}, false);
    s.frame.ProcessUpdate(true);
    ASSERT_NE(s.frame.GetOverlayDrawContext(layer)->GetTarget()->bits, nullptr);
    ASSERT_NE(s.frame.GetAnimationDrawContext(anim)->GetTarget()->bits, nullptr);
    s.renderer.Take();

    s.frame.ShownByHostSignal().Emit(false);
    EXPECT_EQ(s.frame.GetOverlayDrawContext(layer)->GetTarget()->bits, nullptr);
    EXPECT_EQ(s.frame.GetAnimationDrawContext(anim)->GetTarget()->bits, nullptr);
    EXPECT_EQ(s.dc.GetTarget()->bits, nullptr) << "the back buffer";
    std::vector<std::string> log = s.renderer.Take();
    EXPECT_NE(std::find(log.begin(), log.end(), "o1 full 0x0"), log.end()) << ::testing::PrintToString(log);
    const auto animationReleased = [](const std::string& e) { return e[0] == 'a' && e.ends_with(" full 0x0"); };
    EXPECT_NE(std::find_if(log.begin(), log.end(), animationReleased), log.end()) << ::testing::PrintToString(log);
    s.frame.ShownByHostSignal().Emit(false);
    EXPECT_TRUE(s.renderer.Take().empty()) << "released once";
    EXPECT_EQ(anim->lost, 0);
    s.frame.InvalidateRect(layer, {12, 13, 21, 22}, false);
    s.frame.ProcessUpdate(true);
    EXPECT_EQ(s.frame.GetOverlayDrawContext(layer)->GetTarget()->bits, nullptr) << "drawn while hidden";

    s.frame.ShownByHostSignal().Emit(true);
    s.frame.ProcessUpdate(true);
    ASSERT_NE(s.frame.GetOverlayDrawContext(layer)->GetTarget()->bits, nullptr);
    ASSERT_NE(s.dc.GetTarget()->bits, nullptr) << "the back buffer";
    EXPECT_EQ(s.dc.GetTarget()->bits[50 * s.dc.GetTarget()->stride + 50], 0xFF000000u) << "painted whole";
    EXPECT_EQ(s.frame.GetAnimationDrawContext(anim)->GetTarget()->size, (UI::Size{20, 10}));
    EXPECT_EQ(anim->lost, 1) << "an animation at rest would draw nothing new";
    log = s.renderer.Take();
    EXPECT_NE(std::find(log.begin(), log.end(), "o1 full 20x10"), log.end()) << ::testing::PrintToString(log);
    ASSERT_EQ(uploads->last.size(), 200u);
    EXPECT_EQ(uploads->last[9 * 20 + 19], 0xFF00FF00u);
}

TEST(FrameOverlay, ScaledPositionsAndPartialUploads)
{
    RenderedScene s(2.0f);
    auto* layer = new Layer(&s.frame, s.root, {10, 29, 20, 29});
    s.frame.ProcessUpdate(true);
    s.renderer.Take();
    s.frame.InvalidateRect(layer, {13, 14, 21, 22}, false);
    s.frame.ProcessUpdate(true);
    EXPECT_EQ(s.renderer.Take(), (std::vector<std::string>{"o1 part 4x4 at 6,2"}));
    layer->SetPosition(5, 7);
    EXPECT_EQ(s.renderer.Take(), (std::vector<std::string>{"o1 at 10,14", "o1 at 10,14"}));
}

TEST(FrameOverlay, WithoutRendererOnlyLayersAreKept)
{
    Scene s;
    auto* layer = new Layer(&s.frame, nullptr, {0, 9, 0, 9});
    EXPECT_TRUE(s.frame.HasOverlayLayer(layer));
    ASSERT_NE(s.frame.GetOverlayDrawContext(layer), nullptr);
    s.frame.SetOverlayZOrder(3.0f, layer);
    EXPECT_EQ(s.frame.GetOverlayWindowZOrder(layer), 3.0f);
    EXPECT_EQ(s.frame.GetSmoothAnimationRenderer().RenderFrame(0.0f).size(), 0u);
}

TEST(FrameOverlay, SmoothAnimationFrames)
{
    RenderedScene s;
    auto* plain = new Layer(&s.frame, s.root, {0, 9, 0, 9});
    // Without an overlay record the registration does nothing.
    auto* inlined = new Animated(&s.frame, s.root, {0, 9, 0, 9}, OverlayWindow::Inline);
    s.frame.RegisterSmoothAnimationWindow(inlined);
    EXPECT_FALSE(s.frame.HasOverlayLayer(inlined));
    auto* anim = new Animated(&s.frame, s.root, {40, 59, 40, 49});
    EXPECT_EQ(s.renderer.live, 3) << "one overlay each and the animation's own object";
    (void)plain;
    auto& r = s.frame.GetSmoothAnimationRenderer();

    // Nothing changed: no entry.
    EXPECT_TRUE(r.RenderFrame(0.0f).empty());
    EXPECT_EQ(anim->hints, (std::vector<int>{1}));

    // One region covering the whole window at the origin is a full frame; others are partial.
    anim->next.layerOrigin = SmoothAnimationWindow::LayerOrigin{0, 0};
    anim->next.regions = {{0, 0, 20, 10, 0, 0}};
    auto frames = r.RenderFrame(0.1f);
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_TRUE(frames.begin()->second.content);
    EXPECT_TRUE(std::holds_alternative<PixelBuffer>(*frames.begin()->second.content));
    anim->next.regions = {{2, 3, 4, 5, 6, 7}};
    frames = r.RenderFrame(0.2f);
    auto* partial = std::get_if<Renderer::PartialLayerUpdate>(&*frames.begin()->second.content);
    ASSERT_NE(partial, nullptr);
    ASSERT_EQ(partial->patches.size(), 1u);
    EXPECT_EQ(partial->patches[0].pixels.size.width, 4);
    EXPECT_EQ(partial->patches[0].position, (VeruzorAruzov::PixelPosition<int>{6, 7}));
    EXPECT_TRUE(partial->viewOrigin.has_value());

    // Hidden: one frame without pixels, so that the renderer shows and keeps nothing of it, no
    // pixels kept here, then nothing until shown again.
    anim->Hide();
    frames = r.RenderFrame(0.3f);
    ASSERT_EQ(frames.size(), 1u);
    const auto& cleared = std::get<PixelBuffer>(*frames.begin()->second.content);
    EXPECT_EQ(cleared.size.width, 0);
    EXPECT_EQ(cleared.size.height, 0);
    EXPECT_EQ(s.frame.GetAnimationDrawContext(anim)->GetTarget()->bits, nullptr);
    EXPECT_TRUE(r.RenderFrame(0.4f).empty());
    anim->Show();
    EXPECT_EQ(r.RenderFrame(0.5f).size(), 1u);

    // After the layer is gone nothing is drawn for it.
    const std::size_t drawn = anim->hints.size();
    s.frame.UnregisterOverlayWindow(anim);
    EXPECT_TRUE(r.RenderFrame(0.6f).empty());
    EXPECT_EQ(anim->hints.size(), drawn);
    EXPECT_EQ(s.renderer.live, 1);
    EXPECT_TRUE(inlined->hints.empty());
}

// An animation that draws, at each frame, a picture that tells the frame and each pixel's place,
// and sends the regions the test sets.
class Numbered : public SmoothAnimationWindow {
public:
    Numbered(Frame* f, UI::Window* parent, Rect r) : SmoothAnimationWindow(f, parent, String("numbered"), Layered)
    {
        SetGeometry(r.left, r.top, r.Width(), r.Height());
    }
    static std::uint32_t Pixel(int frame, int x, int y)
    {
        return 0xFF000000u | static_cast<std::uint32_t>(frame) << 16 | static_cast<std::uint32_t>(y) << 8 |
               static_cast<std::uint32_t>(x);
    }
    FrameUpdate DrawAnimationFrame(UI::OffscreenMemoryDrawContext& dc, float, SkipFrameHint) override
    {
        ++frame;
        const std::shared_ptr<UI::Native::DIBSection> bits = dc.GetTarget();
        bits->premultiplied = true;
        for (int y = 0; y < bits->size.height; ++y)
            for (int x = 0; x < bits->size.width; ++x)
                bits->bits[static_cast<std::ptrdiff_t>(y) * bits->stride + x] = Pixel(frame, x, y);
        FrameUpdate update;
        update.regions.assign(regions.begin(), regions.end());
        return update;
    }
    std::vector<Region> regions;
    int frame = 0;
};

// The patches of frames drawn in part hold each its own region of its own frame, cut to the
// layer, also while the renderer still holds the patches of the frames before; and they go on
// doing so once it lets them go and their memory serves again.
TEST(FrameOverlay, PatchesHoldTheirFramesPixelsWhileTheRendererKeepsThem)
{
    RenderedScene s;
    auto* numbered = new Numbered(&s.frame, s.root, {40, 59, 40, 49}); // 20 x 10
    auto& r = s.frame.GetSmoothAnimationRenderer();
    struct Expected {
        int x, y, width, height;
    };
    // Inside; across the right and bottom edges; empty; from outside the top left corner.
    numbered->regions = {{2, 3, 4, 5, 6, 7}, {15, 8, 10, 10, 15, 8}, {1, 1, 0, 3, 1, 1}, {-3, -2, 5, 4, 0, 0}};
    std::vector<Expected> expected = {{2, 3, 4, 5}, {15, 8, 5, 2}, {1, 1, 0, 3}, {0, 0, 5, 4}};
    std::vector<std::map<unsigned, Renderer::AnimationFrame>> held;
    const auto check = [&](const std::map<unsigned, Renderer::AnimationFrame>& frames, int frame) {
        ASSERT_EQ(frames.size(), 1u);
        const auto* partial = std::get_if<Renderer::PartialLayerUpdate>(&*frames.begin()->second.content);
        ASSERT_NE(partial, nullptr);
        ASSERT_EQ(partial->patches.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const PixelBuffer& b = partial->patches[i].pixels;
            const Expected& e = expected[i];
            SCOPED_TRACE("frame " + std::to_string(frame) + ", patch " + std::to_string(i));
            ASSERT_EQ(b.size, (VeruzorAruzov::PixelSize<int>{e.width, e.height}));
            EXPECT_EQ(partial->patches[i].position,
                      (VeruzorAruzov::PixelPosition<int>{numbered->regions[i].targetX, numbered->regions[i].targetY}));
            int wrong = 0;
            for (int y = 0; y < e.height; ++y)
                for (int x = 0; x < e.width; ++x)
                    wrong += b.pixels[y * b.rowLength + x] != Numbered::Pixel(frame, e.x + x, e.y + y);
            EXPECT_EQ(wrong, 0);
        }
    };
    for (int frame = 1; frame <= 4; ++frame) {
        held.push_back(r.RenderFrame(0.1f * static_cast<float>(frame)));
        for (int earlier = 1; earlier <= frame; ++earlier)
            check(held[static_cast<std::size_t>(earlier - 1)], earlier);
    }
    held.clear();
    for (int frame = 5; frame <= 8; ++frame) {
        if (frame == 7) {
            // A smaller block in memory that held a larger one.
            numbered->regions.resize(1);
            expected.resize(1);
        }
        check(r.RenderFrame(0.1f * static_cast<float>(frame)), frame);
    }
}

// An animation that draws the test's picture whole at each frame.
class Painter : public SmoothAnimationWindow {
public:
    Painter(Frame* f, UI::Window* parent, Rect r)
        : SmoothAnimationWindow(f, parent, String("painter"), Layered)
    {
        SetGeometry(r.left, r.top, r.Width(), r.Height());
    }
    FrameUpdate DrawAnimationFrame(UI::OffscreenMemoryDrawContext& dc, float, SkipFrameHint) override
    {
        const std::shared_ptr<UI::Native::DIBSection> bits = dc.GetTarget();
        for (int y = 0; y < bits->size.height; ++y)
            std::copy_n(picture.data() + static_cast<std::ptrdiff_t>(y) * bits->size.width, bits->size.width,
                        bits->bits + static_cast<std::ptrdiff_t>(y) * bits->stride);
        bits->premultiplied = premultiplied;
        return FullFrameUpdate();
    }
    std::vector<std::uint32_t> picture;
    bool premultiplied = true;
};

// A whole frame after one the renderer holds goes over as patches of the tiles where it differs:
// laid over the held picture, as a renderer lays them, they give the new picture exactly, and a
// frame that changed nowhere sends nothing. Without a held picture of that size and kind (the
// first frame, straight colours, after the layer was hidden) the frame goes whole.
TEST(FrameOverlay, WholeFramesGoOverAsTheTilesThatChanged)
{
    RenderedScene s(2.0f);
    auto* painter = new Painter(&s.frame, s.root, {10, 89, 5, 74});
    constexpr int kW = 160, kH = 140;
    std::mt19937 random(5);
    painter->picture.resize(kW * kH);
    for (std::uint32_t& p : painter->picture)
        p = 0xFF000000u | (random() & 0xFFFFFFu);
    auto& r = s.frame.GetSmoothAnimationRenderer();
    const auto content = [&](float t) -> std::optional<Renderer::ContentChange> {
        auto frames = r.RenderFrame(t);
        if (frames.empty())
            return std::nullopt;
        EXPECT_EQ(frames.size(), 1u);
        return frames.begin()->second.content;
    };
    std::optional<Renderer::ContentChange> first = content(0.1f);
    ASSERT_TRUE(first && std::holds_alternative<PixelBuffer>(*first));
    const PixelBuffer& whole = std::get<PixelBuffer>(*first);
    ASSERT_EQ(whole.size, (VeruzorAruzov::PixelSize<int>{kW, kH}));
    std::vector<std::uint32_t> held(whole.pixels, whole.pixels + kW * kH);
    EXPECT_EQ(held, painter->picture);

    // Changes at the corners, on the last row and column of a tile, and in a block across four.
    const std::vector<std::pair<int, int>> changes = {{0, 100}, {159, 139}, {63, 31}, {64, 32}, {100, 10}};
    for (const auto& [x, y] : changes)
        painter->picture[y * kW + x] ^= 0x00010203u;
    for (int y = 60; y < 70; ++y)
        for (int x = 120; x < 135; ++x)
            painter->picture[y * kW + x] = 0xFF00FF00u;
    std::optional<Renderer::ContentChange> next = content(0.2f);
    ASSERT_TRUE(next);
    const auto* patches = std::get_if<Renderer::PartialLayerUpdate>(&*next);
    ASSERT_NE(patches, nullptr);
    EXPECT_FALSE(patches->viewOrigin);
    long area = 0;
    for (const VeruzorAruzov::PixelPatch& p : patches->patches) {
        area += static_cast<long>(p.pixels.size.width) * p.pixels.size.height;
        for (int y = 0; y < p.pixels.size.height; ++y)
            for (int x = 0; x < p.pixels.size.width; ++x)
                held[(p.position.y + y) * kW + p.position.x + x] =
                    p.pixels.pixels[y * p.pixels.rowLength + x];
    }
    EXPECT_EQ(held, painter->picture);
    EXPECT_LT(area, kW * kH);

    // Nothing changed, one pixel changed.
    EXPECT_FALSE(content(0.3f));
    painter->picture[137 * kW + 3] = 0u;
    next = content(0.4f);
    ASSERT_TRUE(next && std::holds_alternative<Renderer::PartialLayerUpdate>(*next));
    const auto& single = std::get<Renderer::PartialLayerUpdate>(*next).patches;
    ASSERT_EQ(single.size(), 1u);
    EXPECT_LE(single[0].pixels.size.width * single[0].pixels.size.height, 64 * 32);

    // Straight colours: premultiplied, whole.
    painter->premultiplied = false;
    painter->picture.assign(kW * kH, 0x80FF0000u);
    next = content(0.5f);
    ASSERT_TRUE(next && std::holds_alternative<PixelBuffer>(*next));
    EXPECT_EQ(std::get<PixelBuffer>(*next).pixels[0], 0x80800000u);

    painter->Hide();
    ASSERT_TRUE(content(0.6f));
    painter->Show();
    next = content(0.7f);
    ASSERT_TRUE(next);
    EXPECT_TRUE(std::holds_alternative<PixelBuffer>(*next)) << "after the cleared frame of a hidden layer";
}

TEST(FrameOverlay, SkipPatternFollowsMeasuredCost)
{
    struct Case {
        double seconds;
        float cost;
        std::size_t length;
    };
    const Case cases[] = {{0.010, 1.0f, 2}, {0.001, 1.0f, 1}, {0.016, 1.0f, 4}, {1.0, 1.0f, 48}, {0.010, 2.0f, 4}};
    for (const Case& c : cases) {
        Scene s;
        auto& r = s.frame.GetSmoothAnimationRenderer();
        double now = 0.0;
        bool start = true;
        // Each drawn frame takes `seconds` between its two clock reads.
        r.SetClock([&] {
            const double t = now;
            if (!start)
                now += 1.0;
            else
                now += c.seconds;
            start = !start;
            return t;
        });
        r.SetCostFactor(c.cost);
        // The first frame builds what the later ones reuse: it is not measured.
        r.RenderFrame(0.0f);
        EXPECT_EQ(r.GetSkipPattern().size(), 1u) << c.seconds;
        r.RenderFrame(0.0f);
        EXPECT_EQ(r.GetSkipPattern().size(), c.length) << c.seconds;
        EXPECT_TRUE(r.GetSkipPattern()[0]);
        EXPECT_NEAR(r.GetSmoothedRenderTime(), c.seconds, 1e-6);
        // The pattern holds for 300 frames, then is evaluated at its next start.
        for (int i = 0; i < 299; ++i)
            r.RenderFrame(0.0f);
        EXPECT_EQ(r.GetSkipPattern().size(), c.length);
    }
}

TEST(FrameOverlay, SkippedFramesTellTheWindow)
{
    RenderedScene s;
    auto* anim = new Animated(&s.frame, s.root, {0, 9, 0, 9});
    auto& r = s.frame.GetSmoothAnimationRenderer();
    double now = 0.0;
    bool start = true;
    r.SetClock([&] {
        const double t = now;
        now += start ? 0.010 : 1.0;
        start = !start;
        return t;
    });
    for (int i = 0; i < 6; ++i)
        r.RenderFrame(0.0f);
    // 10 ms of a 16.7 ms period: every second frame is drawn once the second frame measured it.
    EXPECT_EQ(anim->hints, (std::vector<int>{1, 1, 0, 1, 0, 1}));
}

// A first frame that builds caches (200 ms here) does not hold later frames of 2 ms to a few a
// second: the pattern follows what frames cost once built.
TEST(FrameOverlay, ASlowFirstFrameDoesNotSetTheSkipPattern)
{
    Scene s;
    auto& r = s.frame.GetSmoothAnimationRenderer();
    double now = 0.0;
    bool start = true;
    int drawn = 0;
    r.SetClock([&] {
        const double t = now;
        if (start)
            now += drawn++ == 0 ? 0.200 : 0.002;
        else
            now += 1.0;
        start = !start;
        return t;
    });
    for (int i = 0; i < 400; ++i) {
        r.RenderFrame(0.0f);
        ASSERT_EQ(r.GetSkipPattern().size(), 1u) << "frame " << i;
    }
    EXPECT_NEAR(r.GetSmoothedRenderTime(), 0.002, 1e-6);
}

class GL : public UI::CustomOpenGLWindowBase {
public:
    GL(Frame* f, UI::Window* parent, int type, std::vector<std::string>& calls)
        : CustomOpenGLWindowBase(f, parent, String("gl"), type), m_calls(calls)
    {
    }

protected:
    DrawFunction getFrame() override
    {
        return [this](const UI::Size& size, float scale) {
            m_calls.push_back("static " + std::to_string(size.width) + "@" + std::to_string(static_cast<int>(scale)));
        };
    }

private:
    DrawFunction getSmoothFrameForTime(Seconds) override
    {
        return [this](const UI::Size& size, float) { m_calls.push_back("frame " + std::to_string(size.width)); };
    }
    std::vector<std::string>& m_calls;
};

TEST(FrameOverlay, CustomOpenGLWindows)
{
    RenderedScene s(2.0f);
    std::vector<std::string> calls;
    auto* still = new GL(&s.frame, s.root, 0, calls);
    auto* moving = new GL(&s.frame, s.root, 1, calls);
    EXPECT_EQ(s.renderer.live, 3);
    s.renderer.Take();
    moving->SetGeometry(5, 5, 10, 10);
    EXPECT_EQ(s.renderer.Take(),
              (std::vector<std::string>{"o2 at 10,10", "a3 at 10,10", "o2 at 10,10", "a3 at 10,10"}));
    s.frame.SetCustomOpenGLWindowZOrder(100.0f, moving);
    EXPECT_EQ(s.renderer.Take(), (std::vector<std::string>{"o2 z 100", "a3 z 100"}));

    // A paint publishes the content: the overlay gets a draw function at the scaled size.
    s.frame.InvalidateRect(nullptr, {0, 99, 0, 99}, false);
    s.frame.ProcessUpdate(true);
    const auto log = s.renderer.Take();
    EXPECT_NE(std::find(log.begin(), log.end(), "o2 gl 20x20"), log.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "static 20@2"), calls.end());

    calls.clear();
    auto frames = s.frame.GetSmoothAnimationRenderer().RenderFrame(1.0f);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames.begin()->first, 3u);
    std::get<Renderer::CustomOpenGLFrame>(*frames.begin()->second.content).draw();
    EXPECT_EQ(calls, (std::vector<std::string>{"frame 20"}));

    moving->Hide();
    frames = s.frame.GetSmoothAnimationRenderer().RenderFrame(1.0f);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(s.frame.GetSmoothAnimationRenderer().RenderFrame(1.0f).empty());
    delete moving;
    delete still;
    EXPECT_EQ(s.renderer.live, 0);
}

} // namespace
