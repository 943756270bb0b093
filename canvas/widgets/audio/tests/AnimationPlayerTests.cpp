#include "canvas/widgets/audio/AnimationPlayer.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <iterator>

namespace AnimationPlayerTests {

namespace {

using UI::AnimationPlayer;
using UI::SmoothAnimationWindow;
using XqCore::Private::String;

// A bar two pixels wide and as high as the picture, at columns 2n and 2n + 1 on frame n: every
// frame can be told from the picture alone. `frames` frames at `rate` per second.
std::string MovingBar(int frames, int rate, const char* colour = "[1,0,0,1]", const std::string& assets = "[]",
                      const std::string& extraLayer = "")
{
    const int w = 2 * frames;
    const std::string last = std::to_string(frames - 1);
    return R"({"v":"5.5.2","fr":)" + std::to_string(rate) + R"(,"ip":0,"op":)" + std::to_string(frames) +
           R"(,"w":)" + std::to_string(w) + R"(,"h":10,"assets":)" + assets + R"(,"layers":[)" + extraLayer +
           R"({"ddd":0,"ind":1,"ty":4,"ip":0,"op":)" + std::to_string(frames) +
           R"(,"st":0,"sr":1,"bm":0,"ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},"p":{"a":0,"k":[0,0,0]},)"
           R"("a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},"shapes":[{"ty":"gr","it":[)"
           R"({"ty":"rc","d":1,"s":{"a":0,"k":[2,10]},"r":{"a":0,"k":0},"p":{"a":1,"k":[)"
           R"({"t":0,"s":[1,5],"e":[)" +
           std::to_string(2 * frames - 1) + R"(,5],"i":{"x":1,"y":1},"o":{"x":0,"y":0}},{"t":)" + last + R"(,"s":[)" +
           std::to_string(2 * frames - 1) + R"(,5]}]}},{"ty":"fl","c":{"a":0,"k":)" + colour +
           R"(},"o":{"a":0,"k":100},"r":1},{"ty":"tr","p":{"a":0,"k":[0,0]},"a":{"a":0,"k":[0,0]},)"
           R"("s":{"a":0,"k":[100,100]},"r":{"a":0,"k":0},"o":{"a":0,"k":100}}]}]}]})";
}

class AnimationPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Write("UI/animations/bar.json", MovingBar(10, 10));      // 1 s
        Write("UI/animations/slow.json", MovingBar(100, 50));    // 2 s
        Write("UI/animations/green.json", MovingBar(10, 10, "[0,1,0,1]"));
        Write("UI/animations/broken.json", "{\"v\":");
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        Util::ResourceManager::Instance().SetOverrideFolder(String(folder.Path()));
        context.Resize({20, 10}, 1.0f);
    }
    void TearDown() override { Util::ResourceManager::Instance().SetOverrideFolder(String()); }

    void Write(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(folder.Join(path)).parent_path());
        std::ofstream(folder.Join(path), std::ios::binary) << text;
    }
    AnimationPlayer& Player(int width = 20, int height = 10)
    {
        player.SetGeometry(0, 0, width, height);
        return player;
    }
    SmoothAnimationWindow::FrameUpdate Step(float seconds = 0.1f, SmoothAnimationWindow::SkipFrameHint hint =
                                                                      SmoothAnimationWindow::DontSkip)
    {
        return player.DrawAnimationFrame(context, seconds, hint);
    }
    std::uint32_t Pixel(int x, int y) const
    {
        const auto b = context.GetBuffer();
        return b->bits[y * b->stride + x];
    }
    // The frame shown, read from the bar's columns on row 5; -1 for an empty picture.
    int ShownFrame() const
    {
        const auto b = context.GetBuffer();
        for (int x = 0; x < b->size.width; ++x)
            if (Pixel(x, 5) >> 24)
                return x / 2;
        return -1;
    }
    void SetFile(const char* path) { player.SetValue("Animation File", path); }

    XqTest::TempFolder folder;
    UI::OffscreenMemoryDrawContext context{String("Animation DrawContext")};
    AnimationPlayer player{nullptr, nullptr, String("player")};
};

bool IsWhole(const SmoothAnimationWindow::FrameUpdate& u, int w, int h)
{
    return u.regions.size() == 1 && u.regions[0] == SmoothAnimationWindow::Region{0, 0, w, h, 0, 0} &&
           u.layerOrigin == SmoothAnimationWindow::LayerOrigin{0, 0};
}

TEST_F(AnimationPlayerTest, PlaysEachFrameAtItsTimeAndLoops)
{
    Player().QueueAnimationFile(String("UI/animations/bar.json"));
    EXPECT_EQ(player.GetValue<String>("Animation File").value, String("UI/animations/bar.json"))
        << "queued while nothing plays: loaded at once";
    // One tenth of a second per step over a one-second, ten-frame animation: frame n on step n,
    // the last one shown a whole period too (the length is frames / rate, not (frames - 1) / rate).
    for (int n = 0; n < 10; ++n) {
        ASSERT_TRUE(IsWhole(Step(), 20, 10)) << n;
        EXPECT_EQ(ShownFrame(), n);
        EXPECT_EQ(Pixel(2 * n, 0), 0xFFFF0000u);
        EXPECT_EQ(Pixel(2 * n + 1, 9), 0xFFFF0000u);
    }
    Step();
    EXPECT_EQ(ShownFrame(), 0) << "looped";
}

TEST_F(AnimationPlayerTest, FramesMatchTheGoldenImages)
{
    Player().QueueAnimationFile(String("UI/animations/bar.json"));
    for (int n = 0; n < 3; ++n)
        Step();
    Step();
    XqTest::CompareWithGolden("animation-frame-3.png", context);

    // Stretched over a window of another shape, at scale 2 and half alpha.
    context.Resize({15, 8}, 2.0f);
    Player(15, 8).SetAlpha(128);
    player.SetPlayhead(0.45f);
    ASSERT_TRUE(IsWhole(Step(0.0f), 15, 8)) << "without a host the whole update is in logical pixels";
    XqTest::CompareWithGolden("animation-stretched-half-alpha.png", context);
    // Frame 4's bar spans columns 8 and 9 of 20: 12 to 14 of the 30 device columns, premultiplied.
    EXPECT_EQ(Pixel(12, 3), 0x80800000u);
    EXPECT_EQ(Pixel(14, 15), 0x80800000u);
    EXPECT_EQ(Pixel(11, 3), 0u);
    EXPECT_EQ(Pixel(15, 3), 0u);

    player.SetAlpha(0);
    player.SetPlayhead(0.0f);
    EXPECT_TRUE(IsWhole(Step(0.0f), 15, 8)) << "fully transparent is still drawn and published";
    EXPECT_EQ(ShownFrame(), -1);
}

TEST_F(AnimationPlayerTest, DrawsOnlyWhenThePictureCanDiffer)
{
    Player().QueueAnimationFile(String("UI/animations/bar.json"));
    EXPECT_FALSE(Step().IsEmpty());
    // A step the renderer skips draws nothing but keeps time.
    EXPECT_TRUE(Step(0.1f, SmoothAnimationWindow::CanSkip).IsEmpty());
    EXPECT_TRUE(Step(0.1f, SmoothAnimationWindow::CanSkip).IsEmpty());
    EXPECT_FALSE(Step().IsEmpty());
    EXPECT_EQ(ShownFrame(), 3);

    // Stopped: nothing to publish while the playhead stands.
    player.SetValue("Playback Speed", 0.0f);
    EXPECT_FALSE(Step().IsEmpty()) << "where the last step went";
    EXPECT_TRUE(Step().IsEmpty());
    EXPECT_TRUE(Step().IsEmpty());
    EXPECT_EQ(ShownFrame(), 4);

    // A new size or scale draws even when skippable and standing still.
    context.Resize({20, 10}, 2.0f);
    EXPECT_TRUE(IsWhole(Step(0.1f, SmoothAnimationWindow::CanSkip), 20, 10));
    EXPECT_EQ(Pixel(16, 2), 0xFFFF0000u);
    EXPECT_TRUE(Step(0.1f, SmoothAnimationWindow::CanSkip).IsEmpty());
    player.SetGeometry(0, 0, 10, 10);
    EXPECT_TRUE(IsWhole(Step(), 10, 10));

    // Setting the same file again reloads it and draws in full.
    SetFile("UI/animations/bar.json");
    EXPECT_TRUE(IsWhole(Step(), 10, 10));
    EXPECT_TRUE(Step().IsEmpty());
}

TEST_F(AnimationPlayerTest, WithoutAnAnimationTheLayerIsClearedOnce)
{
    EXPECT_TRUE(Player().DrawAnimationFrame(context, 0.1f, SmoothAnimationWindow::DontSkip).IsEmpty())
        << "idle after construction";
    for (const char* path : {"", "UI/animations/missing.json", "UI/animations/broken.json"}) {
        SetFile("UI/animations/bar.json");
        Step();
        ASSERT_NE(ShownFrame(), -1);
        SetFile(path);
        EXPECT_TRUE(IsWhole(Step(), 20, 10)) << path;
        EXPECT_EQ(ShownFrame(), -1) << path;
        EXPECT_TRUE(Step().IsEmpty()) << path;
    }
}

TEST_F(AnimationPlayerTest, QueuedFilesFollowAtTheEndOfALoop)
{
    Player().QueueAnimationFile(String("UI/animations/bar.json"));
    player.QueueAnimationFile(String("UI/animations/green.json"));
    EXPECT_EQ(player.GetValue<String>("Animation File").value, String("UI/animations/bar.json"));
    player.SetPlayhead(0.8f);
    Step(0.1f);
    EXPECT_EQ(player.GetValue<String>("Animation File").value, String("UI/animations/bar.json")) << "at 0.9";
    Step(0.25f);
    // Past the end: the next file, with the remainder carried into it (0.15 of a loop).
    EXPECT_EQ(player.GetValue<String>("Animation File").value, String("UI/animations/green.json"));
    Step(0.0f);
    EXPECT_EQ(ShownFrame(), 1);
    EXPECT_EQ(Pixel(2, 5), 0xFF00FF00u);

    // Exactly at the end the last frame shows; the wrap comes on a later step.
    player.SetPlayhead(1.0f);
    Step(0.0f);
    EXPECT_EQ(ShownFrame(), 9);
    Step(0.0f);
    Step(0.0f);
    EXPECT_EQ(ShownFrame(), 9);

    // Empty entries unload and are passed over; a queue of only empty ones ends with nothing.
    player.QueueAnimationFile(String());
    player.QueueAnimationFile(String("UI/animations/bar.json"));
    player.SetPlayhead(0.99f);
    Step(0.1f);
    Step(0.0f);
    EXPECT_EQ(Pixel(0, 5), 0xFFFF0000u) << "the red bar again, at frame 0";
    player.QueueAnimationFile(String());
    player.SetPlayhead(0.99f);
    Step(0.1f);
    EXPECT_TRUE(IsWhole(Step(), 20, 10));
    EXPECT_EQ(ShownFrame(), -1);
    player.ClearQueuedAnimationFiles();
    player.QueueAnimationFile(String("UI/animations/green.json"));
    EXPECT_EQ(player.GetValue<String>("Animation File").value, String("UI/animations/green.json"));
}

// The speed ramps linearly by 1 / (length x slew period) per second, so a ramp from v0 to v1
// lasts |v1 - v0| x length x period seconds; stepping h seconds, step i moves the playhead by
// h / length x the speed after i ramp steps.
TEST_F(AnimationPlayerTest, SpeedSlewsLinearlyTowardsThePlaybackSpeed)
{
    struct Case {
        float period;
        float from;
        float to;
        int rampSteps; // steps until the speed reaches `to`
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, 0},  // at once
        {1.0f, 1.0f, 0.0f, 100}, // 2 s of 20 ms steps on the 2 s animation
        {0.5f, 1.0f, 0.0f, 50},
        {0.25f, 2.0f, 0.0f, 50},
        {0.5f, 0.0f, 1.0f, 50},
        {1.0f, -0.5f, 0.0f, 50},
    };
    const double length = 2.0;
    const float h = 0.02f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        SCOPED_TRACE(c.from);
        context.Resize({200, 10}, 1.0f);
        AnimationPlayer p(nullptr, nullptr, String("p"));
        p.SetGeometry(0, 0, 200, 10);
        p.SetValue("Slew Period", c.period);
        p.SetValue("Playback Speed", c.from);
        p.QueueAnimationFile(String("UI/animations/slow.json"));
        const float start = 0.5f;
        p.SetPlayhead(start);
        p.DrawAnimationFrame(context, 0.0f, SmoothAnimationWindow::DontSkip); // takes the speed
        p.SetValue("Playback Speed", c.to);
        double expected = start;
        const double k = c.period > 0 ? h / length / c.period : 0.0;
        const double direction = c.to > c.from ? 1.0 : -1.0;
        for (int i = 1; i <= c.rampSteps + 20; ++i) {
            p.DrawAnimationFrame(context, h, SmoothAnimationWindow::DontSkip);
            const double speed = i >= c.rampSteps ? c.to : c.from + direction * k * i;
            expected += h / length * speed;
            if (i % 10 == 0 || i == c.rampSteps) {
                p.DrawAnimationFrame(context, 0.0f, SmoothAnimationWindow::DontSkip);
                // 100 frames: the bar's column pair gives the playhead to one hundredth.
                EXPECT_NEAR(ShownFrame(), std::floor(expected * 100.0 + 1e-3), 1.0) << "step " << i;
            }
        }
        if (c.to == 0.0f) {
            EXPECT_TRUE(p.DrawAnimationFrame(context, h, SmoothAnimationWindow::DontSkip).IsEmpty())
                << "stopped after the ramp";
        }
    }
}

TEST_F(AnimationPlayerTest, NegativeSpeedRunsBackwardsWithoutWrapping)
{
    context.Resize({200, 10}, 1.0f);
    Player(200, 10).QueueAnimationFile(String("UI/animations/slow.json"));
    player.SetValue("Playback Speed", -1.0f);
    player.SetPlayhead(0.1f);
    for (int i = 0; i < 5; ++i)
        Step(0.004f);
    Step(0.0f);
    EXPECT_EQ(ShownFrame(), 9);
    for (int i = 0; i < 10; ++i)
        Step(0.04f);
    Step(0.0f);
    EXPECT_EQ(ShownFrame(), 0) << "below the start it stays on the first frame";
    player.SetValue("Playback Speed", 1.0f);
    for (int i = 0; i < 8; ++i)
        Step(0.04f);
    Step(0.0f);
    EXPECT_EQ(ShownFrame(), 5) << "and comes back from below 0";
}

// Images come only from inside the document: one that the library would look up on disk relative
// to the working folder stays out of the picture, an inline one is drawn.
TEST_F(AnimationPlayerTest, ImagesAreReadOnlyFromInlineData)
{
    const std::string imageLayer =
        R"({"ddd":0,"ind":2,"ty":2,"refId":"i0","ip":0,"op":10,"st":0,"sr":1,"bm":0,"ks":{"o":{"a":0,"k":100},)"
        R"("r":{"a":0,"k":0},"p":{"a":0,"k":[0,0,0]},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}}},)";
    // A 20 x 10 opaque blue PNG.
    const std::string bluePng = XqTest::GoldenPath("blue-20x10.png");
    std::ifstream in(bluePng, std::ios::binary);
    const std::string png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(png.empty());
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string b64;
    for (std::size_t i = 0; i < png.size(); i += 3) {
        std::uint32_t v = static_cast<std::uint8_t>(png[i]) << 16;
        if (i + 1 < png.size())
            v |= static_cast<std::uint8_t>(png[i + 1]) << 8;
        if (i + 2 < png.size())
            v |= static_cast<std::uint8_t>(png[i + 2]);
        b64 += alphabet[(v >> 18) & 63];
        b64 += alphabet[(v >> 12) & 63];
        b64 += i + 1 < png.size() ? alphabet[(v >> 6) & 63] : '=';
        b64 += i + 2 < png.size() ? alphabet[v & 63] : '=';
    }
    // The library joins a leading blank, the folder and the name.
    std::filesystem::create_directories(folder.Join(" img"));
    std::filesystem::copy_file(bluePng, folder.Join(" img/blue.png"));
    Write("UI/animations/disk.json",
          MovingBar(10, 10, "[1,0,0,1]", R"([{"id":"i0","w":20,"h":10,"u":"img/","p":"blue.png","e":0}])",
                    imageLayer));
    Write("UI/animations/inline.json",
          MovingBar(10, 10, "[1,0,0,1]",
                    R"([{"id":"i0","w":20,"h":10,"u":"","p":"data:image/png;base64,)" + b64 + R"(","e":1}])",
                    imageLayer));
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    SetFile("UI/animations/disk.json");
    Player();
    Step();
    std::filesystem::current_path(previous);
    EXPECT_EQ(Pixel(10, 5), 0u) << "nothing but the bar";
    EXPECT_EQ(Pixel(0, 5), 0xFFFF0000u);

    SetFile("UI/animations/inline.json");
    Step();
    EXPECT_EQ(Pixel(10, 5) & 0xFFu, Pixel(10, 5) >> 24) << "blue, premultiplied";
    EXPECT_GT(Pixel(10, 5) >> 24, 0xF0u);
}

} // namespace

} // namespace AnimationPlayerTests
