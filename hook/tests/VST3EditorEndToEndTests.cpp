#include "RealTimeFeed.h"
#include "VST3RealCoreFixtures.h"

#include "hook/VST3EditController.h"

#include <gtest/gtest.h>
#include <msgpack.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <algorithm>
#include <optional>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

// The whole editor of the real core in the test host at 1370 x 675 while audio plays: what it
// shows against a golden screenshot and against the meter results the core publishes, and each
// kind of control driven with the pointer as a user drives it, read back through the core.
namespace {

using HookTest::Vst3TestHost;

using HookTest::RealTimeFeed;

// Colours as the screen shows them.
struct Rgb {
    int r, g, b;
    explicit Rgb(std::uint32_t p) : r(static_cast<int>(p >> 16 & 255)), g(static_cast<int>(p >> 8 & 255)), b(static_cast<int>(p & 255)) {}
    int Distance(std::uint32_t other) const
    {
        const Rgb o(other);
        return std::max({std::abs(r - o.r), std::abs(g - o.g), std::abs(b - o.b)});
    }
};

// Where the dot meters draw a value: six pixels in from either end of a meter 150 pixels wide (the
// extra meters) or 138 (the spectrum's crest-factor read-out), the correlation meter with its
// perceptual curve (the meters' own tests hold the same rule).
double MeterDot(double v, double from, double to, bool perceptual, int width = 150)
{
    const double last = width - 1 - 5;
    const double t = from == to ? 0.0 : (v - from) / (to - from);
    const double position = 6 + (perceptual ? std::pow(std::max(t, 0.0), 0.67) : t) * (last - 6);
    return std::clamp(position, 6.0, last);
}

class VST3EditorEndToEnd : public HookTest::VST3RealCoreMainWindow {
protected:
    static constexpr int kWidth = 1370;
    static constexpr int kHeight = 675;
    // The editor's content background.
    static constexpr std::uint32_t kContent = 0x10141A;
    // The extra meters' track outside the target band.
    static constexpr std::uint32_t kTrack = 0x27333B;
    // Where things are at 1370 x 675 with the target menu and the extra meters shown: the header's
    // row and buttons, the footer's row and controls, the meters' row, the spectrum display's area
    // and its 0 dB line, the target list's rows.
    static constexpr int kHeaderY = 19;
    static constexpr int kModeX[3] = {777, 820, 865};
    static constexpr int kTargetButtonX = 1001, kCaptureX = 1173, kOptionsX = 1242;
    static constexpr int kFooterY = 578;
    static constexpr int kExtraMetersX = 289, kBypassX = 631, kSelectorX = 708, kGainX = 872;
    static constexpr int kShowSpectrumX = 925, kShowEQX = 959;
    static constexpr int kMetersY = 643;
    static constexpr int kDisplayLeft = 232, kDisplayRight = 1357, kDisplayTop = 40, kDisplayBottom = 530;
    static constexpr int kZeroDbY = 248;
    // 63 Hz and 1 kHz on the display's axis.
    static constexpr int k63HzX = 363, k1kHzX = 830;
    static constexpr int kRowX = 60, kFirstRowY = 150, kRowPitch = 43;
    // The pending row's cancel, while a new target waits in the target menu.
    static constexpr int kPendingCancelX = 33, kPendingCancelY = 189;
    // Before the trays: the footer's button at the window's bottom-left.
    static constexpr int kBareExtraMetersX = 69, kBareFooterY = 652;

    static void SetUpTestSuite() { server = new X11Test::XvfbServer(96, "1400x720x24"); }

    void SetUp() override
    {
        VST3RealCoreMainWindow::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (Xdotool("version") != 0)
            GTEST_SKIP() << "xdotool is not available; the editor is not driven";
    }

    // The editor at 1370 x 675 in a parent window at the screen's origin while audio plays, the
    // extra meters and the target menu shown (the footer's and the header's buttons, as a user
    // shows them), then closed and opened again as a host does, so the editor also opens with the
    // trays already shown.
    Vst3::IPlugView* Open(std::uint32_t& parent)
    {
        parent = MakeParent(0, 0, kWidth, kHeight);
        // The host keeps the editor at its size when a tray asks for more (as hosts with a fixed
        // editor area do); the trays then share the 1370 x 675.
        frame->applyResize = false;
        Vst3::IPlugView* view = Attach(m_first, parent, kWidth, kHeight);
        if (!view)
            return nullptr;
        EXPECT_TRUE(RunUntil([&] { return ShowsAt(parent, Children(parent)[0], kWidth, kHeight); }))
            << Size(Children(parent)[0]).first << " x " << Size(Children(parent)[0]).second;
        if (UI("Show Extra Meters Tray") != "true") {
            EXPECT_TRUE(Click(kBareExtraMetersX, kBareFooterY));
            EXPECT_TRUE(RunUntil([&] { return MeterTracks(parent, 0).size() == 3; }))
                << "no extra meters: " << Screenshot("editor-no-meters.png", kWidth, kHeight);
        }
        if (UI("Show Target Menu") != "true") {
            EXPECT_TRUE(Click(kTargetButtonX, kHeaderY));
            EXPECT_TRUE(RunUntil([&] { return UI("Show Target Menu") == "true" && RowSelected(parent, 0); }))
                << "no target menu: " << Screenshot("editor-no-target-menu.png", kWidth, kHeight);
            std::printf("The trays just shown: %s\n", Screenshot("editor-trays-shown.png", kWidth, kHeight).c_str());
            EXPECT_EQ(view->removed(), Vst3::kResultOk);
            EXPECT_EQ(view->attached(AsParent(parent), "X11EmbedWindowID"), Vst3::kResultOk);
            EXPECT_TRUE(RunUntil([&] { return ShowsAt(parent, Children(parent)[0], kWidth, kHeight); }));
        }
        EXPECT_TRUE(RunUntil([&] { return MeterTracks(parent).size() == 3; }));
        return view;
    }
    void Close(Vst3::IPlugView* view)
    {
        EXPECT_TRUE(Step(At(kWidth + 10, kHeight + 10)));
        ASSERT_EQ(view->removed(), Vst3::kResultOk);
        view->release();
    }

    // One pointer action, then the host's loop for a few turns so the editor has seen it.
    bool Step(const std::string& action)
    {
        const bool done = Xdotool(action) == 0;
        for (int i = 0; i < 4; ++i)
            frame->RunOnce(20);
        return done;
    }
    static std::string At(int x, int y) { return "mousemove " + std::to_string(x) + " " + std::to_string(y); }
    bool Click(int x, int y) { return Step(At(x, y)) && Step("click 1"); }
    // Pressed at (x, y), moved by (dx, dy) in four steps, released; each step seen before the next.
    bool Drag(int x, int y, int dx, int dy)
    {
        bool done = Step(At(x, y)) && Step("mousedown 1");
        for (int i = 1; i <= 4; ++i)
            done = Step(At(x + dx * i / 4, y + dy * i / 4)) && done;
        return Step("mouseup 1") && done;
    }

    // The instance's state as the core writes it, flattened to "Dictionary/Key" -> value text.
    std::map<std::string, std::string> CoreState()
    {
        const std::vector<std::uint8_t> bytes = State(m_first);
        const std::string path = m_folder.Join("state.bin");
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return {};
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        // The component's header (eight bytes and the chunk's size), the text's size, one zlib stream.
        const XqTest::PythonResult read = XqTest::RunPython(
            "import sys, zlib, json\n"
            "b = open(sys.argv[1], 'rb').read()\n"
            "tree = json.loads(zlib.decompress(b[16:]).decode())\n"
            "def walk(d, at):\n"
            "    for k, v in d.items():\n"
            "        if v['Type'] == 'Dictionary': walk(v['Value'], at + k + '/')\n"
            "        else: print(at + k + '\\t' + json.dumps(v['Value']))\n"
            "walk(tree, '')\n",
            {path});
        EXPECT_EQ(read.exitCode, 0) << read.err;
        std::map<std::string, std::string> values;
        std::size_t begin = 0;
        while (begin < read.out.size()) {
            const std::size_t end = std::min(read.out.find('\n', begin), read.out.size());
            const std::string line = read.out.substr(begin, end - begin);
            if (const std::size_t tab = line.find('\t'); tab != std::string::npos)
                values[line.substr(0, tab)] = line.substr(tab + 1);
            begin = end + 1;
        }
        return values;
    }
    std::string UI(const std::string& key) { return CoreState()["Context State/Plumb Line UI/" + key]; }
    double OutputGain() { return std::atof(CoreState()["DSP State/DSP Elements/Simple Gain/Gain(dB)"].c_str()); }
    double Plain(const std::string& title)
    {
        const Vst3::ParamID id = ParameterNamed(title);
        return m_first.controller->normalizedParamToPlain(id, m_first.controller->getParamNormalized(id));
    }
    // As a host automates: the controller told on the UI thread, the change in the next block.
    void Automate(RealTimeFeed& feed, const std::string& title, double plain)
    {
        const Vst3::ParamID id = ParameterNamed(title);
        const double normal = m_first.controller->plainParamToNormalized(id, plain);
        m_first.controller->setParamNormalized(id, normal);
        ASSERT_TRUE(feed.Automate(id, normal)) << title;
        // The frame is counted from the block after the one that carried the change, so a processing
        // thread that a loaded machine delays does not count against the editor.
        // The editor's loop does not run meanwhile.
        const long carried = feed.Blocks();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (feed.Blocks() <= carried + 1 && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        ASSERT_GT(feed.Blocks(), carried + 1) << title;
    }

    // The runs of the meters' row that are meters (150 pixels, the dot inside), left to right, right
    // of the target menu (from the window's left edge while it is hidden).
    std::vector<std::pair<int, int>> MeterTracks(std::uint32_t parent, int from = kDisplayLeft - 10)
    {
        const std::vector<std::uint32_t> pixels = Pixels(parent, kWidth, kHeight);
        std::vector<std::pair<int, int>> tracks;
        if (pixels.empty())
            return tracks;
        int start = -1;
        for (int x = from; x <= kDisplayRight + 1; ++x) {
            const bool on = x <= kDisplayRight && Rgb(pixels[static_cast<std::size_t>(kMetersY * kWidth + x)]).Distance(kContent) > 6;
            if (on && start < 0)
                start = x;
            if (!on && start >= 0) {
                if (x - start >= 140)
                    tracks.emplace_back(start, x - 1);
                start = -1;
            }
        }
        return tracks;
    }
    // The pixels of the audio curve's light grey right of 1 kHz in the display, above the 0 dB line
    // (away from the band labels) and below it (away from the frequency labels).
    static std::pair<int, int> AudioCurveAboveAndBelowZero(const std::vector<std::uint32_t>& pixels)
    {
        if (pixels.empty())
            return {0, 0};
        const auto light = [&](int x, int y) {
            const Rgb c(pixels[static_cast<std::size_t>(y * kWidth + x)]);
            return std::min({c.r, c.g, c.b}) > 110 && std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) < 24;
        };
        int above = 0, below = 0;
        for (int x = k1kHzX + 70; x < kDisplayRight - 27; ++x) {
            for (int y = kDisplayTop + 20; y < kZeroDbY - 60; ++y)
                above += light(x, y);
            for (int y = kZeroDbY + 8; y < kDisplayBottom - 12; ++y)
                below += light(x, y);
        }
        return {above, below};
    }
    // The centre of the meter's dot (its near-white pixels on the row), or -1.
    static double DotCentre(const std::vector<std::uint32_t>& pixels, int from, int to, std::uint32_t colour, int tolerance,
                            int row = kMetersY)
    {
        double sum = 0;
        int n = 0;
        for (int x = from; x <= to; ++x)
            if (Rgb(pixels[static_cast<std::size_t>(row * kWidth + x)]).Distance(colour) <= tolerance) {
                sum += x;
                ++n;
            }
        return n ? sum / n : -1.0;
    }

    // The centres of the patches of the nodes' cyan in the display, largest first. With the pointer
    // in the display away from both, the selected node is drawn bright and whole, its faded
    // heads-up display's enable button in pieces, the largest its bar.
    std::vector<std::pair<double, double>> CyanPatches(const std::vector<std::uint32_t>& pixels)
    {
        const int w = kDisplayRight - kDisplayLeft + 1, h = kDisplayBottom - kDisplayTop + 1;
        std::vector<std::pair<double, std::pair<double, double>>> found;
        if (pixels.empty())
            return {};
        std::vector<int> mark(static_cast<std::size_t>(w * h), 0);
        // Bright or faded (while the pointer is away), brighter than the target curve's teal.
        const auto cyan = [&](int x, int y) {
            const Rgb c(pixels[static_cast<std::size_t>((y + kDisplayTop) * kWidth + x + kDisplayLeft)]);
            return c.r < 0x3A && c.g >= 0x88 && c.b >= 0x98;
        };
        for (int y0 = 0; y0 < h; ++y0)
            for (int x0 = 0; x0 < w; ++x0) {
                if (mark[static_cast<std::size_t>(y0 * w + x0)] || !cyan(x0, y0))
                    continue;
                std::vector<std::pair<int, int>> todo{{x0, y0}};
                mark[static_cast<std::size_t>(y0 * w + x0)] = 1;
                double sx = 0, sy = 0;
                std::size_t n = 0;
                while (!todo.empty()) {
                    const auto [x, y] = todo.back();
                    todo.pop_back();
                    sx += x;
                    sy += y;
                    ++n;
                    const std::pair<int, int> next[] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
                    for (const auto& [nx, ny] : next)
                        if (nx >= 0 && ny >= 0 && nx < w && ny < h && !mark[static_cast<std::size_t>(ny * w + nx)] && cyan(nx, ny)) {
                            mark[static_cast<std::size_t>(ny * w + nx)] = 1;
                            todo.emplace_back(nx, ny);
                        }
                }
                if (n >= 12)
                    found.push_back({double(n), {sx / n + kDisplayLeft, sy / n + kDisplayTop}});
            }
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<std::pair<double, double>> centres;
        for (const auto& f : found)
            centres.push_back(f.second);
        return centres;
    }
    std::optional<std::pair<double, double>> Node(const std::vector<std::uint32_t>& pixels)
    {
        const std::vector<std::pair<double, double>> patches = CyanPatches(pixels);
        if (patches.empty())
            return std::nullopt;
        return patches[0];
    }
    // The footer's buttons: on, their teal; off, grey.
    bool Teal(std::uint32_t parent, int x, int y = kFooterY)
    {
        const std::vector<std::uint32_t> pixels = Pixels(parent, kWidth, kHeight);
        if (pixels.empty())
            return false;
        // The brightest pixel of the icon's middle.
        int best = 0;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const Rgb c(pixels[static_cast<std::size_t>((y + dy) * kWidth + x + dx)]);
                best = std::max(best, c.b - c.r);
            }
        return best > 60;
    }
    // A mode radio is lit: its face's teal (the curve icon of an unlit one is teal too).
    bool RadioLit(std::uint32_t parent, int i)
    {
        const std::vector<std::uint32_t> pixels = Pixels(parent, kWidth, kHeight);
        if (pixels.empty())
            return false;
        const Rgb c(pixels[static_cast<std::size_t>(7 * kWidth + kModeX[i])]);
        return c.b - c.r > 50;
    }
    // The target list's row with the selected row's teal at its left.
    bool RowSelected(std::uint32_t parent, int row)
    {
        const std::vector<std::uint32_t> pixels = Pixels(parent, kWidth, kHeight);
        if (pixels.empty())
            return false;
        const Rgb c(pixels[static_cast<std::size_t>((kFirstRowY + row * kRowPitch) * kWidth + 14)]);
        return c.g - c.r > 30;
    }
    // Light pixels (text) in a box of the screen.
    std::vector<bool> TextMask(const std::vector<std::uint32_t>& pixels, int left, int top, int width, int height,
                               int threshold = 0x80)
    {
        std::vector<bool> mask;
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x) {
                const bool inside = x >= 0 && y >= 0 && x < kWidth && y < kHeight;
                mask.push_back(inside && Rgb(pixels[static_cast<std::size_t>(y * kWidth + x)]).r > threshold);
            }
        return mask;
    }
};

// What the whole editor shows while audio plays: the golden screenshot, and the extra meters'
// dots and target bands where their values put them. Both channels carry the same samples, so the
// correlation is 1 and its dot sits at the meter's mono end; without the separation model the
// vocal dot stays grey; each band spans the first factory target's range.
TEST_F(VST3EditorEndToEnd, TheWholeEditorMatchesItsGoldenAndItsMetersTheirValues)
{
    StartProcessing();
    RealTimeFeed feed(m_first.processor);
    std::uint32_t parent = 0;
    Vst3::IPlugView* view = Open(parent);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Step(At(kWidth + 10, kHeight + 10)));
    // Two seconds of audio, so the meters have a short-term window to show, and the band meter's
    // curve drawn (an editor opened again has had less audio since).
    ASSERT_TRUE(RunUntil([&] { return feed.Blocks() > 200; }));
    EXPECT_TRUE(RunUntil([&] {
        const auto [above, below] = AudioCurveAboveAndBelowZero(Pixels(parent, kWidth, kHeight));
        return above + below > 300;
    })) << "no audio curve";

    const XqTest::PythonResult ranges = XqTest::RunPython(
        "import sys, msgpack\n"
        "r = msgpack.unpackb(open(sys.argv[1], 'rb').read(), raw=False, strict_map_key=False)\n"
        "print(r['vocalBalanceRange']['min'], r['vocalBalanceRange']['max'], r['loudnessPSRRange']['min'],\n"
        "      r['loudnessPSRRange']['max'], r['correlationProfile']['correlationLow'], r['correlationProfile']['correlationHigh'])\n",
        {std::string(XqTest::ConfiguredPath("XQ_RESOURCES")) + "/DSP/Target Curves/AllPurpose.msgpack"});
    ASSERT_EQ(ranges.exitCode, 0) << ranges.err;
    double band[6] = {};
    ASSERT_EQ(std::sscanf(ranges.out.c_str(), "%lf %lf %lf %lf %lf %lf", &band[0], &band[1], &band[2], &band[3], &band[4],
                          &band[5]),
              6)
        << ranges.out;

    const std::vector<std::pair<int, int>> tracks = MeterTracks(parent);
    ASSERT_EQ(tracks.size(), 3u) << Screenshot("editor-meters.png", kWidth, kHeight);
    const std::vector<std::uint32_t> pixels = Pixels(parent, kWidth, kHeight);
    struct Meter {
        const char* name;
        double from, to;
        bool perceptual;
    };
    // Ranges of the vocal, loudness and correlation meters.
    const Meter meters[3] = {{"vocal", -14.75, 8.25, false}, {"dynamics", 0.0, 18.0, false}, {"width", 1.0, 0.3, true}};
    for (int m = 0; m < 3; ++m) {
        const int left = tracks[static_cast<std::size_t>(m)].first;
        const double a = left + MeterDot(band[2 * m], meters[m].from, meters[m].to, meters[m].perceptual);
        const double b = left + MeterDot(band[2 * m + 1], meters[m].from, meters[m].to, meters[m].perceptual);
        // The band: the longest run of pixels that are neither track nor background on a row above
        // the dot's middle (the dot's rim may show beside it).
        int first = -1, last = -1;
        for (int x = left, start = -1; x <= tracks[static_cast<std::size_t>(m)].second + 1; ++x) {
            const Rgb c(pixels[static_cast<std::size_t>((kMetersY - 7) * kWidth + x)]);
            const bool inBand = c.Distance(kTrack) > 12 && c.Distance(kContent) > 12;
            if (inBand && start < 0)
                start = x;
            if (!inBand && start >= 0) {
                if (x - 1 - start > last - first)
                    std::tie(first, last) = std::make_pair(start, x - 1);
                start = -1;
            }
        }
        EXPECT_NEAR(first, std::min(a, b), 1.0) << meters[m].name << " band";
        EXPECT_NEAR(last, std::max(a, b), 1.0) << meters[m].name << " band";
    }
    const double widthDot = DotCentre(pixels, tracks[2].first, tracks[2].second, 0xEBEBEB, 8);
    EXPECT_NEAR(widthDot, tracks[2].first + MeterDot(1.0, 1.0, 0.3, true), 1.0);
    EXPECT_LT(DotCentre(pixels, tracks[0].first, tracks[0].second, 0xEBEBEB, 8), 0.0) << "the vocal dot is lit";
    EXPECT_GT(DotCentre(pixels, tracks[1].first, tracks[1].second, 0xEBEBEB, 8), 0.0) << "no dynamics dot";

    // The meters tray's row left of its first meter's label holds no text: nothing of the
    // frequency ruler that sat there before the tray took the space (the golden's tolerance would
    // let a row of labels pass).
    const std::vector<bool> trayText = TextMask(pixels, kDisplayLeft + 2, 607, 120, 20, 0x60);
    EXPECT_EQ(std::count(trayText.begin(), trayText.end(), true), 0) << "text in the meters tray's empty corner";

    // The audio curve lies on the target's scale: right of 1 kHz pink noise and the tone lie in and
    // about the All-Purpose band, below the display's 0 dB line, and nothing of the curve passes the
    // upper part of the display, where a curve on another scale runs off the top. The golden alone
    // cannot tell: the moving curve changes as many pixels between two runs.
    const auto [above, below] = AudioCurveAboveAndBelowZero(pixels);
    EXPECT_EQ(above, 0) << "the audio curve runs above the target";
    EXPECT_GT(below, 300) << "no audio curve about the target";

    const std::string shot = Screenshot("editor-1370x675.png", kWidth, kHeight);
    std::printf("The whole editor while audio plays: %s\n", shot.c_str());
    // The spectrum and the meters move with the audio: about 0.6% of the pixels between two runs.
    ExpectGolden(shot, "editor-1370x675.png", 0.01);
    Close(view);
}

// Each kind of control in the footer and the EQ display, driven with the pointer, changes what
// the instance holds: its parameters as the host reads them and its state as the core writes it.
TEST_F(VST3EditorEndToEnd, EachKindOfControlChangesTheInstance)
{
    StartProcessing();
    RealTimeFeed feed(m_first.processor);
    std::uint32_t parent = 0;
    Vst3::IPlugView* view = Open(parent);
    ASSERT_NE(view, nullptr);

    // The equalizer's bypass, a host parameter that the footer mirrors into the UI state.
    ASSERT_TRUE(Teal(parent, kBypassX));
    ASSERT_TRUE(Click(kBypassX, kFooterY));
    EXPECT_TRUE(RunUntil([&] { return Plain("EQ Bypass") == 1.0 && !Teal(parent, kBypassX); }));
    EXPECT_EQ(UI("Main Bypass"), "true");
    ASSERT_TRUE(Click(kBypassX, kFooterY));
    EXPECT_TRUE(RunUntil([&] { return Plain("EQ Bypass") == 0.0 && Teal(parent, kBypassX); }));

    // The two toggles: each click flips its switch in the UI state, and its look.
    for (const auto& [x, key] : {std::pair{kShowSpectrumX, "Show Spectrum"}, std::pair{kShowEQX, "Show EQ"}}) {
        const std::string before = UI(key);
        const bool lit = Teal(parent, x);
        ASSERT_TRUE(Click(x, kFooterY));
        EXPECT_TRUE(RunUntil([&, x = x, key = key] { return UI(key) != before && Teal(parent, x) != lit; }))
            << key << ": " << before << " -> " << UI(key) << ", lit " << lit << " "
            << Screenshot("editor-toggle.png", kWidth, kHeight);
        ASSERT_TRUE(Click(x, kFooterY));
        EXPECT_TRUE(RunUntil([&, key = key] { return UI(key) == before; })) << key;
    }

    // The output gain, scrubbed up by dragging its field.
    ASSERT_EQ(OutputGain(), 0.0);
    ASSERT_TRUE(Drag(kGainX, kFooterY, 0, -40));
    EXPECT_TRUE(RunUntil([&] { return OutputGain() > 1.0; })) << OutputGain();

    // The plug-in selector: "None", then the built-in equalizer again, from its menu.
    const std::string selected = "Context State/SelectedPluginUUID";
    ASSERT_TRUE(Click(kSelectorX, kFooterY));
    ASSERT_TRUE(Click(kSelectorX - 46, kFooterY + 26));
    EXPECT_TRUE(RunUntil([&] { return CoreState()[selected] == "\"\""; })) << CoreState()[selected];
    ASSERT_TRUE(Click(kSelectorX, kFooterY));
    ASSERT_TRUE(Click(kSelectorX - 18, kFooterY + 56));
    EXPECT_TRUE(RunUntil([&] { return CoreState()[selected] == "\"__builtin__\""; }))
        << Screenshot("editor-selector.png", kWidth, kHeight);

    // A click on the composite curve at 63 Hz adds the first band there, a static low shelf.
    ASSERT_TRUE(Click(k63HzX, kZeroDbY));
    ASSERT_TRUE(RunUntil([&] { return Plain("EQ B1 Enable") == 1.0; })) << Screenshot("editor-no-node.png", kWidth, kHeight);
    EXPECT_NEAR(Plain("EQ B1 Freq"), 63.0, 3.0);
    EXPECT_EQ(Plain("EQ B1 Shape"), 3.0);
    std::optional<std::pair<double, double>> node;
    ASSERT_TRUE(RunUntil([&] { return (node = Node(Pixels(parent, kWidth, kHeight))).has_value(); }));
    EXPECT_NEAR(node->first, k63HzX, 2.0);
    EXPECT_NEAR(node->second, kZeroDbY, 2.0);
    std::printf("A band added: %s\n", Screenshot("editor-node.png", kWidth, kHeight).c_str());

    // Its shape, through the heads-up display's menu: a click on the shape's face opens the menu
    // below it, the pointer over "Bell" opens that group beside it, a click on the plain "Bell"
    // makes the band a bell and closes the menu.
    const int nodeX = static_cast<int>(node->first), nodeY = static_cast<int>(node->second);
    const auto menuShown = [&] {
        // The "High Shelf" row's text, left of the node where the display has none of its own.
        const std::vector<std::uint32_t> pixels = Pixels(parent, kWidth, kHeight);
        if (pixels.empty())
            return false;
        const std::vector<bool> text = TextMask(pixels, nodeX - 38, nodeY - 16, 26, 15);
        return std::count(text.begin(), text.end(), true) > 20;
    };
    ASSERT_FALSE(menuShown());
    ASSERT_TRUE(Click(nodeX - 23, nodeY - 97));
    ASSERT_TRUE(RunUntil(menuShown)) << "no shape menu: " << Screenshot("editor-no-shape-menu.png", kWidth, kHeight);
    ASSERT_TRUE(Step(At(nodeX - 23, nodeY - 67)));
    ASSERT_TRUE(Step(At(nodeX + 60, nodeY - 67)));
    std::printf("The shape menu: %s\n", Screenshot("editor-shape-menu.png", kWidth, kHeight).c_str());
    ASSERT_TRUE(Step(At(nodeX + 117, nodeY - 67)));
    ASSERT_TRUE(Step("click 1"));
    EXPECT_TRUE(RunUntil([&] { return Plain("EQ B1 Shape") == 0.0 && !menuShown(); }))
        << Plain("EQ B1 Shape") << " " << Screenshot("editor-shape-chosen.png", kWidth, kHeight);

    // Its heads-up display's gain field (left of and above the node), scrubbed up.
    ASSERT_TRUE(Drag(static_cast<int>(node->first) + 14, static_cast<int>(node->second) - 53, 0, -20));
    EXPECT_TRUE(RunUntil([&] { return Plain("EQ B1 Gain") > 1.0; })) << Plain("EQ B1 Gain");

    // The node dragged right and down: a higher frequency and a lower gain.
    const double hz = Plain("EQ B1 Freq"), db = Plain("EQ B1 Gain");
    ASSERT_TRUE(RunUntil([&] { return (node = Node(Pixels(parent, kWidth, kHeight))).has_value(); }));
    ASSERT_TRUE(Drag(static_cast<int>(node->first), static_cast<int>(node->second), 120, 40));
    EXPECT_TRUE(RunUntil([&] { return Plain("EQ B1 Freq") > 1.5 * hz && Plain("EQ B1 Gain") < db - 0.5; }))
        << Plain("EQ B1 Freq") << " Hz, " << Plain("EQ B1 Gain") << " dB";
    std::printf("The band dragged: %s\n", Screenshot("editor-node-dragged.png", kWidth, kHeight).c_str());
    Close(view);
}

// The host's automation of a band's gain and frequency and of the equalizer's bypass shows at the
// next frame: the node where the new values put it, the heads-up display's field of the value that
// changed, the bypass button's look. A state the host restores moves the switches it holds.
TEST_F(VST3EditorEndToEnd, HostAutomationShowsAtTheNextFrameAndARestoredStateMovesTheSwitches)
{
    StartProcessing();
    // Silence: no audio curve passes behind the heads-up display's fields that are read as text.
    RealTimeFeed feed(m_first.processor, [](long, float* left, float* right) {
        std::fill_n(left, RealTimeFeed::kFrames, 0.0f);
        std::fill_n(right, RealTimeFeed::kFrames, 0.0f);
    });
    std::uint32_t parent = 0;
    Vst3::IPlugView* view = Open(parent);
    ASSERT_NE(view, nullptr);
    const std::vector<std::uint8_t> opened = State(m_first);

    // New pictures of the editor (the window's pixels changed) until the condition holds: the
    // change shows in the next picture, or the one after when a frame was under way when it came.
    // Counted per picture rather than per turn of the host's loop, which a loaded machine also
    // wakes for other work.
    constexpr int kFrames = 2;
    const auto framesUntil = [&](const std::function<bool()>& done) {
        std::vector<std::uint32_t> shown = Pixels(parent, kWidth, kHeight);
        int pictures = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            frame->RunOnce(20);
            std::vector<std::uint32_t> now = Pixels(parent, kWidth, kHeight);
            if (now != shown) {
                ++pictures;
                shown = std::move(now);
            }
            if (done())
                return std::max(pictures, 1);
        }
        return 1000;
    };
    // The node once it has stopped moving (it glides to a new place over a few frames): the same
    // for ten turns of the loop.
    const auto settledNode = [&] {
        std::optional<std::pair<double, double>> before, now;
        int same = 0;
        RunUntil([&] {
            now = Node(Pixels(parent, kWidth, kHeight));
            same = before && now && std::abs(before->first - now->first) < 0.01 &&
                           std::abs(before->second - now->second) < 0.01
                       ? same + 1
                       : 0;
            before = now;
            return same >= 10;
        });
        return now;
    };
    const auto movedFrom = [&](const std::pair<double, double>& was) {
        return [&, was] {
            const auto now = Node(Pixels(parent, kWidth, kHeight));
            return now && (std::abs(now->first - was.first) > 0.5 || std::abs(now->second - was.second) > 0.5);
        };
    };

    // The first band, added with a click on the composite curve (which selects it, so its heads-up
    // display shows), then made a bell by the host (a shelf's node leans with its gain) and taken
    // to 100 Hz. (A band the host only switches on stays hidden: the display shows the bands a user
    // has added.)
    ASSERT_TRUE(Click(k63HzX, kZeroDbY));
    ASSERT_TRUE(RunUntil([&] { return Plain("EQ B1 Enable") == 1.0; }));
    // The pointer rests in the display's bottom-right corner, away from the node and its display.
    ASSERT_TRUE(Step(At(kDisplayRight - 20, kDisplayBottom - 10)));
    Automate(feed, "EQ B1 Shape", 0.0);
    Automate(feed, "EQ B1 Freq", 100.0);
    std::optional<std::pair<double, double>> at100;
    ASSERT_TRUE(RunUntil([&] { return CyanPatches(Pixels(parent, kWidth, kHeight)).size() >= 2; }))
        << "no heads-up display: " << Screenshot("editor-no-hud.png", kWidth, kHeight);
    at100 = settledNode();
    ASSERT_TRUE(at100);
    // The display's frequency and gain values, right of and below its enable button.
    const auto fields = [&] {
        const std::vector<std::uint32_t> pixels = Pixels(parent, kWidth, kHeight);
        const std::vector<std::pair<double, double>> patches = CyanPatches(pixels);
        if (patches.size() < 2)
            return std::make_pair(std::vector<bool>(), std::vector<bool>());
        const int x = static_cast<int>(patches[1].first), y = static_cast<int>(patches[1].second);
        return std::make_pair(TextMask(pixels, x + 24, y + 28, 48, 20), TextMask(pixels, x + 80, y + 28, 50, 20));
    };
    const auto [freq100, gain100] = fields();

    // A decade up: the node moves at the next frame and the frequency field changes, not the gain's.
    Automate(feed, "EQ B1 Freq", 1000.0);
    int pictures = framesUntil(movedFrom(*at100));
    EXPECT_LE(pictures, kFrames) << "new pictures until the node moved";
    std::printf("Frequency automation shown in new picture %d\n", pictures);
    const std::optional<std::pair<double, double>> at1000 = settledNode();
    ASSERT_TRUE(at1000);
    EXPECT_GT(at1000->first, at100->first + 300);
    EXPECT_NEAR(at1000->second, at100->second, 1.0);
    const auto [freq1000, gain1000] = fields();
    EXPECT_NE(freq1000, freq100) << "the heads-up frequency did not follow";
    EXPECT_EQ(gain1000, gain100) << "the heads-up gain changed with the frequency";
    // Between the two, between them.
    Automate(feed, "EQ B1 Freq", std::sqrt(100.0 * 1000.0));
    EXPECT_LE(framesUntil(movedFrom(*at1000)), kFrames);
    const std::optional<std::pair<double, double>> between = settledNode();
    ASSERT_TRUE(between);
    EXPECT_GT(between->first, at100->first + 100);
    EXPECT_LT(between->first, at1000->first - 100);
    Automate(feed, "EQ B1 Freq", 1000.0);
    EXPECT_LE(framesUntil(movedFrom(*between)), kFrames);
    ASSERT_TRUE(settledNode());

    // The gain up 4 dB, then down 4 dB: the scale is linear in dB about the 0 dB line, and the
    // node keeps its frequency.
    Automate(feed, "EQ B1 Gain", 4.0);
    pictures = framesUntil(movedFrom(*at1000));
    EXPECT_LE(pictures, kFrames) << "new pictures until the node moved";
    std::printf("Gain automation shown in new picture %d\n", pictures);
    const std::optional<std::pair<double, double>> up = settledNode();
    ASSERT_TRUE(up);
    EXPECT_LT(up->second, at1000->second - 40);
    EXPECT_NEAR(up->first, at1000->first, 1.0);
    const auto [freqUp, gainUp] = fields();
    EXPECT_NE(gainUp, gain1000) << "the heads-up gain did not follow";
    Automate(feed, "EQ B1 Gain", -4.0);
    EXPECT_LE(framesUntil(movedFrom(*up)), kFrames);
    const std::optional<std::pair<double, double>> down = settledNode();
    ASSERT_TRUE(down);
    EXPECT_NEAR(down->first, at1000->first, 1.0);
    EXPECT_NEAR((down->second + up->second) / 2, kZeroDbY, 1.5);
    std::printf("Automated: %s\n", Screenshot("editor-automated.png", kWidth, kHeight).c_str());

    // The equalizer's bypass: the footer's button goes grey at the next frame, and back.
    ASSERT_TRUE(Teal(parent, kBypassX));
    Automate(feed, "EQ Bypass", 1.0);
    pictures = framesUntil([&] { return !Teal(parent, kBypassX); });
    EXPECT_LE(pictures, kFrames) << "new pictures until the bypass button showed it";
    Automate(feed, "EQ Bypass", 0.0);
    EXPECT_LE(framesUntil([&] { return Teal(parent, kBypassX); }), kFrames);

    // Switches changed by the user, then the state the host kept restored: they move back, the
    // mode radios among them.
    ASSERT_TRUE(RadioLit(parent, 0));
    ASSERT_TRUE(Click(kModeX[2], kHeaderY));
    ASSERT_TRUE(RunUntil([&] { return RadioLit(parent, 2) && !RadioLit(parent, 0); }));
    ASSERT_TRUE(Click(kShowEQX, kFooterY));
    ASSERT_TRUE(RunUntil([&] { return UI("Show EQ") == "false" && !Teal(parent, kShowEQX); }));
    ASSERT_TRUE(Click(kExtraMetersX, kFooterY));
    ASSERT_TRUE(RunUntil([&] { return UI("Show Extra Meters Tray") == "false" && MeterTracks(parent).size() != 3; }));
    GiveState(m_first, opened);
    EXPECT_TRUE(RunUntil([&] {
        return Teal(parent, kShowEQX) && MeterTracks(parent).size() == 3 && RadioLit(parent, 0) && !RadioLit(parent, 2);
    })) << Screenshot("editor-restored.png", kWidth, kHeight);
    EXPECT_EQ(Plain("EQ B1 Enable"), 0.0);
    Close(view);
}

// The header's controls and the target menu, driven with the pointer: each mode radio selects its
// mode alone, a target list item becomes the current target, the capture button starts a capture
// and cancels it, and the options toggle opens and closes the options window.
TEST_F(VST3EditorEndToEnd, TheHeaderAndTheTargetMenuDriveTheInstance)
{
    StartProcessing();
    RealTimeFeed feed(m_first.processor);
    std::uint32_t parent = 0;
    Vst3::IPlugView* view = Open(parent);
    ASSERT_NE(view, nullptr);

    std::set<std::string> modes;
    for (int i : {1, 2, 0}) {
        ASSERT_TRUE(Click(kModeX[i], kHeaderY));
        EXPECT_TRUE(RunUntil([&] {
            return RadioLit(parent, i) && !RadioLit(parent, (i + 1) % 3) && !RadioLit(parent, (i + 2) % 3);
        })) << "radio " << i << ": " << Screenshot("editor-radio-" + std::to_string(i) + ".png", kWidth, kHeight);
        modes.insert(UI("Plumb Line Mode"));
    }
    EXPECT_EQ(modes, (std::set<std::string>{"0", "1", "2"}));
    EXPECT_EQ(UI("Plumb Line Mode"), "0");

    // The second row, "Alt Rock", becomes the current target and the header's button names it.
    const std::string primary = "Context State/ViewControllerState/Primary Curve Path";
    ASSERT_EQ(CoreState()[primary], "\"factory::AllPurpose\"");
    ASSERT_TRUE(Click(kRowX, kFirstRowY + kRowPitch));
    EXPECT_TRUE(RunUntil([&] { return RowSelected(parent, 1) && !RowSelected(parent, 0); }))
        << Screenshot("editor-row.png", kWidth, kHeight);
    EXPECT_TRUE(RunUntil([&] { return CoreState()[primary] == "\"factory::AltRock\""; })) << CoreState()[primary];

    // The capture button: a capture starts (the button offers to cancel it), the fed audio starts
    // the recording (the button offers to stop it) and a click stops it. The analysis leaves the
    // new target waiting in the list with the button dimmed; discarding it with the pending row's
    // cancel brings the button back as it was and the list as before.
    // The label's shape, whatever its brightness: pixels brighter than halfway between the box's
    // darkest and brightest.
    const auto captureLabel = [&] {
        const std::vector<std::uint32_t> pixels = Pixels(parent, kWidth, kHeight);
        int low = 255, high = 0;
        for (int y = kHeaderY - 8; y < kHeaderY + 8 && !pixels.empty(); ++y)
            for (int x = kCaptureX - 20; x < kCaptureX + 45; ++x) {
                low = std::min(low, Rgb(pixels[static_cast<std::size_t>(y * kWidth + x)]).r);
                high = std::max(high, Rgb(pixels[static_cast<std::size_t>(y * kWidth + x)]).r);
            }
        return TextMask(pixels, kCaptureX - 20, kHeaderY - 8, 65, 16, (low + high) / 2);
    };
    const auto differing = [](const std::vector<bool>& a, const std::vector<bool>& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            n += a[i] != b[i];
        return n;
    };
    const auto brightest = [&] {
        const std::vector<std::uint32_t> pixels = Pixels(parent, kWidth, kHeight);
        int high = 0;
        for (int y = kHeaderY - 8; y < kHeaderY + 8 && !pixels.empty(); ++y)
            for (int x = kCaptureX - 20; x < kCaptureX + 45; ++x)
                high = std::max(high, Rgb(pixels[static_cast<std::size_t>(y * kWidth + x)]).r);
        return high;
    };
    const std::vector<bool> idle = captureLabel();
    const int idleBrightest = brightest();
    ASSERT_TRUE(Click(kCaptureX, kHeaderY));
    EXPECT_TRUE(RunUntil([&] { return differing(captureLabel(), idle) > 100; })) << Screenshot("editor-capture.png", kWidth, kHeight);
    // Audio flows, so the capture leaves waiting within a few blocks (on a slow machine it may have
    // before the first look above): the label is then the stop look, steady for ten turns.
    const long clicked = feed.Blocks();
    ASSERT_TRUE(RunUntil([&] { return feed.Blocks() > clicked + 20; }));
    std::vector<bool> before;
    int steady = 0;
    ASSERT_TRUE(RunUntil([&] {
        const std::vector<bool> now = captureLabel();
        steady = differing(now, before) == 0 && differing(now, idle) > 100 ? steady + 1 : 0;
        before = now;
        return steady >= 10;
    })) << "the recording did not start: " << Screenshot("editor-waiting.png", kWidth, kHeight);
    std::printf("Capturing: %s\n", Screenshot("editor-capturing.png", kWidth, kHeight).c_str());
    ASSERT_TRUE(Click(kCaptureX, kHeaderY));
    EXPECT_TRUE(RunUntil([&] { return differing(captureLabel(), idle) < 40 && brightest() < idleBrightest - 40; }))
        << differing(captureLabel(), idle) << " " << brightest() << " " << Screenshot("editor-awaiting-save.png", kWidth, kHeight);
    EXPECT_FALSE(RowSelected(parent, 1)) << "the pending row moves the list down";
    ASSERT_TRUE(Click(kPendingCancelX, kPendingCancelY));
    EXPECT_TRUE(RunUntil([&] {
        return differing(captureLabel(), idle) < 40 && brightest() >= idleBrightest - 10 && RowSelected(parent, 1);
    })) << brightest() << " " << Screenshot("editor-discarded.png", kWidth, kHeight);

    // The options toggle: a window of its own on the screen, gone at the second click.
    const auto optionsShown = [&] {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(peer)).data;
        bool shown = false;
        for (const std::uint32_t window : Children(screen->root)) {
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(peer, xcb_get_window_attributes(peer, window), nullptr);
            xcb_get_property_reply_t* name = xcb_get_property_reply(
                peer, xcb_get_property(peer, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64), nullptr);
            const std::string title = name ? std::string(static_cast<const char*>(xcb_get_property_value(name)),
                                                         static_cast<std::size_t>(xcb_get_property_value_length(name)))
                                           : std::string();
            shown = shown || (a && a->map_state == XCB_MAP_STATE_VIEWABLE && title.find("Options") != std::string::npos);
            std::free(name);
            std::free(a);
        }
        return shown;
    };
    ASSERT_FALSE(optionsShown());
    ASSERT_TRUE(Click(kOptionsX, kHeaderY));
    EXPECT_TRUE(RunUntil([&] { return optionsShown(); }));
    std::printf("The options: %s\n", Screenshot("editor-options.png", 1400, 720).c_str());
    ASSERT_TRUE(Click(kOptionsX, kHeaderY));
    EXPECT_TRUE(RunUntil([&] { return !optionsShown(); }));
    Close(view);
}

// Five harmonics of 200 Hz in both channels, each a fixed phase later in the right one: the
// channels' correlation is the phase's cosine, and every 3-second window has the same peak and
// loudness, so the meters settle on values of their own and stay there.
RealTimeFeed::Source Harmonics(double phase)
{
    return [phase](long first, float* left, float* right) {
        for (int k = 0; k < RealTimeFeed::kFrames; ++k) {
            const double w = 2.0 * M_PI * 200.0 * double(first + k) / RealTimeFeed::kRate;
            double l = 0.0, r = 0.0;
            for (int h = 1; h <= 5; ++h) {
                l += 0.1 * std::sin(h * w);
                r += 0.1 * std::sin(h * w + phase);
            }
            left[k] = static_cast<float>(l);
            right[k] = static_cast<float>(r);
        }
    };
}

// A developer's tool on the controller's debug transport. It subscribes to meter results with lite
// requests ([0, {kvcPath, type}]) and keeps, for each path, the last result's value of every batch
// the core sends ([1, {kvcPath, eventData}], the batch an array of records as bin).
class DebugTool {
public:
    explicit DebugTool(Vst3::IEditController* controller)
    {
        void* obj = nullptr;
        if (controller->queryInterface(Hook::PluginHooks::IXqDebugTransport::iid.data(), &obj) != Vst3::kResultOk)
            return;
        m_transport = static_cast<Hook::PluginHooks::IXqDebugTransport*>(obj);
        m_transport->SetSink(&DebugTool::Receive, this);
    }
    ~DebugTool()
    {
        if (!m_transport)
            return;
        m_transport->SetSink(nullptr, nullptr);
        m_transport->release();
    }
    DebugTool(const DebugTool&) = delete;
    DebugTool& operator=(const DebugTool&) = delete;

    // True when the core answered with a subscription (its metadata present); the answer comes back
    // through the sink before Send returns.
    bool Subscribe(const std::string& path, const std::string& type)
    {
        if (!m_transport)
            return false;
        msgpack::sbuffer buffer;
        msgpack::packer<msgpack::sbuffer> out(buffer);
        out.pack_array(2);
        out.pack(0);
        out.pack_map(2);
        out.pack(std::string("kvcPath"));
        out.pack(path);
        out.pack(std::string("type"));
        out.pack(type);
        m_transport->Send(buffer.data(), static_cast<Vst3::int32>(buffer.size()));
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_subscribed.count(path) > 0;
    }
    // The last value of every batch so far.
    std::vector<float> Batches(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_batches[path];
    }
    // The latest value, when the last `count` batches all lay within `tolerance` of it.
    std::optional<float> Steady(const std::string& path, std::size_t count, float tolerance)
    {
        const std::vector<float> batches = Batches(path);
        if (batches.size() < count)
            return std::nullopt;
        for (std::size_t i = batches.size() - count; i < batches.size(); ++i)
            if (std::fabs(batches[i] - batches.back()) > tolerance)
                return std::nullopt;
        return batches.back();
    }

private:
    static void Receive(void* context, const std::uint8_t* data, std::size_t size)
    {
        auto* self = static_cast<DebugTool*>(context);
        try {
            const msgpack::object_handle handle = msgpack::unpack(reinterpret_cast<const char*>(data), size);
            const msgpack::object& message = handle.get();
            if (message.type != msgpack::type::ARRAY || message.via.array.size != 2)
                return;
            const int kind = message.via.array.ptr[0].as<int>();
            std::map<std::string, msgpack::object> record;
            message.via.array.ptr[1].convert(record);
            const std::string path = record["kvcPath"].as<std::string>();
            std::lock_guard<std::mutex> lock(self->m_mutex);
            if (kind == 0 && !record["subscriptionMetaData"].is_nil())
                self->m_subscribed.insert(path);
            if (kind != 1)
                return;
            const msgpack::object& bytes = record["eventData"];
            const msgpack::object_handle batch = msgpack::unpack(bytes.via.bin.ptr, bytes.via.bin.size);
            const msgpack::object_array& results = batch.get().via.array;
            if (results.size == 0)
                return;
            const msgpack::object& last = results.ptr[results.size - 1];
            const msgpack::object_handle result = msgpack::unpack(last.via.bin.ptr, last.via.bin.size);
            std::map<std::string, msgpack::object> fields;
            result.get().convert(fields);
            self->m_batches[path].push_back(fields["fValue"].as<float>());
        } catch (const std::exception& e) {
            ADD_FAILURE() << "a message the tool cannot read: " << e.what();
        }
    }

    Hook::PluginHooks::IXqDebugTransport* m_transport = nullptr;
    std::mutex m_mutex;
    std::set<std::string> m_subscribed;
    std::map<std::string, std::vector<float>> m_batches;
};

// The whole editor of an instance with the developer setting on, for a tool on the debug transport.
class VST3EditorEndToEndDeveloper : public VST3EditorEndToEnd {
protected:
    void WriteSettings() override
    {
        XqCore::Private::ConfigFileImpl("SOFTWARE/Korvane/VLT3").SetBool("EnableDebugTransport", true);
    }
};

// The dynamics and width dots, and the spectrum's crest-factor dot, sit where the values their
// meters publish put them, read over the debug transport as a developer's tool reads them. The
// audio's values settle and the smoothing dots follow, then the audio pauses: at the frame drawn
// after that, each dot lies within a pixel of the position that the meter's range and width give
// the last published value.
TEST_F(VST3EditorEndToEndDeveloper, TheMeterDotsSitAtTheValuesTheCorePublishes)
{
    StartProcessing();
    // cos(phase) = 0.6, inside the width meter's range.
    RealTimeFeed feed(m_first.processor, Harmonics(std::acos(0.6)));
    std::uint32_t parent = 0;
    Vst3::IPlugView* view = Open(parent);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Step(At(kWidth + 10, kHeight + 10)));
    DebugTool tool(m_first.controller);
    struct Meter {
        const char* name;
        std::string path;
        double from, to;
        bool perceptual;
        int width;
        // Steady: within a fifth of a pixel's worth (the correlation ripples a little from block
        // to block).
        float steady;
    };
    // The loudness meter's peak-to-loudness ratio, 18 dB at the left; the correlation, 1 at the
    // left and through the perceptual curve; the crest factor, 14 at the left.
    const Meter meters[3] = {{"dynamics", "meter.Loudness Meter.Loudness", 18.0, 0.0, false, 150, 0.02f},
                             {"width", "meter.Phase Meter.Correlation", 1.0, 0.3, true, 150, 0.001f},
                             {"crest factor", "meter.Crest Factor Meter.Crest Factor Stream", 14.0, -1.0, false, 138, 0.02f}};
    for (const Meter& m : meters)
        ASSERT_TRUE(tool.Subscribe(m.path, "SingleValueResult")) << m.path;

    // The row through the dots' middles and the meter's left edge, or nothing. The extra meters
    // are the second and third tracks of the tray's row; the crest-factor read-out is the run of
    // its track's colour on its row in the spectrum display's top left (its end pixels blend
    // with the display).
    constexpr int kCrestY = 82;
    const auto locate = [&](int i, const std::vector<std::uint32_t>& pixels) -> std::optional<std::pair<int, int>> {
        if (i < 2) {
            const std::vector<std::pair<int, int>> tracks = MeterTracks(parent);
            if (tracks.size() != 3)
                return std::nullopt;
            return std::pair{kMetersY, tracks[static_cast<std::size_t>(i) + 1].first};
        }
        int first = -1, last = -1;
        for (int x = kDisplayLeft; x < kDisplayLeft + 300; ++x)
            if (pixels[static_cast<std::size_t>(kCrestY * kWidth + x)] == 0x27333B) {
                first = first < 0 ? x : first;
                last = x;
            }
        if (first < 0 || last - first != meters[i].width - 3)
            return std::nullopt;
        return std::pair{kCrestY, first - 1};
    };
    // Where the dot's pixels centre for the value: the dot spans 6 pixels left of its rounded
    // position and 6 from it.
    const auto expected = [&](int i, int left, float value) {
        const Meter& m = meters[i];
        return left + std::floor(MeterDot(value, m.from, m.to, m.perceptual, m.width) + 0.5) - 0.5;
    };
    // The dot's centre and where the published value puts it, or nothing.
    const auto compare = [&](int i, const std::vector<std::uint32_t>& pixels,
                             float value) -> std::optional<std::pair<double, double>> {
        const std::optional<std::pair<int, int>> at = locate(i, pixels);
        if (!at)
            return std::nullopt;
        const auto [row, left] = *at;
        return std::pair{DotCentre(pixels, left, left + meters[i].width - 1, 0xEBEBEB, 8, row), expected(i, left, value)};
    };
    // The values settle once the short-term window holds only the steady audio; the dots follow
    // within their smoothing.
    const bool settled = RunUntil(
        [&] {
            std::optional<float> values[3];
            for (int i = 0; i < 3; ++i)
                if (!(values[i] = tool.Steady(meters[i].path, 30, meters[i].steady)))
                    return false;
            const std::vector<std::uint32_t> pixels = Pixels(parent, kWidth, kHeight);
            if (pixels.empty())
                return false;
            for (int i = 0; i < 3; ++i) {
                const auto dot = compare(i, pixels, *values[i]);
                if (!dot || std::fabs(dot->first - dot->second) > 1.0)
                    return false;
            }
            return true;
        },
        40);
    EXPECT_TRUE(settled) << "the dots did not settle at the published values";

    feed.Pause(true);
    // Results posted before the pause are delivered and drawn; then the published values stay.
    std::size_t batches[3] = {};
    ASSERT_TRUE(RunUntil([&] {
        bool same = true;
        for (int i = 0; i < 3; ++i) {
            const std::size_t n = tool.Batches(meters[i].path).size();
            same = same && n == batches[i];
            batches[i] = n;
        }
        for (int turn = 0; turn < 4; ++turn)
            frame->RunOnce(20);
        return same;
    }));
    const std::vector<std::uint32_t> pixels = Pixels(parent, kWidth, kHeight);
    ASSERT_FALSE(pixels.empty());
    std::printf("The meters with the audio paused: %s\n", Screenshot("editor-meters-paused.png", kWidth, kHeight).c_str());
    for (int i = 0; i < 3; ++i) {
        const Meter& m = meters[i];
        const std::vector<float> published = tool.Batches(m.path);
        ASSERT_GE(published.size(), 2u) << m.name;
        const float value = published.back();
        EXPECT_NEAR(value, published[published.size() - 2], m.steady) << m.name << ": the published value still moves";
        const auto dot = compare(i, pixels, value);
        ASSERT_TRUE(dot) << m.name << ": no meter found";
        std::printf("%s: published %.4f, dot at %.1f, expected %.1f (%zu batches)\n", m.name, value, dot->first,
                    dot->second, published.size());
        EXPECT_NEAR(dot->first, dot->second, 1.0) << m.name << " at " << value;
    }
    // The width meter reads the channels' correlation.
    EXPECT_NEAR(tool.Batches(meters[1].path).back(), 0.6, 0.01);
    feed.Pause(false);
    Close(view);
}

} // namespace

// The band meter's header while music plays and after it stops: the solo button that the pointer
// over a band shows stands beside that band's name, as far from it as every other band's (the
// last band's 3 pixels nearer), the lowest band's too; and once the music has stopped and its
// curve is gone, no name is lit, since the meter shows no level any more.
TEST_F(VST3EditorEndToEnd, TheBandHeaderShowsEachSoloButtonBesideItsNameAndNoLitNameWithoutMusic)
{
    StartProcessing();
    std::atomic<bool> quiet{false};
    RealTimeFeed feed(m_first.processor, [&, music = RealTimeFeed::PinkNoiseAndTone()](long first, float* left,
                                                                                      float* right) mutable {
        music(first, left, right);
        if (quiet)
            std::fill(left, left + RealTimeFeed::kFrames, 0.0f), std::fill(right, right + RealTimeFeed::kFrames, 0.0f);
    });
    std::uint32_t parent = 0;
    Vst3::IPlugView* view = Open(parent);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(RunUntil([&] { return feed.Blocks() > 200; }));
    // The header's rows, and the bands between the display's edges and the dividers, which run
    // through it in the dividers' colour.
    constexpr int kTop = kDisplayTop + 5, kBottom = kDisplayTop + 21;
    std::vector<int> edges;
    // The columns of a band's light pixels in the header, left to right.
    const auto ink = [&](const std::vector<std::uint32_t>& pixels, int band, int threshold) {
        std::vector<int> columns;
        for (int x = edges[static_cast<std::size_t>(band)] + 3; x < edges[static_cast<std::size_t>(band) + 1] - 1; ++x)
            for (int y = kTop; y <= kBottom; ++y)
                if (Rgb(pixels[static_cast<std::size_t>(y * kWidth + x)]).r > threshold) {
                    columns.push_back(x);
                    break;
                }
        return columns;
    };
    // The dividers, found in one frame.
    EXPECT_TRUE(RunUntil([&] {
        const std::vector<std::uint32_t> pixels = Pixels(parent, kWidth, kHeight);
        edges = {kDisplayLeft};
        for (int x = kDisplayLeft + 2; x < kDisplayRight - 2 && !pixels.empty(); ++x)
            if (Rgb(pixels[static_cast<std::size_t>((kBottom + 2) * kWidth + x)]).Distance(0x20272E) <= 6 &&
                x > edges.back() + 2)
                edges.push_back(x);
        edges.push_back(kDisplayRight);
        return edges.size() == 5;
    }));
    ASSERT_EQ(edges.size(), 5u) << Screenshot("editor-band-header.png", kWidth, kHeight);
    // A band's ink split at gaps wider than a name's letters leave: the button's first and last
    // columns and where the name starts, all from one frame, so a frame drawn while the header was
    // half painted cannot pair one frame's name with another's button.
    struct Header {
        int left = -1, right = -1, name = -1;
        bool operator==(const Header&) const = default;
    };
    const auto header = [&](const std::vector<std::uint32_t>& pixels, int band) {
        Header h;
        const std::vector<int> columns = pixels.empty() ? std::vector<int>{} : ink(pixels, band, 0x40);
        for (std::size_t i = 1; i < columns.size() && h.name < 0; ++i)
            if (columns[i] - columns[i - 1] > 4)
                h = {columns.front(), columns[i - 1], columns[i]};
        return h;
    };
    // With the pointer over band b's name its button shows left of the name; two frames in a row
    // agree on where.
    std::vector<Header> headers;
    std::string shot;
    for (int b = 0; b < 4; ++b) {
        const int x = (edges[static_cast<std::size_t>(b)] + edges[static_cast<std::size_t>(b) + 1]) / 2;
        ASSERT_TRUE(Step(At(x, kTop + 8)));
        Header last, seen;
        EXPECT_TRUE(RunUntil(
            [&] {
                const Header h = header(Pixels(parent, kWidth, kHeight), b);
                const bool agreed = h.name >= 0 && h == last;
                last = h;
                if (agreed)
                    seen = h;
                return agreed;
            },
            60))
            << "no solo button left of band " << b << "'s name: " << Screenshot("editor-band-header.png", kWidth, kHeight);
        headers.push_back(seen);
        if (b == 3)
            shot = Screenshot("editor-band-header-high.png", kWidth, kHeight);
    }
    std::printf("The band header, the pointer over the highest band: %s\n", shot.c_str());
    std::vector<int> gaps;
    for (int b = 0; b < 4; ++b) {
        const Header& h = headers[static_cast<std::size_t>(b)];
        ASSERT_GE(h.name, 0) << "no solo button left of band " << b << "'s name: " << shot;
        // The headphones' ink, within their 13 pixels.
        EXPECT_TRUE(h.right - h.left + 1 >= 6 && h.right - h.left + 1 <= 13) << b << ": " << h.right - h.left + 1;
        gaps.push_back(h.name - h.right - 1);
    }
    for (int b = 1; b < 3; ++b)
        EXPECT_NEAR(gaps[static_cast<std::size_t>(b)], gaps[0], 1) << "band " << b << " against the lowest: " << shot;
    EXPECT_NEAR(gaps[3], gaps[0] - 3, 1) << shot;
    EXPECT_LT(gaps[0], 12) << shot;

    // Lit names are white; unlit ones the labels' grey, 0x566068.
    const auto litNames = [&](const std::vector<std::uint32_t>& pixels) {
        int lit = 0;
        for (int b = 0; b < 4; ++b)
            lit += !ink(pixels, b, 0xB0).empty();
        return lit;
    };
    ASSERT_TRUE(Step(At(kDisplayLeft + 5, kDisplayBottom - 5)));
    EXPECT_TRUE(RunUntil([&] { return litNames(Pixels(parent, kWidth, kHeight)) > 0; }))
        << "no name lit while music plays: " << Screenshot("editor-band-names-music.png", kWidth, kHeight);
    quiet = true;
    // The meter's average reaches silence within its window of 10 s; then its curve goes.
    EXPECT_TRUE(RunUntil([&] {
        const auto [above, below] = AudioCurveAboveAndBelowZero(Pixels(parent, kWidth, kHeight));
        return above + below == 0;
    }, 60)) << "the curve stays after the music: " << Screenshot("editor-band-names-quiet.png", kWidth, kHeight);
    // Every later frame has the same: two more seconds of silence.
    const long blocks = feed.Blocks();
    ASSERT_TRUE(RunUntil([&] { return feed.Blocks() > blocks + 190; }));
    const std::vector<std::uint32_t> quietPixels = Pixels(parent, kWidth, kHeight);
    EXPECT_EQ(litNames(quietPixels), 0) << Screenshot("editor-band-names-quiet.png", kWidth, kHeight);
    std::printf("The band header without music: %s\n", Screenshot("editor-band-names-quiet.png", kWidth, kHeight).c_str());
    Close(view);
}

// "?" on a desktop where no browser opens: the desktop's opener (first on the PATH) ends with a
// failure, and the editor says so over the spectrum, where it says why a capture failed.
TEST_F(VST3EditorEndToEnd, HelpThatNoBrowserOpensIsSaidInTheEditor)
{
    const std::string bin = m_folder.Join("bin");
    std::filesystem::create_directories(bin);
    const std::string opener = bin + "/xdg-open";
    std::FILE* script = std::fopen(opener.c_str(), "w");
    ASSERT_NE(script, nullptr);
    // As the desktop's opener without a browser: "no method available", exit status 3.
    std::fputs("#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n", script);
    std::fclose(script);
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    const XqTest::EnvScope searched("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));
    StartProcessing();
    RealTimeFeed feed(m_first.processor);
    std::uint32_t parent = 0;
    Vst3::IPlugView* view = Open(parent);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Step(At(kWidth + 10, kHeight + 10)));
    // The error view's box in the middle of the spectrum: 500 x 300, its text light on dark.
    const int left = (kDisplayLeft + kDisplayRight) / 2 - 250, top = (kDisplayTop + kDisplayBottom) / 2 - 150;
    const auto lightText = [&] {
        const std::vector<bool> mask = TextMask(Pixels(parent, kWidth, kHeight), left + 20, top + 20, 460, 260, 0xC0);
        return std::count(mask.begin(), mask.end(), true);
    };
    const auto before = lightText();
    EXPECT_TRUE(Click(kOptionsX + 30, kHeaderY));
    EXPECT_TRUE(RunUntil([&] { return lightText() > before + 200; }))
        << "nothing said: " << Screenshot("editor-help-failed.png", kWidth, kHeight);
    std::printf("Help without a browser: %s\n", Screenshot("editor-help-failed.png", kWidth, kHeight).c_str());
    Close(view);
}
