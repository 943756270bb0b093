#include "VST3RealCoreFixtures.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/TempFolder.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"
#include "platform/portal/tests/FakePortal.h"
#include "tools/testsupport/XvfbServer.h"

#include <fftw3.h>
#include <xcb/xcb.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace {

using HookTest::Ascii;
using HookTest::Vst3TestHost;
using HookTest::VST3RealCore;
using HookTest::VST3RealCoreEditor;
using HookTest::VST3RealCoreEditorGrip;
using HookTest::VST3RealCoreMainWindow;

// A core state chunk of the text: its length, then one zlib stream of stored blocks.
std::vector<std::uint8_t> StoredChunk(const std::string& text)
{
    std::vector<std::uint8_t> out;
    const auto put32 = [&out](std::uint32_t v, bool bigEndian) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * (bigEndian ? 3 - i : i))));
    };
    put32(static_cast<std::uint32_t>(text.size()), false);
    out.push_back(0x78);
    out.push_back(0x01);
    std::size_t done = 0;
    do {
        const std::size_t n = std::min<std::size_t>(text.size() - done, 65535);
        const bool last = done + n == text.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(n));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        out.push_back(static_cast<std::uint8_t>(~n));
        out.push_back(static_cast<std::uint8_t>(~n >> 8));
        out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(done),
                   text.begin() + static_cast<std::ptrdiff_t>(done + n));
        done += n;
    } while (done < text.size());
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : text) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put32(b << 16 | a, true);
    return out;
}



// What a fresh instance of the product holds: eight disabled static bell bands at these
// frequencies, 0 dB, Q 0.707, threshold -50 dB, compression, and the equalizer not bypassed.
std::optional<double> ProductDefault(const std::string& title)
{
    static const double frequencies[8] = {100, 240, 540, 1200, 2700, 5500, 10000, 16000};
    if (title == "EQ Bypass")
        return 0.0;
    int band = 0;
    char row[32] = {};
    if (std::sscanf(title.c_str(), "EQ B%d %31[^\n]", &band, row) != 2 || band < 1 || band > 8)
        return std::nullopt;
    const std::string name(row);
    if (name == "Freq")
        return frequencies[band - 1];
    if (name == "Q")
        return static_cast<double>(0.707f);
    if (name == "Threshold")
        return -50.0;
    if (name == "is Static")
        return 1.0;
    if (name == "Enable" || name == "Gain" || name == "Shape" || name == "Dyn Mode")
        return 0.0;
    return std::nullopt;
}

class VST3RealCoreThreaded : public VST3RealCore {};
class VST3RealCoreEditorThreaded : public VST3RealCoreEditor {};
class VST3RealCoreEditorGripThreaded : public VST3RealCoreEditorGrip {};
class VST3RealCoreMainWindowThreaded : public VST3RealCoreMainWindow {};

TEST_F(VST3RealCoreThreaded, EveryParameterReadsItsDefaultBackExactly)
{
    Vst3TestHost::Instance& a = m_first;
    const Vst3::int32 count = a.controller->getParameterCount();
    ASSERT_EQ(count, 65);
    for (Vst3::int32 i = 0; i < count; ++i) {
        Vst3::ParameterInfo info{};
        ASSERT_EQ(a.controller->getParameterInfo(i, info), Vst3::kResultOk);
        const std::string title = Ascii(info.title);
        const std::optional<double> expected = ProductDefault(title);
        ASSERT_TRUE(expected) << "unexpected parameter " << title;
        // Hosts read the default through the mapping, from the double they were given and from
        // the float they keep; the fresh instance's current value reads the same.
        const double normal = info.defaultNormalizedValue;
        EXPECT_EQ(a.controller->normalizedParamToPlain(info.id, normal), *expected) << title;
        EXPECT_EQ(a.controller->normalizedParamToPlain(info.id, static_cast<float>(normal)), *expected) << title;
        EXPECT_EQ(a.controller->normalizedParamToPlain(info.id, a.controller->getParamNormalized(info.id)), *expected)
            << title;
        EXPECT_EQ(a.controller->plainParamToNormalized(info.id, *expected), normal) << title;
    }
}

TEST_F(VST3RealCoreThreaded, SineThroughTheProductAndItsStateIntoAFreshInstance)
{
    Vst3TestHost::Instance& a = m_first;
    const Vst3::int32 count = a.controller->getParameterCount();
    ASSERT_GT(count, 0);

    Vst3::SpeakerArrangement stereo[1] = {Vst3::SpeakerArr::kStereo};
    EXPECT_EQ(a.processor->setBusArrangements(stereo, 1, stereo, 1), Vst3::kResultTrue);
    Vst3::ProcessSetup setup{Vst3::kRealtime, Vst3::kSample32, 512, 48000.0};
    ASSERT_EQ(a.processor->setupProcessing(setup), Vst3::kResultOk);
    ASSERT_EQ(a.component->setActive(1), Vst3::kResultOk);

    // A continuous automatable parameter, moved to a quarter of its range.
    Vst3::ParamID moved = 0;
    bool found = false;
    for (Vst3::int32 i = 0; i < count && !found; ++i) {
        Vst3::ParameterInfo info{};
        if (a.controller->getParameterInfo(i, info) == Vst3::kResultOk && info.stepCount == 0 &&
            (info.flags & Vst3::ParameterInfo::kCanAutomate)) {
            moved = info.id;
            found = true;
        }
    }
    ASSERT_TRUE(found);
    auto* changes = new HookTest::ParameterChanges;
    changes->Add(moved, 0, 0.25);

    const std::size_t frames = 512;
    double energy = 0.0;
    for (int block = 0; block < 20; ++block) {
        std::vector<float> sine(frames);
        for (std::size_t k = 0; k < frames; ++k)
            sine[k] = static_cast<float>(0.25 * std::sin(2.0 * M_PI * 440.0 * double(block * frames + k) / 48000.0));
        std::vector<Vst3TestHost::Bus> in = {{sine, sine}}, out = {{std::vector<float>(frames), std::vector<float>(frames)}};
        ASSERT_EQ(Vst3TestHost::Process(a.processor, in, out, static_cast<Vst3::int32>(frames), block == 0 ? changes : nullptr),
                  Vst3::kResultOk);
        for (const auto& channel : out[0])
            for (float v : channel) {
                ASSERT_TRUE(std::isfinite(v));
                energy += double(v) * v;
            }
    }
    changes->release();
    EXPECT_GT(energy, 0.0);

    // Hosts may give no buffer for an output channel they do not want (an empty channel here is
    // a null pointer); the other channel still comes out whole.
    for (int missing = 0; missing < 3; ++missing) {
        std::vector<float> sine(frames, 0.125f);
        std::vector<Vst3TestHost::Bus> in = {{sine, sine}}, out(1);
        for (int c = 0; c < 2; ++c)
            out[0].push_back(missing == c || missing == 2 ? std::vector<float>() : std::vector<float>(frames));
        for (int block = 0; block < 4; ++block)
            ASSERT_EQ(Vst3TestHost::Process(a.processor, in, out, static_cast<Vst3::int32>(frames)), Vst3::kResultOk)
                << missing;
        for (const auto& channel : out[0])
            for (float v : channel)
                ASSERT_TRUE(std::isfinite(v)) << missing;
    }
    EXPECT_NEAR(a.controller->getParamNormalized(moved), 0.25, 0.01);

    auto* saved = new HookTest::MemoryStream;
    ASSERT_EQ(a.component->getState(saved), Vst3::kResultOk);
    ASSERT_GE(saved->bytes.size(), 12u);
    Vst3TestHost::Instance b;
    ASSERT_TRUE(m_host->Create(b));
    saved->position = 0;
    ASSERT_EQ(b.component->setState(saved), Vst3::kResultOk);
    for (Vst3::int32 i = 0; i < count; ++i)
        EXPECT_NEAR(b.controller->getParamNormalized(static_cast<Vst3::ParamID>(i)),
                    a.controller->getParamNormalized(static_cast<Vst3::ParamID>(i)), 1e-6)
            << i;

    // A blob of the right header whose text is no typed dictionary is refused: the host keeps its
    // copy, and nothing of the forged state is applied.
    const std::vector<std::uint8_t> forged =
        StoredChunk("{ \"Major Version\" : { \"Type\" : \"UInt\", \"Value\" : \"one\" } }");
    auto* bad = new HookTest::MemoryStream;
    bad->bytes.assign(saved->bytes.begin(), saved->bytes.begin() + 8);
    for (int i = 0; i < 4; ++i)
        bad->bytes.push_back(static_cast<std::uint8_t>(forged.size() >> (8 * i)));
    bad->bytes.insert(bad->bytes.end(), forged.begin(), forged.end());
    EXPECT_EQ(b.component->setState(bad), Vst3::kResultFalse);
    EXPECT_NEAR(b.controller->getParamNormalized(moved), 0.25, 0.01);
    bad->release();
    saved->release();

    a.component->setActive(0);
    Vst3TestHost::Destroy(b);
}

// Two instances driven the way a host drives them: each processes on its own audio thread with
// automation, a third thread reads and writes parameters and saves and restores state, a fourth
// makes and drops a third instance (so the process-wide objects of the module and the core, the
// data multiplexer in the bundle among them, are used while the others run), and a fifth makes and
// destroys FFTW plans without any lock of ours, as a host's own analysis does. Run under
// ThreadSanitizer, it shows races; in any build, it must neither crash nor let a non-finite sample
// out.
TEST_F(VST3RealCoreThreaded, TwoInstancesDrivenFromSeveralThreadsAsAHostDoes)
{
    Vst3TestHost& host = *m_host;

    constexpr Vst3::int32 kFrames = 256;
    constexpr double kRate = 48000.0;
    const auto prepare = [&](Vst3TestHost::Instance& instance, bool created) {
        if (!created && !host.Create(instance))
            return false;
        Vst3::SpeakerArrangement stereo[1] = {Vst3::SpeakerArr::kStereo};
        instance.processor->setBusArrangements(stereo, 1, stereo, 1);
        Vst3::ProcessSetup setup{Vst3::kRealtime, Vst3::kSample32, kFrames, kRate};
        return instance.processor->setupProcessing(setup) == Vst3::kResultOk &&
               instance.component->setActive(1) == Vst3::kResultOk;
    };
    const auto finish = [](Vst3TestHost::Instance& instance) {
        instance.processor->setProcessing(0);
        instance.component->setActive(0);
        Vst3TestHost::Destroy(instance);
    };
    // The fixture's instance is the first; it is prepared like the second.
    Vst3TestHost::Instance instances[2] = {std::exchange(m_first, {}), {}};
    ASSERT_TRUE(prepare(instances[1], false));
    ASSERT_TRUE(prepare(instances[0], true));
    std::vector<Vst3::ParamID> automatable;
    for (Vst3::int32 i = 0; i < instances[0].controller->getParameterCount(); ++i) {
        Vst3::ParameterInfo info{};
        if (instances[0].controller->getParameterInfo(i, info) == Vst3::kResultOk &&
            (info.flags & Vst3::ParameterInfo::kCanAutomate) && !(info.flags & Vst3::ParameterInfo::kIsBypass))
            automatable.push_back(info.id);
    }
    ASSERT_FALSE(automatable.empty());

    std::atomic<bool> stop{false};
    std::atomic<int> nonFinite{0};
    const auto audio = [&](int which) {
        Vst3::IAudioProcessor* processor = instances[which].processor;
        processor->setProcessing(1);
        Vst3::ProcessContext context{};
        context.state = Vst3::ProcessContext::kPlaying | Vst3::ProcessContext::kTempoValid;
        context.sampleRate = kRate;
        context.tempo = 120.0;
        std::vector<Vst3TestHost::Bus> in = {{std::vector<float>(kFrames), std::vector<float>(kFrames)}};
        std::vector<Vst3TestHost::Bus> out = in;
        for (int block = 0; block < 400 || !stop.load(); ++block) {
            for (Vst3::int32 k = 0; k < kFrames; ++k) {
                const double t = double(context.projectTimeSamples + k) / kRate;
                in[0][0][k] = in[0][1][k] = static_cast<float>(0.25 * std::sin(2.0 * M_PI * (220.0 + 110 * which) * t));
            }
            HookTest::ParameterChanges* changes = nullptr;
            if (block % 8 == 0) {
                changes = new HookTest::ParameterChanges;
                changes->Add(automatable[std::size_t(block / 8) % automatable.size()], 0, (block % 24) / 24.0);
            }
            Vst3TestHost::Process(processor, in, out, kFrames, changes, nullptr, &context);
            if (changes)
                changes->release();
            for (const auto& channel : out[0])
                for (float v : channel)
                    if (!std::isfinite(v))
                        nonFinite.fetch_add(1, std::memory_order_relaxed);
            context.projectTimeSamples += kFrames;
        }
    };
    const auto controls = [&] {
        for (int round = 0; round < 40; ++round) {
            for (auto& instance : instances) {
                const Vst3::ParamID id = automatable[std::size_t(round) % automatable.size()];
                instance.controller->setParamNormalized(id, (round % 10) / 10.0);
                Vst3::String128 text{};
                instance.controller->getParamStringByValue(id, instance.controller->getParamNormalized(id), text);
                auto* state = new HookTest::MemoryStream;
                if (instance.component->getState(state) == Vst3::kResultOk && round % 4 == 0) {
                    state->position = 0;
                    instance.component->setState(state);
                    state->position = 0;
                    instance.controller->setComponentState(state);
                }
                state->release();
                auto* controllerState = new HookTest::MemoryStream;
                instance.controller->getState(controllerState);
                controllerState->release();
            }
        }
    };
    std::atomic<int> made{0};
    const auto lifecycle = [&] {
        for (int round = 0; round < 6; ++round) {
            Vst3TestHost::Instance third;
            if (prepare(third, false)) {
                made.fetch_add(1, std::memory_order_relaxed);
                finish(third);
            } else {
                Vst3TestHost::Destroy(third);
            }
        }
    };
    const auto hostAnalysis = [&] {
        float* data = fftwf_alloc_real(8192);
        fftwf_complex* spectrum = fftwf_alloc_complex(4097);
        double* data64 = fftw_alloc_real(8192);
        fftw_complex* spectrum64 = fftw_alloc_complex(4097);
        for (int i = 0; !stop.load(); ++i) {
            const int n = 64 << (i % 8);
            fftwf_destroy_plan(fftwf_plan_dft_r2c_1d(n, data, spectrum, FFTW_ESTIMATE));
            fftw_destroy_plan(fftw_plan_dft_r2c_1d(n, data64, spectrum64, FFTW_ESTIMATE));
        }
        fftwf_free(data);
        fftwf_free(spectrum);
        fftw_free(data64);
        fftw_free(spectrum64);
    };

    {
        std::thread analysis(hostAnalysis), first(audio, 0), second(audio, 1);
        std::thread ui(controls), maker(lifecycle);
        maker.join();
        ui.join();
        stop.store(true);
        first.join();
        second.join();
        analysis.join();
    }
    EXPECT_EQ(nonFinite.load(), 0);
    EXPECT_EQ(made.load(), 6);
    std::ifstream maps("/proc/self/maps");
    const std::string mapped{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
    EXPECT_NE(mapped.find("libXqDataMux.so"), std::string::npos)
        << "the instances did not load the data multiplexer";

    // Both instances still answer: a state saved by one loads into the other.
    auto* saved = new HookTest::MemoryStream;
    ASSERT_EQ(instances[0].component->getState(saved), Vst3::kResultOk);
    saved->position = 0;
    EXPECT_EQ(instances[1].component->setState(saved), Vst3::kResultOk);
    saved->release();
    for (auto& instance : instances)
        finish(instance);
}



class VST3RealCoreEditorAtScale125Threaded : public VST3RealCoreEditor {
protected:
    static void SetUpTestSuite()
    {
        server = new X11Test::XvfbServer();
        EXPECT_TRUE(server->SetDesktopDpi("120")) << "xprop could not set the desktop's scale";
    }
};

TEST_F(VST3RealCoreEditorThreaded, PartsOffTheScreenAtAResizeArePaintedOnceMovedOn)
{
    ExpectPartsOffTheScreenAtAResizePaintedOnceMovedOn();
}

// Between scale 1 and 2 the window's scale and the back buffer's differ.
TEST_F(VST3RealCoreEditorAtScale125Threaded, PartsOffTheScreenAtAResizeArePaintedOnceMovedOn)
{
    ExpectPartsOffTheScreenAtAResizePaintedOnceMovedOn();
}

TEST_F(VST3RealCoreEditorThreaded, TwoInstancesShowTwoEditorsAtOnce)
{
    Vst3TestHost::Instance second;
    ASSERT_TRUE(m_host->Create(second));
    const std::uint32_t left = MakeParent(0, 0, 320, 240);
    const std::uint32_t right = MakeParent(400, 0, 320, 240);
    Vst3::IPlugView* a = Attach(m_first, left, 320, 240);
    Vst3::IPlugView* b = Attach(second, right, 320, 240);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(RunUntil([&] {
        return Count(left, 320, 240).first == 320 * 240 && Count(right, 320, 240).first == 320 * 240;
    }));
    // One goes; the other still answers its loop.
    ASSERT_EQ(a->removed(), Vst3::kResultOk);
    EXPECT_EQ(frame->Registrations(), 3u);
    xcb_clear_area(peer, 1, right, 0, 0, 320, 240);
    xcb_flush(peer);
    EXPECT_TRUE(RunUntil([&] { return Count(right, 320, 240).first == 320 * 240; }));
    ASSERT_EQ(b->removed(), Vst3::kResultOk);
    EXPECT_EQ(frame->Registrations(), 0u);
    a->release();
    b->release();
    Vst3TestHost::Destroy(second);
}

TEST_F(VST3RealCoreEditorThreaded, EachInstanceHasOneHostWindowHoweverOftenItsEditorOpens)
{
    Vst3TestHost::Instance second;
    ASSERT_TRUE(m_host->Create(second));
    const std::uint32_t left = MakeParent(0, 0, 320, 240);
    const std::uint32_t right = MakeParent(400, 0, 320, 240);
    Vst3::IPlugView* a = Attach(m_first, left, 320, 240);
    ASSERT_NE(a, nullptr);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(a->removed(), Vst3::kResultOk);
        ASSERT_EQ(a->attached(AsParent(left), "X11EmbedWindowID"), Vst3::kResultOk);
        ASSERT_TRUE(RunUntil([&] { return Count(left, 320, 240).first == 320 * 240; }));
    }
    std::free(xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr));
    EXPECT_EQ(HostWindowsBelow(left).size(), 1u);
    EXPECT_EQ(Children(left).size(), 1u);

    Vst3::IPlugView* b = Attach(second, right, 320, 240);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Count(right, 320, 240).first == 320 * 240; }));
    const std::vector<std::uint32_t> mine = HostWindowsBelow(left);
    const std::vector<std::uint32_t> theirs = HostWindowsBelow(right);
    ASSERT_EQ(mine.size(), 1u);
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_NE(mine[0], theirs[0]);
    ASSERT_EQ(a->removed(), Vst3::kResultOk);
    ASSERT_EQ(b->removed(), Vst3::kResultOk);
    a->release();
    b->release();
    Vst3TestHost::Destroy(second);
}


// The editor follows the sizes the host sets within the plug-in's limits; below its smallest
// size it asks the host for that size instead.
TEST_F(VST3RealCoreEditorGripThreaded, TheEditorDrawsInsideTheHostsWindowAndFollowsItsSize)
{
    const std::uint32_t parent = MakeParent(0, 0, 1000, 700);
    Vst3::IPlugView* view = Attach(m_first, parent, 800, 600);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(frame->Registrations(), 3u);
    ASSERT_EQ(Children(parent).size(), 1u);
    const std::uint32_t editor = Children(parent)[0];
    ASSERT_TRUE(RunUntil([&] { return ShowsAt(parent, editor, 800, 600); }));

    Vst3::ViewRect larger{0, 0, 900, 650};
    ASSERT_EQ(view->onSize(&larger), Vst3::kResultOk);
    EXPECT_TRUE(RunUntil([&] {
        return ShowsAt(parent, editor, 900, 650) && Count(parent, 1000, 700).second == 1000 * 700 - 900 * 650;
    }));

    frame->resizeRequests.clear();
    Vst3::ViewRect smaller{0, 0, 300, 200};
    ASSERT_EQ(view->onSize(&smaller), Vst3::kResultOk);
    EXPECT_TRUE(RunUntil([&] { return ShowsAt(parent, editor, 800, 600); }));
    ASSERT_FALSE(frame->resizeRequests.empty());
    EXPECT_EQ(frame->resizeRequests.back().getWidth(), 800);
    EXPECT_EQ(frame->resizeRequests.back().getHeight(), 600);

    // Removed: the window goes and the run loop holds nothing of the editor.
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    EXPECT_EQ(frame->Registrations(), 0u);
    std::free(xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr));
    EXPECT_TRUE(Children(parent).empty());

    // Attached again: a new window, drawn again.
    ASSERT_EQ(view->attached(AsParent(parent), "X11EmbedWindowID"), Vst3::kResultOk);
    EXPECT_EQ(frame->Registrations(), 3u);
    ASSERT_EQ(Children(parent).size(), 1u);
    EXPECT_TRUE(RunUntil([&] { return ShowsAt(parent, Children(parent)[0], 800, 600); }));
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    view->release();
}

// The grip in the corner asks the host for each size the drag reaches, through the plug frame;
// the editor follows step by step, painted at every step, and the size it reached is the one the
// editor opens at again and the one the instance's state keeps.
TEST_F(VST3RealCoreEditorGripThreaded, DraggingTheGripResizesThroughTheHostAndTheSizeIsKept)
{
    if (Xdotool("version") != 0)
        GTEST_SKIP() << "xdotool is not available; the grip is not dragged";
    const std::uint32_t parent = MakeParent(0, 0, 1200, 900);
    Vst3::IPlugView* view = Attach(m_first, parent, 800, 600);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Children(parent).size(), 1u);
    const std::uint32_t editor = Children(parent)[0];
    ASSERT_TRUE(RunUntil([&] { return ShowsAt(parent, editor, 800, 600); }))
        << Foreign(parent, 800, 600).first << " grip pixels, " << Foreign(parent, 800, 600).second << " others";
    std::printf("The editor with its grip: %s\n", Screenshot("grip-800x600.png", 820, 620).c_str());

    // Pressed in the grip, then moved in steps: each step is asked of the host and shown.
    frame->resizeRequests.clear();
    ASSERT_EQ(Xdotool("mousemove 790 590 mousedown 1"), 0);
    const std::pair<int, int> steps[] = {{830, 610}, {900, 660}, {960, 700}};
    for (const auto& [x, y] : steps) {
        const int width = 800 + x - 790, height = 600 + y - 590;
        ASSERT_EQ(Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y)), 0);
        EXPECT_TRUE(RunUntil([&] { return ShowsAt(parent, editor, width, height); }))
            << "step to " << width << " x " << height << ": " << Size(editor).first << " x " << Size(editor).second;
        ASSERT_FALSE(frame->resizeRequests.empty());
        EXPECT_EQ(frame->resizeRequests.back().getWidth(), width);
        EXPECT_EQ(frame->resizeRequests.back().getHeight(), height);
    }
    ASSERT_EQ(Xdotool("mouseup 1"), 0);
    std::printf("The editor dragged to 970 x 710: %s\n", Screenshot("grip-970x710.png", 1000, 740).c_str());

    // Closed and opened again: it asks for the size it had.
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    frame->resizeRequests.clear();
    Vst3::ViewRect small{0, 0, 800, 600};
    view->onSize(&small);
    ASSERT_EQ(view->attached(AsParent(parent), "X11EmbedWindowID"), Vst3::kResultOk);
    const std::uint32_t reopened = Children(parent)[0];
    EXPECT_TRUE(RunUntil([&] { return ShowsAt(parent, reopened, 970, 710); }));
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    view->release();

    // The state keeps it: a fresh instance given the state opens its editor at that size.
    Vst3TestHost::Instance second;
    ASSERT_TRUE(m_host->Create(second));
    GiveState(second, State(m_first));
    const std::uint32_t other = MakeParent(0, 0, 1200, 900);
    Vst3::IPlugView* again = Attach(second, other, 800, 600);
    ASSERT_NE(again, nullptr);
    const std::uint32_t otherEditor = Children(other)[0];
    EXPECT_TRUE(RunUntil([&] { return ShowsAt(other, otherEditor, 970, 710); }))
        << Size(otherEditor).first << " x " << Size(otherEditor).second;
    ASSERT_EQ(again->removed(), Vst3::kResultOk);
    again->release();
    Vst3TestHost::Destroy(second);
}

// The value-tree tool as a developer opens it: the console gesture in the editor's top-left corner
// (a double click with Ctrl, Shift and Alt), the line "kvctool" typed into the prompt.
class VST3RealCoreValueTreeToolThreaded : public VST3RealCoreEditorGrip {
protected:
    std::vector<std::uint32_t> TopLevels()
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(peer)).data;
        return Children(screen->root);
    }
    std::vector<std::uint32_t> Words(std::uint32_t window, const char* name, xcb_atom_t type)
    {
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            peer, xcb_intern_atom(peer, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        std::vector<std::uint32_t> words;
        if (atom) {
            xcb_get_property_reply_t* r =
                xcb_get_property_reply(peer, xcb_get_property(peer, 0, window, atom->atom, type, 0, 16), nullptr);
            if (r && r->format == 32) {
                const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
                words.assign(data, data + xcb_get_property_value_length(r) / 4);
            }
            std::free(r);
        }
        std::free(atom);
        return words;
    }
    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            peer, xcb_intern_atom(peer, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = atom ? atom->atom : 0;
        std::free(atom);
        return value;
    }
    bool Viewable(std::uint32_t window)
    {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(peer, xcb_get_window_attributes(peer, window), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return viewable;
    }
    // The shown top-level windows that are transient for the owner.
    std::vector<std::uint32_t> OwnedBy(std::uint32_t owner)
    {
        std::vector<std::uint32_t> owned;
        for (const std::uint32_t window : TopLevels())
            if (Viewable(window) && Words(window, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW) == std::vector<std::uint32_t>{owner})
                owned.push_back(window);
        return owned;
    }
    std::pair<int, int> Origin(std::uint32_t window)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(peer)).data;
        xcb_translate_coordinates_reply_t* r = xcb_translate_coordinates_reply(
            peer, xcb_translate_coordinates(peer, window, screen->root, 0, 0), nullptr);
        std::pair<int, int> origin{0, 0};
        if (r)
            origin = {r->dst_x, r->dst_y};
        std::free(r);
        return origin;
    }
    // The right edge of the browser's grey pane border on the tool's middle row of pixels.
    int PaneEdgeAt(std::uint32_t window, int width, int height)
    {
        const std::vector<std::uint32_t> pixels = Pixels(window, width, height);
        if (pixels.empty())
            return -1;
        const int y = height / 2;
        int edge = -1;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y * width + x)];
            const int r = static_cast<int>(p >> 16 & 0xFF), g = static_cast<int>(p >> 8 & 0xFF),
                      b = static_cast<int>(p & 0xFF);
            if (r == g && g == b && r >= 0x70 && r <= 0x90)
                edge = x;
        }
        return edge;
    }
    // Whether the window's pixels differ from those kept under the name (kept at the first call).
    bool Changed(std::uint32_t window, const std::string& name)
    {
        std::vector<std::uint32_t> now = Pixels(window, 300, 500);
        auto [kept, fresh] = m_kept.try_emplace(name, now);
        return !fresh && !now.empty() && now != kept->second;
    }
    // The centre of the knob's ring (its grey or blue pixels) right of the browser.
    std::optional<std::pair<int, int>> KnobCentre(std::uint32_t window, int width, int height)
    {
        const std::vector<std::uint32_t> pixels = Pixels(window, width, height);
        int left = width, right = -1, top = height, bottom = -1;
        for (int y = 0; y < height && !pixels.empty(); ++y)
            for (int x = width / 2; x < width; ++x) {
                const std::uint32_t p = pixels[static_cast<std::size_t>(y * width + x)];
                const int r = static_cast<int>(p >> 16 & 0xFF), g = static_cast<int>(p >> 8 & 0xFF),
                          b = static_cast<int>(p & 0xFF);
                const bool ring = (std::abs(r - 0x59) < 12 && std::abs(g - 0x5E) < 12 && std::abs(b - 0x66) < 12) ||
                                  (b > 0xB0 && g > 0x90 && r < 0x40);
                if (!ring)
                    continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        if (right - left < 30 || bottom - top < 25)
            return std::nullopt;
        return std::make_pair((left + right) / 2, (top + bottom) / 2);
    }
    std::map<std::string, std::vector<std::uint32_t>> m_kept;
    // The gesture, then the line once the prompt holds the keyboard (a prompt only made, not yet
    // given the focus, would lose the first keys), typed from a thread of its own while the host's
    // loop runs the prompt.
    void TypeConsoleLine(const std::string& line)
    {
        const std::vector<std::uint32_t> before = TopLevels();
        std::atomic<bool> done{false};
        std::thread user([&] {
            (void)Xdotool("mousemove 5 5 keydown ctrl keydown shift keydown alt click --repeat 2 --delay 80 1 keyup alt "
                          "keyup shift keyup ctrl");
            xcb_connection_t* watcher = xcb_connect(server->Display().c_str(), nullptr);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < end) {
                xcb_get_input_focus_reply_t* focus =
                    xcb_get_input_focus_reply(watcher, xcb_get_input_focus(watcher), nullptr);
                const std::uint32_t holder = focus ? focus->focus : 0;
                std::free(focus);
                // A top-level window that was not there before the gesture.
                xcb_query_tree_reply_t* tree = xcb_query_tree_reply(watcher, xcb_query_tree(watcher, holder), nullptr);
                const bool fresh = tree && tree->parent == tree->root &&
                                   std::find(before.begin(), before.end(), holder) == before.end();
                std::free(tree);
                if (fresh)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            xcb_disconnect(watcher);
            (void)Xdotool("type --delay 30 " + line);
            (void)Xdotool("key Return");
            done = true;
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        while (!done && std::chrono::steady_clock::now() < end)
            frame->RunOnce(20);
        user.join();
    }
    // The line typed, the one tool window transient for the owner once it has the size (0 if not).
    std::uint32_t OpenTool(std::uint32_t owner, int width, int height)
    {
        TypeConsoleLine("kvctool");
        std::uint32_t tool = 0;
        EXPECT_TRUE(RunUntil([&] {
            const std::vector<std::uint32_t> owned = OwnedBy(owner);
            tool = owned.size() == 1 ? owned[0] : 0;
            return tool && Size(tool) == std::make_pair(width, height);
        })) << OwnedBy(owner).size() << " windows owned by the editor's top level";
        return tool;
    }
};

TEST_F(VST3RealCoreValueTreeToolThreaded, TheConsoleLineOpensAUtilityWindowOverTheEditor)
{
    if (Xdotool("version") != 0)
        GTEST_SKIP() << "xdotool is not available; the console gesture is not made";
    const std::uint32_t parent = MakeParent(0, 0, 800, 600);
    Vst3::IPlugView* view = Attach(m_first, parent, 800, 600);
    ASSERT_NE(view, nullptr);
    const std::uint32_t editor = Children(parent)[0];
    ASSERT_TRUE(RunUntil([&] { return ShowsAt(parent, editor, 800, 600); }));

    // A utility window over the editor's top level (the test's parent), 300 x 500.
    const std::uint32_t tool = OpenTool(parent, 300, 500);
    ASSERT_NE(tool, 0u);
    EXPECT_EQ(Words(tool, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM),
              std::vector<std::uint32_t>{Atom("_NET_WM_WINDOW_TYPE_UTILITY")});
    ASSERT_EQ(Origin(tool), std::make_pair(0, 0));

    // The browser's bordered pane ends at the middle, also once the window is 600 wide.
    EXPECT_TRUE(RunUntil([&] { return PaneEdgeAt(tool, 300, 500) == 149; })) << PaneEdgeAt(tool, 300, 500);
    std::printf("The value-tree tool: %s\n", Screenshot("kvctool-root.png", 300, 500).c_str());
    const std::uint32_t wider[] = {600, 500};
    xcb_configure_window(peer, tool, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, wider);
    xcb_flush(peer);
    EXPECT_TRUE(RunUntil([&] { return PaneEdgeAt(tool, 600, 500) == 299; })) << PaneEdgeAt(tool, 600, 500);
    std::printf("The value-tree tool at 600 wide: %s\n", Screenshot("kvctool-600.png", 600, 500).c_str());
    const std::uint32_t back[] = {300, 500};
    xcb_configure_window(peer, tool, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, back);
    xcb_flush(peer);
    ASSERT_TRUE(RunUntil([&] { return PaneEdgeAt(tool, 300, 500) == 149; }));

    // Rows are 18 high below the header; "dsp" is the root's fifth entry, "EQ" the fifth in "dsp",
    // "Band 0 Gain" the fourth in "EQ" (the keys in byte order, as the screenshots show).
    const auto row = [](int index) { return std::to_string(42 + 18 * index); };
    ASSERT_EQ(Xdotool("mousemove 40 " + row(4) + " click 1"), 0);
    ASSERT_TRUE(RunUntil([&] { return Changed(tool, "kvctool-root"); }));
    ASSERT_EQ(Xdotool("mousemove 40 " + row(4) + " click 1"), 0);
    ASSERT_TRUE(RunUntil([&] { return Changed(tool, "kvctool-dsp"); }));
    std::printf("The EQ element: %s\n", Screenshot("kvctool-eq.png", 300, 500).c_str());
    ASSERT_EQ(Xdotool("mousemove 40 " + row(3) + " click 1"), 0);

    // The knob shows in the right half; dragging it up raises the gain the host reads.
    std::optional<std::pair<int, int>> knob;
    ASSERT_TRUE(RunUntil([&] { return (knob = KnobCentre(tool, 300, 500)).has_value(); }))
        << "no knob in " << Screenshot("kvctool-noknob.png", 300, 500);
    std::printf("The knob of Band 0 Gain: %s\n", Screenshot("kvctool-knob.png", 300, 500).c_str());
    EXPECT_GE(knob->first, 150);
    Vst3::ParamID gain = 0;
    bool found = false;
    for (Vst3::int32 i = 0; i < m_first.controller->getParameterCount(); ++i) {
        Vst3::ParameterInfo info{};
        if (m_first.controller->getParameterInfo(i, info) == Vst3::kResultOk && Ascii(info.title) == "EQ B1 Gain") {
            gain = info.id;
            found = true;
        }
    }
    ASSERT_TRUE(found);
    const double before = m_first.controller->getParamNormalized(gain);
    const std::string at = std::to_string(knob->first) + " " + std::to_string(knob->second);
    ASSERT_EQ(Xdotool("mousemove " + at + " mousedown 1"), 0);
    for (int step = 1; step <= 4; ++step) {
        ASSERT_EQ(Xdotool("mousemove " + std::to_string(knob->first) + " " + std::to_string(knob->second - 10 * step)), 0);
        for (int i = 0; i < 3; ++i)
            frame->RunOnce(10);
    }
    ASSERT_EQ(Xdotool("mouseup 1"), 0);
    EXPECT_TRUE(RunUntil([&] { return m_first.controller->getParamNormalized(gain) > before; }))
        << before << " -> " << m_first.controller->getParamNormalized(gain);
    std::printf("The knob turned up: %s\n", Screenshot("kvctool-turned.png", 300, 500).c_str());

    // Opened again (the first moved off the editor's corner): a new window, and only one.
    const std::uint32_t aside[] = {450, 50};
    xcb_configure_window(peer, tool, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, aside);
    xcb_flush(peer);
    ASSERT_TRUE(RunUntil([&] { return Origin(tool) == std::make_pair(450, 50); }));
    TypeConsoleLine("kvctool");
    EXPECT_TRUE(RunUntil([&] {
        const std::vector<std::uint32_t> owned = OwnedBy(parent);
        return owned.size() == 1 && owned[0] != tool;
    })) << OwnedBy(parent).size() << " windows owned by the editor's top level";

    // The tool goes with the editor.
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    std::free(xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr));
    EXPECT_TRUE(OwnedBy(parent).empty());
    view->release();
}

// At the desktop's scale of 2 the tool is twice the pixels, its halves and rows with it.
class VST3RealCoreValueTreeToolAt192DpiThreaded : public VST3RealCoreValueTreeToolThreaded {
protected:
    static void SetUpTestSuite()
    {
        server = new X11Test::XvfbServer(96, "2400x1600x24");
        EXPECT_TRUE(server->SetDesktopDpi("192")) << "xprop could not set the desktop's scale";
    }
};

TEST_F(VST3RealCoreValueTreeToolAt192DpiThreaded, TheToolIsDrawnAtTwiceThePixels)
{
    if (Xdotool("version") != 0)
        GTEST_SKIP() << "xdotool is not available; the console gesture is not made";
    const std::uint32_t parent = MakeParent(0, 0, 2000, 1400);
    Vst3::IPlugView* view = Attach(m_first, parent, 800, 600);
    ASSERT_NE(view, nullptr);
    const std::uint32_t editor = Children(parent)[0];
    ASSERT_TRUE(RunUntil([&] {
        return Size(editor) == std::make_pair(1600, 1200) && Foreign(parent, 1600, 1200, 32).first > 0;
    })) << Size(editor).first << " x " << Size(editor).second;

    const std::uint32_t tool = OpenTool(parent, 600, 1000);
    ASSERT_NE(tool, 0u);
    EXPECT_TRUE(RunUntil([&] { return PaneEdgeAt(tool, 600, 1000) == 299; })) << PaneEdgeAt(tool, 600, 1000);
    std::printf("The value-tree tool at scale 2: %s\n", Screenshot("kvctool-root@2x.png", 600, 1000).c_str());

    // "dsp", then "EQ": rows of 36 pixels below a header of 66.
    const std::vector<std::uint32_t> root = Pixels(tool, 600, 1000);
    ASSERT_EQ(Xdotool("mousemove 80 " + std::to_string(2 * (42 + 18 * 4)) + " click 1"), 0);
    ASSERT_TRUE(RunUntil([&] { return Pixels(tool, 600, 1000) != root; }));
    const std::vector<std::uint32_t> dsp = Pixels(tool, 600, 1000);
    ASSERT_EQ(Xdotool("mousemove 80 " + std::to_string(2 * (42 + 18 * 4)) + " click 1"), 0);
    ASSERT_TRUE(RunUntil([&] { return Pixels(tool, 600, 1000) != dsp; }));
    std::printf("The EQ element at scale 2: %s\n", Screenshot("kvctool-eq@2x.png", 600, 1000).c_str());

    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    view->release();
}

// Two instances' editors at the content scales their hosts name, 2 and 1, on a desktop at 1.
class VST3RealCoreEditorsAtTwoScalesThreaded : public VST3RealCoreValueTreeToolThreaded {
protected:
    static void SetUpTestSuite() { server = new X11Test::XvfbServer(96, "2400x1600x24"); }

    // The tool tip of the header's capture button (at 580, 19 of an editor at the screen's
    // `x`, `scale` pixels a unit): its size once shown, then the pointer is taken away and the
    // tip is gone.
    std::optional<std::pair<int, int>> CaptureButtonTip(int x, int scale)
    {
        EXPECT_FALSE(Shown("ToolTip HostWindow").has_value()) << "a tip shows before the pointer rests";
        const std::string at = std::to_string(x + 580 * scale) + " " + std::to_string(19 * scale);
        if (Xdotool("mousemove " + at) != 0)
            return std::nullopt;
        std::optional<std::array<int, 4>> tip;
        const bool shown = RunUntil([&] { return (tip = Shown("ToolTip HostWindow")).has_value(); });
        EXPECT_TRUE(shown) << "no tool tip at " << at << ": " << Screenshot("two-scales-no-tip.png", 2400, 1600);
        EXPECT_EQ(Xdotool("mousemove 2000 1400"), 0);
        EXPECT_TRUE(RunUntil([&] { return !Shown("ToolTip HostWindow").has_value(); })) << "the tip stays";
        if (!shown)
            return std::nullopt;
        return std::make_pair((*tip)[2], (*tip)[3]);
    }
};

// The tool tips and the tool of the editor at 2 are twice the pixels also after the other
// instance's editor opened at 1, whose tips are at 1: each editor's windows keep its scale,
// whichever editor opened last.
TEST_F(VST3RealCoreEditorsAtTwoScalesThreaded, EachEditorsTipsAndToolsKeepItsScaleWhicheverOpenedLast)
{
    if (Xdotool("version") != 0)
        GTEST_SKIP() << "xdotool is not available; the pointer does not rest on a button";
    const std::uint32_t parent = MakeParent(0, 0, 1600, 1200);
    Vst3::IPlugViewContentScaleSupport* scale = nullptr;
    Vst3::IPlugView* view = AttachAtScale2(parent, scale);
    ASSERT_NE(view, nullptr);
    const std::uint32_t editor = Children(parent)[0];
    ASSERT_TRUE(RunUntil([&] { return Size(editor) == std::make_pair(1600, 1200); }));
    const std::optional<std::pair<int, int>> alone = CaptureButtonTip(0, 2);
    ASSERT_TRUE(alone.has_value());

    Vst3TestHost::Instance second;
    ASSERT_TRUE(m_host->Create(second));
    Vst3::IPlugView* other = second.controller->createView("editor");
    ASSERT_NE(other, nullptr);
    other->setFrame(frame);
    void* obj = nullptr;
    ASSERT_EQ(other->queryInterface(Vst3::IPlugViewContentScaleSupport::iid.data(), &obj), Vst3::kResultOk);
    auto* otherScale = static_cast<Vst3::IPlugViewContentScaleSupport*>(obj);
    EXPECT_EQ(otherScale->setContentScaleFactor(1.0f), Vst3::kResultOk);
    Vst3::ViewRect small{0, 0, 800, 600};
    ASSERT_EQ(other->onSize(&small), Vst3::kResultOk);
    const std::uint32_t right = MakeParent(1600, 0, 800, 600);
    ASSERT_EQ(other->attached(AsParent(right), "X11EmbedWindowID"), Vst3::kResultOk);
    const std::uint32_t otherEditor = Children(right)[0];
    ASSERT_TRUE(RunUntil([&] { return Size(otherEditor) == std::make_pair(800, 600); }));

    EXPECT_EQ(CaptureButtonTip(0, 2), alone) << "the tip of the editor at 2, after the other opened";
    const std::optional<std::pair<int, int>> ofOther = CaptureButtonTip(1600, 1);
    ASSERT_TRUE(ofOther.has_value());
    // The same text at half the pixels, give or take the rounding of its measure.
    EXPECT_NEAR(ofOther->first * 2, alone->first, 8) << "the tip of the editor at 1";
    EXPECT_NEAR(ofOther->second * 2, alone->second, 4) << "the tip of the editor at 1";

    const std::uint32_t tool = OpenTool(parent, 600, 1000);
    ASSERT_NE(tool, 0u);
    EXPECT_EQ(Size(tool), std::make_pair(600, 1000)) << Screenshot("two-scales-tool.png", 2400, 1600);
    EXPECT_EQ(Size(otherEditor), std::make_pair(800, 600));

    ASSERT_EQ(other->removed(), Vst3::kResultOk);
    otherScale->release();
    other->release();
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    scale->release();
    view->release();
    Vst3TestHost::Destroy(second);
}

// At twice the pixels: a desktop at scale 2 (Xft.dpi 192; the screen's size says 96) and a host
// at content scale 2.
class VST3RealCoreEditorAtScale2Threaded : public VST3RealCoreEditorGrip {
protected:
    static void SetUpTestSuite()
    {
        server = new X11Test::XvfbServer(96, "2400x1600x24", false);
        EXPECT_TRUE(server->SetDesktopDpi("192")) << "xprop could not set the desktop's scale";
    }
};

TEST_F(VST3RealCoreEditorAtScale2Threaded, TheEditorAndItsGripAreDrawnAtTwiceThePixels)
{
    const std::uint32_t parent = MakeParent(0, 0, 2000, 1400);
    Vst3::IPlugViewContentScaleSupport* scale = nullptr;
    Vst3::IPlugView* view = AttachAtScale2(parent, scale);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Children(parent).size(), 1u);
    const std::uint32_t editor = Children(parent)[0];
    // 800 x 600 in the core's units, the grip's 16 x 16 from its double-size image.
    EXPECT_TRUE(RunUntil([&] {
        return Size(editor) == std::make_pair(1600, 1200) && Foreign(parent, 1600, 1200, 32).second == 0 &&
               Foreign(parent, 1600, 1200, 32).first > Foreign(parent, 1600, 1200, 16).first &&
               Foreign(parent, 1600, 1200, 16).first > 0;
    })) << Size(editor).first << " x " << Size(editor).second;
    std::printf("The editor at scale 2: %s\n", Screenshot("grip-scale2.png", 1700, 1300).c_str());
    for (const Vst3::ViewRect& asked : frame->resizeRequests) {
        EXPECT_EQ(asked.getWidth(), 1600);
        EXPECT_EQ(asked.getHeight(), 1200);
    }
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    scale->release();
    view->release();
}

// On a desktop at scale 2 the editor's windows are drawn at the scale the host names, else at 2.
// A host that names scale 1 and sets 800 x 600 gets the whole editor in it at scale 1, whether it
// would grow or not, and is asked for no other size. A host that names none and makes its window
// at the editor's first size and keeps it (as hosts with a fixed editor area do) gets the editor's
// size at scale 2, so the whole editor shows; a tray asks for its size at that scale and, refused,
// takes its space inside the window, which the editor still fills.
TEST_F(VST3RealCoreEditorAtScale2Threaded, TheEditorTakesTheHostsScaleElseTheDesktopsAndFillsTheWindowItGets)
{
    if (Xdotool("version") != 0)
        GTEST_SKIP() << "xdotool is not available; the tray is not opened";
    for (const bool grows : {true, false}) {
        frame->applyResize = grows;
        frame->resizeAnswer = grows ? Vst3::kResultOk : Vst3::kResultFalse;
        frame->resizeRequests.clear();
        Vst3::IPlugView* view = m_first.controller->createView("editor");
        ASSERT_NE(view, nullptr);
        view->setFrame(frame);
        void* obj = nullptr;
        ASSERT_EQ(view->queryInterface(Vst3::IPlugViewContentScaleSupport::iid.data(), &obj), Vst3::kResultOk);
        auto* scale = static_cast<Vst3::IPlugViewContentScaleSupport*>(obj);
        EXPECT_EQ(scale->setContentScaleFactor(1.0f), Vst3::kResultOk);
        Vst3::ViewRect small{0, 0, 800, 600};
        ASSERT_EQ(view->onSize(&small), Vst3::kResultOk);
        // A host that grows makes room for what it is asked.
        const int width = grows ? 2000 : 800, height = grows ? 1400 : 600;
        const std::uint32_t parent = MakeParent(0, 0, width, height);
        ASSERT_EQ(view->attached(AsParent(parent), "X11EmbedWindowID"), Vst3::kResultOk);
        const std::uint32_t editor = Children(parent)[0];
        EXPECT_TRUE(RunUntil([&] { return ShowsAt(parent, editor, 800, 600); }))
            << grows << ": " << Size(editor).first << " x " << Size(editor).second << " "
            << Screenshot("scale2-named-1.png", 2000, 1400);
        for (const Vst3::ViewRect& asked : frame->resizeRequests)
            EXPECT_EQ(std::make_pair(asked.getWidth(), asked.getHeight()), std::make_pair(800, 600)) << grows;
        ASSERT_EQ(view->removed(), Vst3::kResultOk);
        scale->release();
        view->release();
        xcb_destroy_window(peer, parent);
        xcb_flush(peer);
    }
    // Last, as the tray stays shown for the editors opened after it.
    {
        frame->applyResize = false;
        frame->resizeAnswer = Vst3::kResultFalse;
        frame->resizeRequests.clear();
        Vst3::IPlugView* view = m_first.controller->createView("editor");
        ASSERT_NE(view, nullptr);
        view->setFrame(frame);
        Vst3::ViewRect first{};
        ASSERT_EQ(view->getSize(&first), Vst3::kResultOk);
        EXPECT_EQ(std::make_pair(first.getWidth(), first.getHeight()), std::make_pair(1600, 1200));
        const int width = first.getWidth(), height = first.getHeight();
        const std::uint32_t parent = MakeParent(0, 0, width, height);
        ASSERT_EQ(view->attached(AsParent(parent), "X11EmbedWindowID"), Vst3::kResultOk);
        ASSERT_EQ(Children(parent).size(), 1u);
        const std::uint32_t editor = Children(parent)[0];
        EXPECT_TRUE(RunUntil([&] { return ShowsAt(parent, editor, width, height); }))
            << Size(editor).first << " x " << Size(editor).second << " " << Screenshot("scale2-first.png", 1700, 1300);
        for (const Vst3::ViewRect& asked : frame->resizeRequests)
            EXPECT_EQ(std::make_pair(asked.getWidth(), asked.getHeight()), std::make_pair(1600, 1200));
        const std::vector<std::uint32_t> before = Pixels(parent, width, height);

        // The header's target button, at twice its units.
        ASSERT_EQ(Xdotool("mousemove 890 38 click 1"), 0);
        ASSERT_TRUE(RunUntil([&] { return !frame->resizeRequests.empty(); }));
        EXPECT_EQ(std::make_pair(frame->resizeRequests.back().getWidth(), frame->resizeRequests.back().getHeight()),
                  std::make_pair(2040, 1200));
        ASSERT_EQ(Xdotool("mousemove 2300 1500"), 0);
        EXPECT_TRUE(RunUntil([&] { return Pixels(parent, width, height) != before && ShowsAt(parent, editor, width, height); }))
            << Size(editor).first << " x " << Size(editor).second << " " << Screenshot("scale2-tray.png", 1700, 1300);
        ASSERT_EQ(view->removed(), Vst3::kResultOk);
        view->release();
        xcb_destroy_window(peer, parent);
        xcb_flush(peer);
    }
}

// The desktop at scale 2 over a screen whose RandR monitor says 96: the editor inside the host's
// window and top-level windows take the desktop's scale.
class VST3RealCoreEditorAt192DpiOn96DpiMonitorThreaded : public VST3RealCoreEditorGrip {
protected:
    static void SetUpTestSuite()
    {
        server = new X11Test::XvfbServer(96, "2400x1600x24", true);
        EXPECT_TRUE(server->SetDesktopDpi("192")) << "xprop could not set the desktop's scale";
    }
};

// A list that drops from a box of the editor opens right below the box at the editor's scale, not
// at its monitor's (where it would sit at half its place and size).
TEST_F(VST3RealCoreEditorAt192DpiOn96DpiMonitorThreaded, ADroppedListOpensBelowItsBoxAtTheEditorsScale)
{
    if (Xdotool("version") != 0)
        GTEST_SKIP() << "xdotool is not available; the list is not opened";
    const std::uint32_t parent = MakeParent(100, 50, 2200, 1400);
    Vst3::IPlugViewContentScaleSupport* scale = nullptr;
    Vst3::IPlugView* view = AttachAtScale2(parent, scale);
    ASSERT_NE(view, nullptr);
    const std::uint32_t editor = Children(parent)[0];
    ASSERT_TRUE(RunUntil([&] { return Size(editor) == std::make_pair(1600, 1200); }));
    // The header's target button opens the target pane, whose filter box is at (16, 56) of the
    // editor, 174 x 28 units.
    ASSERT_EQ(Xdotool("mousemove 990 88 click 1"), 0);
    ASSERT_TRUE(RunUntil([&] { return Size(editor) == std::make_pair(2040, 1200); }));
    const auto list = [&] { return Shown("Target Filter Button Popup"); };
    ASSERT_EQ(Xdotool("mousemove 350 188 click 1"), 0);
    std::optional<std::array<int, 4>> shown;
    ASSERT_TRUE(RunUntil([&] { return (shown = list()).has_value(); })) << Screenshot("dropped-list.png", 2400, 1600);
    // One unit below the box, 124 x 96 units (three rows), all at twice the pixels.
    EXPECT_EQ(*shown, (std::array<int, 4>{100 + 2 * 16, 50 + 2 * 85, 2 * 124, 2 * 96}))
        << (*shown)[0] << " " << (*shown)[1] << " " << (*shown)[2] << " " << (*shown)[3] << " "
        << Screenshot("dropped-list.png", 2400, 1600);
    ASSERT_EQ(Xdotool("key Escape"), 0);
    EXPECT_TRUE(RunUntil([&] { return !list().has_value(); }));
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    scale->release();
    view->release();
}

// The options dialog opened from an editor inside a host's window: its window has the dialog's
// size at the editor's scale, its middle is the editor's middle in the screen's pixels, and a list
// that drops from one of its boxes opens right below the box.
class VST3RealCoreOptionsDialogOverTheEditor : public VST3RealCoreEditorGrip {
protected:
    // The editor of 800 x 600 units at `scale` pixels a unit, in a host's window at (x, y) on a
    // screen of `screenWidth` x `screenHeight`.
    void ExpectTheDialogOverTheEditor(int scale, int x, int y, int screenWidth, int screenHeight)
    {
        if (Xdotool("version") != 0)
            GTEST_SKIP() << "xdotool is not available; the dialog is not opened";
        const std::uint32_t parent = MakeParent(x, y, 800 * scale + 200, 600 * scale + 200);
        Vst3::IPlugViewContentScaleSupport* contentScale = nullptr;
        Vst3::IPlugView* view = scale == 2 ? AttachAtScale2(parent, contentScale) : Attach(m_first, parent, 800, 600);
        ASSERT_NE(view, nullptr);
        const std::uint32_t editor = Children(parent)[0];
        ASSERT_TRUE(RunUntil([&] { return Size(editor) == std::make_pair(800 * scale, 600 * scale); }));
        // The header's options button, at (676, 19) of the editor.
        ASSERT_EQ(Xdotool("mousemove " + std::to_string(x + scale * 676) + " " + std::to_string(y + scale * 19) +
                          " click 1"),
                  0);
        std::optional<std::array<int, 4>> dialog;
        ASSERT_TRUE(RunUntil([&] { return (dialog = Shown("Options")).has_value(); }))
            << Screenshot("options-over-editor.png", screenWidth, screenHeight);
        const auto [left, top, width, height] = *dialog;
        EXPECT_EQ(width, 360 * scale);
        EXPECT_EQ(height, 520 * scale);
        const int centreX = x + 400 * scale, centreY = y + 300 * scale;
        const int wantLeft = std::clamp(centreX - width / 2, 0, screenWidth - width);
        const int wantTop = std::clamp(centreY - height / 2, 0, screenHeight - height);
        EXPECT_LE(std::abs(left - wantLeft), 2) << left << " " << top << " "
                                               << Screenshot("options-over-editor.png", screenWidth, screenHeight);
        EXPECT_LE(std::abs(top - wantTop), 2) << left << " " << top;

        // The frequency scale box, at (25, 192) of the dialog and 151 x 20 units: its list opens
        // one unit below it, as wide as the box.
        ASSERT_EQ(Xdotool("mousemove " + std::to_string(left + scale * 100) + " " +
                          std::to_string(top + scale * 202) + " click 1"),
                  0);
        std::optional<std::array<int, 4>> list;
        ASSERT_TRUE(RunUntil([&] { return (list = Shown(" Popup")).has_value(); }))
            << Screenshot("options-list.png", screenWidth, screenHeight);
        EXPECT_EQ((*list)[0], left + scale * 25)
            << (*list)[0] << " " << (*list)[1] << " " << Screenshot("options-list.png", screenWidth, screenHeight);
        EXPECT_EQ((*list)[1], top + scale * 213) << (*list)[0] << " " << (*list)[1];
        EXPECT_EQ((*list)[2], scale * 151) << (*list)[2];
        ASSERT_EQ(Xdotool("key Escape"), 0);
        EXPECT_TRUE(RunUntil([&] { return !Shown(" Popup").has_value(); }));
        ASSERT_EQ(view->removed(), Vst3::kResultOk);
        if (contentScale)
            contentScale->release();
        view->release();
    }
};

class VST3RealCoreOptionsDialogAt96DpiThreaded : public VST3RealCoreOptionsDialogOverTheEditor {};

TEST_F(VST3RealCoreOptionsDialogAt96DpiThreaded, TheDialogIsCentredOverTheEditorAtItsScale)
{
    ExpectTheDialogOverTheEditor(1, 200, 150, 1280, 960);
}

// The desktop at scale 2 over a monitor that says 96: the editor takes the desktop's scale, and so
// does the dialog it owns.
class VST3RealCoreOptionsDialogAt192DpiOn96DpiMonitorThreaded : public VST3RealCoreOptionsDialogOverTheEditor {
protected:
    static void SetUpTestSuite()
    {
        server = new X11Test::XvfbServer(96, "2400x1600x24", true);
        EXPECT_TRUE(server->SetDesktopDpi("192")) << "xprop could not set the desktop's scale";
    }
};

TEST_F(VST3RealCoreOptionsDialogAt192DpiOn96DpiMonitorThreaded, TheDialogIsCentredOverTheEditorAtItsScale)
{
    ExpectTheDialogOverTheEditor(2, 100, 50, 2400, 1600);
}

// An editor whose lower half is off the screen: the dialog is pushed up onto it.
TEST_F(VST3RealCoreOptionsDialogAt192DpiOn96DpiMonitorThreaded, TheDialogStaysOnTheScreen)
{
    ExpectTheDialogOverTheEditor(2, 700, 900, 2400, 1600);
}

// At 144 DPI the back buffer is drawn at scale 2 and shown at the window's 1.5: the whole editor
// at its smallest size (800 x 600 units, 1200 x 900 pixels) shows, its grip (16 units, 24 pixels)
// in the bottom-right corner included.
class VST3RealCoreEditorAt144DpiThreaded : public VST3RealCoreEditorGrip {
protected:
    static void SetUpTestSuite()
    {
        server = new X11Test::XvfbServer(96, "1280x960x24", false);
        EXPECT_TRUE(server->SetDesktopDpi("144")) << "xprop could not set the desktop's scale";
    }
};

TEST_F(VST3RealCoreEditorAt144DpiThreaded, TheWholeEditorShowsWithItsGripInTheCorner)
{
    const std::uint32_t parent = MakeParent(0, 0, 1280, 960);
    Vst3::IPlugView* view = Attach(m_first, parent, 800, 600);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Children(parent).size(), 1u);
    const std::uint32_t editor = Children(parent)[0];
    EXPECT_TRUE(RunUntil([&] {
        if (Size(editor) != std::make_pair(1200, 900))
            return false;
        const auto [inGrip, outside] = Foreign(parent, 1200, 900, 26);
        const int corner = Foreign(parent, 1200, 900, 12).first;
        return outside == 0 && inGrip > corner && corner > 0;
    })) << Foreign(parent, 1200, 900, 26).first << " grip pixels, " << Foreign(parent, 1200, 900, 26).second
        << " elsewhere";
    std::printf("The editor at 144 DPI: %s\n", Screenshot("grip-144dpi.png", 1280, 960).c_str());
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    view->release();
}

// Without a display the core still loads and makes instances; an editor asked for opens nothing
// and leaves nothing on the host's loop.
TEST_F(VST3RealCoreThreaded, WithoutADisplayAnEditorOpensNothing)
{
    XqTest::EnvScope noDisplay("DISPLAY", "");
    unsetenv("DISPLAY");
    Vst3::IPlugView* view = m_first.controller->createView("editor");
    ASSERT_NE(view, nullptr);
    auto* frame = new HookTest::TestPlugFrame;
    view->setFrame(frame);
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(std::uintptr_t{0x400001}), "X11EmbedWindowID"), Vst3::kResultOk);
    EXPECT_EQ(frame->Registrations(), 0u);
    EXPECT_EQ(view->removed(), Vst3::kResultOk);
    view->release();
    frame->release();
}

} // namespace

namespace {

// The target pane in the product's editor with the real core, its custom targets in a folder of
// the test's own, driven with the pointer as a user drives it.
class VST3RealCoreTargetPaneThreaded : public VST3RealCoreEditorGrip {
protected:
    // Where the pane puts things at scale 1: its rows (43 points apart below the filters; the
    // first row's centre is measured once the tray shows), the header's buttons and the
    // favourites filter.
    static constexpr int kRowX = 60;
    static constexpr int kRowPitch = 43;
    // The middle grows by this much while the blender shows.
    static constexpr int kBlenderHeight = 159 - 78;
    // The tray's column.
    static constexpr int kTrayWidth = 220;
    static constexpr int kPaneColumn = kTrayWidth;
    // The header's target button in an 800-unit editor.
    static constexpr int kTargetButtonX = 445;
    static constexpr int kTargetButtonY = 19;

    void SetUp() override
    {
        std::filesystem::create_directories(m_folder.Join("docs"));
        m_documents.emplace("XDG_DOCUMENTS_DIR", m_folder.Join("docs"));
        VST3RealCoreEditorGrip::SetUp();
    }
    std::uint32_t Pixel(std::uint32_t window, int x, int y)
    {
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            peer, xcb_get_image(peer, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(x),
                                static_cast<std::int16_t>(y), 1, 1, ~0u),
            nullptr);
        std::uint32_t p = 0;
        if (r)
            p = *reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(r)) & 0xFFFFFFu;
        std::free(r);
        return p;
    }
    // Where the rows' band shows left of their names, so no glyph falls on the sampled pixel.
    static constexpr int kRowBandX = 14;
    // The selected row's teal, not the list's grey-blue.
    static bool Teal(std::uint32_t p)
    {
        const int r = static_cast<int>(p >> 16 & 255), g = static_cast<int>(p >> 8 & 255);
        return g - r > 30;
    }
    bool RowSelected(std::uint32_t parent, int row, int shift = 0)
    {
        return Teal(Pixel(parent, kRowBandX, m_firstRowY + row * kRowPitch + shift));
    }
    bool Click(int x, int y)
    {
        return Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1") == 0;
    }
    // Opens the editor at 800 x 600 and its target menu tray through the header's target button:
    // the host widens the editor by the tray, which then stands at its left edge.
    Vst3::IPlugView* AttachWithTray(Vst3TestHost::Instance& instance, std::uint32_t parent)
    {
        Vst3::IPlugView* view = Attach(instance, parent, 800, 600);
        if (!view)
            return nullptr;
        const std::uint32_t editor = Children(parent)[0];
        if (!RunUntil([&] { return ShowsAt(parent, editor, 800, 600); }) || !Click(kTargetButtonX, kTargetButtonY) ||
            !RunUntil([&] { return Size(editor) == std::make_pair(800 + kTrayWidth, 600); }))
            ADD_FAILURE() << "the tray did not open: " << Screenshot("target-tray-failed.png", 1000, 700);
        // The current target's row is the first one, selected: its teal band down the tray's left.
        int top = -1, bottom = -1;
        RunUntil([&] {
            top = bottom = -1;
            for (int y = 40; y < 400; ++y)
                if (Teal(Pixel(parent, kRowBandX, y))) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                } else if (top >= 0) {
                    break;
                }
            return bottom - top > kRowPitch / 2;
        });
        EXPECT_GT(bottom - top, kRowPitch / 2) << "no selected row in the tray";
        m_firstRowY = (top + bottom) / 2;
        return view;
    }
    std::optional<XqTest::EnvScope> m_documents;
    int m_firstRowY = 148;
};

TEST_F(VST3RealCoreTargetPaneThreaded, SelectionBlenderAndFavouritesSurviveTheStateIntoANewInstance)
{
    if (Xdotool("version") != 0)
        GTEST_SKIP() << "xdotool is not available; the target pane is not driven";
    const std::uint32_t parent = MakeParent(0, 0, 1100, 700);
    Vst3::IPlugView* view = AttachWithTray(m_first, parent);
    ASSERT_NE(view, nullptr);
    std::printf("The tray: %s\n", Screenshot("target-tray.png", 1100, 620).c_str());
    // The first factory target is the current one when nothing was saved.
    ASSERT_TRUE(RunUntil([&] { return RowSelected(parent, 0); })) << std::hex << Pixel(parent, kRowBandX, m_firstRowY);
    std::printf("The target pane: %s\n", Screenshot("target-pane.png", 820, 620).c_str());

    // A click selects the fourth target: its row is highlighted instead of the first.
    ASSERT_TRUE(Click(kRowX, m_firstRowY + 3 * kRowPitch));
    EXPECT_TRUE(RunUntil([&] { return RowSelected(parent, 3) && !RowSelected(parent, 0); }));

    // The header's toggle shows the blender: the rows move down by its height.
    ASSERT_TRUE(Click(158, 30));
    EXPECT_TRUE(RunUntil([&] { return RowSelected(parent, 3, kBlenderHeight) && !RowSelected(parent, 3); }));
    std::printf("The blender shown: %s\n", Screenshot("target-pane-blender.png", 820, 620).c_str());

    // The second target's star marks it a favourite; the filter then keeps only it.
    ASSERT_TRUE(Click(193, m_firstRowY + kRowPitch + kBlenderHeight));
    ASSERT_TRUE(Click(192, 70));
    EXPECT_TRUE(RunUntil([&] { return !RowSelected(parent, 3, kBlenderHeight); }));
    std::printf("Favourites only: %s\n", Screenshot("target-pane-favourites.png", 820, 620).c_str());
    ASSERT_TRUE(Click(192, 70));
    EXPECT_TRUE(RunUntil([&] { return RowSelected(parent, 3, kBlenderHeight); }));

    // Away from the editor, so nothing shows a hover look; then what the target pane's column
    // shows once the hover look has faded (the spectrum beside it moves with the audio of each
    // instance): the same for ten turns of the loop in a row, since frames come at the display's
    // pace and not at every turn.
    ASSERT_EQ(Xdotool("mousemove 950 680"), 0);
    std::vector<std::uint32_t> before;
    int same = 0;
    EXPECT_TRUE(RunUntil([&] {
        const std::vector<std::uint32_t> now = Pixels(parent, kPaneColumn, 600);
        same = !before.empty() && now == before ? same + 1 : 0;
        before = now;
        return same >= 10;
    }));
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    view->release();

    // A new instance given the state opens the same editor.
    Vst3TestHost::Instance second;
    ASSERT_TRUE(m_host->Create(second));
    GiveState(second, State(m_first));
    Vst3::IPlugView* again = Attach(second, parent, 800, 600);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(RunUntil([&] { return Pixels(parent, kPaneColumn, 600) == before; }))
        << "restored: " << Screenshot("target-pane-restored.png", 820, 620);
    std::printf("Restored in a new instance: %s\n", Screenshot("target-pane-restored.png", 820, 620).c_str());
    ASSERT_EQ(again->removed(), Vst3::kResultOk);
    again->release();
    Vst3TestHost::Destroy(second);
}

// While the editor's loop runs a modal pop-up (a menu, an in-place editor), another thread waits
// for the pop-up to take the keyboard and plays the user's keys.
class ModalAnswer {
public:
    ModalAnswer(const std::string& display, std::vector<std::string> commands)
        : m_thread([this, display, commands = std::move(commands)] {
              xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
              const auto focus = [c] {
                  xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
                  const std::uint32_t f = r ? r->focus : 0;
                  std::free(r);
                  return f;
              };
              const std::uint32_t before = focus();
              const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
              while (focus() == before && std::chrono::steady_clock::now() < end)
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              for (const std::string& command : commands)
                  std::system(("DISPLAY=" + display + " xdotool " + command + " >/dev/null 2>&1").c_str());
              xcb_disconnect(c);
              m_done = true;
          })
    {
    }
    ~ModalAnswer() { m_thread.join(); }
    // The keys were played; the editor's loop has yet to read them.
    bool Done() const { return m_done; }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

TEST_F(VST3RealCoreTargetPaneThreaded, ABlendIsNamedRenamedAndRemovedThroughThePane)
{
    if (Xdotool("version") != 0)
        GTEST_SKIP() << "xdotool is not available; the target pane is not driven";
    const std::string folder = m_folder.Join("docs") + "/Korvane/Reference Targets";
    const auto stored = [&] {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::uint32_t parent = MakeParent(0, 0, 1100, 700);
    Vst3::IPlugView* view = AttachWithTray(m_first, parent);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(RunUntil([&] { return RowSelected(parent, 0); }));

    // The blender's save button opens the name box; Return there keeps the blend as "Kick".
    ASSERT_TRUE(Click(158, 30));
    ASSERT_TRUE(RunUntil([&] { return RowSelected(parent, 0, kBlenderHeight); }));
    ASSERT_TRUE(Click(191, 150));
    // The name box's light border at the left of the strip that opened above the list.
    EXPECT_TRUE(RunUntil([&] { return (Pixel(parent, 11, 147) >> 16 & 255) > 100; }));
    std::printf("The pending target: %s\n", Screenshot("target-pane-pending.png", 820, 620).c_str());
    {
        ModalAnswer answer(server->Display(), {"key ctrl+a", "type Kick", "key Return"});
        ASSERT_TRUE(Click(110, 147));
        EXPECT_TRUE(RunUntil([&] { return stored() == std::vector<std::string>{"Kick.xqoref"}; }));
    }
    std::printf("Kick stored: %s\n", Screenshot("target-pane-kick.png", 820, 620).c_str());

    // Renamed in place on its selected row (scrolled to the bottom of the list) to a name that
    // differs only in case.
    {
        ASSERT_TRUE(RunUntil([&] { return Teal(Pixel(parent, 14, 569)); }));
        ModalAnswer answer(server->Display(), {"key ctrl+a", "type kick", "key Return"});
        ASSERT_TRUE(Click(80, 569));
        EXPECT_TRUE(RunUntil([&] { return stored() == std::vector<std::string>{"kick.xqoref"}; }));
    }
    std::printf("Renamed: %s\n", Screenshot("target-pane-renamed.png", 820, 620).c_str());

    // A second rename on the same row: the characters a file name cannot hold become dashes, and
    // the row stays selected under the stored name.
    {
        ASSERT_TRUE(RunUntil([&] { return Teal(Pixel(parent, 14, 569)); }));
        // The last click on this row may be less than the double-click time (500 ms) ago, and a
        // click that close to it is its second click, which does not start an edit.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        ModalAnswer answer(server->Display(), {"key ctrl+a", "type a/b:c", "key Return"});
        ASSERT_TRUE(Click(80, 569));
        EXPECT_TRUE(RunUntil([&] { return stored() == std::vector<std::string>{"a-b-c.xqoref"}; }))
            << (stored().empty() ? std::string("nothing") : stored().front()) << " stored; "
            << Screenshot("target-pane-renamed-failed.png", 820, 620);
    }
    EXPECT_TRUE(RunUntil([&] { return Teal(Pixel(parent, 14, 569)); }));
    std::printf("Renamed twice: %s\n", Screenshot("target-pane-renamed-twice.png", 820, 620).c_str());

    // The trash button removes the selected custom target's file without asking.
    ASSERT_TRUE(Click(125, 30));
    EXPECT_TRUE(RunUntil([&] { return stored().empty(); }));
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    view->release();
}

// The blender as a user sets it: the second target picked in the secondary pop-up menu and 30 %
// typed into the amount field; the blend saved at once holds the curve at the end of the glide,
// numpy's mix of the two factory curves, not one the glide passes through.
TEST_F(VST3RealCoreTargetPaneThreaded, ASecondaryTargetAndAnAmountTypedInBlendTheTwoCurves)
{
    if (Xdotool("version") != 0)
        GTEST_SKIP() << "xdotool is not available; the target pane is not driven";
    const std::string folder = m_folder.Join("docs") + "/Korvane/Reference Targets";
    const std::string saved = folder + "/Mix.xqoref";
    const std::uint32_t parent = MakeParent(0, 0, 1100, 700);
    Vst3::IPlugView* view = AttachWithTray(m_first, parent);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(RunUntil([&] { return RowSelected(parent, 0); }));
    ASSERT_TRUE(Click(158, 30));
    ASSERT_TRUE(RunUntil([&] { return RowSelected(parent, 0, kBlenderHeight); }));

    // The secondary pop-up opens on its current item, the first target; one down is the second.
    {
        ModalAnswer answer(server->Display(), {"key Down", "key Return"});
        ASSERT_TRUE(Click(115, 186));
        EXPECT_TRUE(RunUntil([&] { return answer.Done(); }));
    }
    // A double click in the amount field edits it in place.
    {
        ModalAnswer answer(server->Display(), {"key ctrl+a", "type 30", "key Return"});
        ASSERT_EQ(Xdotool("mousemove 144 150 click --repeat 2 --delay 80 1"), 0);
        EXPECT_TRUE(RunUntil([&] { return answer.Done(); }));
    }
    std::printf("Blended at 30 %%: %s\n", Screenshot("target-pane-blend-30.png", 820, 620).c_str());

    // Kept as "Mix" through the save button and its name box.
    ASSERT_TRUE(Click(191, 150));
    EXPECT_TRUE(RunUntil([&] { return (Pixel(parent, 11, 147) >> 16 & 255) > 100; }));
    {
        ModalAnswer answer(server->Display(), {"key ctrl+a", "type Mix", "key Return"});
        ASSERT_TRUE(Click(110, 147));
        EXPECT_TRUE(RunUntil([&] { return std::filesystem::exists(saved); }))
            << Screenshot("target-pane-mix-failed.png", 820, 620);
    }
    const std::string curves = std::string(XqTest::ConfiguredPath("XQ_RESOURCES")) + "/DSP/Target Curves/";
    const XqTest::PythonResult compared = XqTest::RunPython(
        "import sys, msgpack, numpy as np\n"
        "def curve(path):\n"
        "    r = msgpack.unpackb(open(path, 'rb').read(), raw=False, strict_map_key=False)\n"
        "    return np.array(r['targetCurve']['magnitudesSmoothed'], float)\n"
        "got, p, q = (curve(a) for a in sys.argv[1:4])\n"
        "want = 0.7 * p + 0.3 * q\n"
        "print(len(got), len(want), float(np.max(np.abs(got - want))) if len(got) == len(want) else -1)\n"
        "d = q - p\n"
        "x = float(np.dot(got - p, d) / np.dot(d, d))\n"
        "print('as a blend at', x, 'off by', float(np.max(np.abs(got - p - x * d))))\n",
        {saved, curves + "AllPurpose.msgpack", curves + "AltRock.msgpack"});
    ASSERT_EQ(compared.exitCode, 0) << compared.err;
    int n = 0, m = 0;
    double error = -1;
    ASSERT_EQ(std::sscanf(compared.out.c_str(), "%d %d %lf", &n, &m, &error), 3) << compared.out;
    EXPECT_GT(n, 0);
    EXPECT_EQ(n, m);
    EXPECT_GE(error, 0.0);
    EXPECT_LT(error, 1e-4) << compared.out;
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    view->release();
}

// The add menu's first item asks the platform's file chooser (a stand-in portal on a private bus)
// and the chosen WAV becomes a custom target while the list shows that it loads.
TEST_F(VST3RealCoreTargetPaneThreaded, AnAudioFileChosenFromTheAddMenuBecomesACustomTarget)
{
    if (Xdotool("version") != 0)
        GTEST_SKIP() << "xdotool is not available; the target pane is not driven";
    const std::string wav = m_folder.Join("Groove.wav");
    const XqTest::PythonResult made = XqTest::RunPython(
        "import sys, wave, numpy as np\n"
        "n = 44100 * 3\n"
        "t = np.arange(n) / 44100\n"
        "v = 8000 * np.sin(2 * np.pi * 110 * t) + 3000 * (np.random.default_rng(1).random(n) - 0.5)\n"
        "w = wave.open(sys.argv[1], 'wb'); w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)\n"
        "w.writeframes(np.repeat(v.astype('<i2'), 2).tobytes()); w.close()\n",
        {wav});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    PortalTest::PrivateBus bus(m_folder.Path());
    if (bus.Address().empty())
        GTEST_SKIP() << "dbus-daemon is not available or did not start; the file chooser is not answered";
    const XqTest::EnvScope session("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    PortalTest::FakePortal portal(bus.Address(), {0, {"file://" + wav}, ""});
    ASSERT_TRUE(portal.Ready());
    const std::string folder = m_folder.Join("docs") + "/Korvane/Reference Targets";
    const auto stored = [&] {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            names.push_back(entry.path().filename().string());
        return names;
    };
    const std::uint32_t parent = MakeParent(0, 0, 1100, 700);
    Vst3::IPlugView* view = AttachWithTray(m_first, parent);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(RunUntil([&] { return RowSelected(parent, 0); }));
    // The loading arc runs round the add button, brighter than the button's grey.
    const auto arc = [&] { return (Pixel(parent, 202, 17) >> 16 & 255) > 140; };
    ASSERT_FALSE(arc());
    bool arcSeen = false;
    {
        ModalAnswer answer(server->Display(), {"key Return"});
        ASSERT_TRUE(Click(195, 30));
        EXPECT_TRUE(RunUntil([&] { return portal.Calls().size() == 1; }));
    }
    EXPECT_TRUE(RunUntil([&] {
        arcSeen = arcSeen || arc();
        return stored() == std::vector<std::string>{"Groove.xqoref"};
    }, 60)) << Screenshot("target-pane-imported.png", 820, 620);
    // A short analysis can end between two looks, so the arc is reported, not required here; the
    // pane's own tests check that it shows while a load runs.
    std::printf("Loading arc %s; imported: %s\n", arcSeen ? "seen" : "not seen",
                Screenshot("target-pane-imported.png", 820, 620).c_str());
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    view->release();
}


// The shared main window's frame: the spectrum pane's border 10 units in from the editor's right
// edge, at half its height.
bool BorderAt(const std::vector<std::uint32_t>& pixels, int width, int x, int y)
{
    const std::uint32_t p = pixels[static_cast<std::size_t>(y * width + x)];
    const int r = static_cast<int>(p >> 16 & 255), g = static_cast<int>(p >> 8 & 255), b = static_cast<int>(p & 255);
    return std::abs(r - 0x2F) <= 8 && std::abs(g - 0x39) <= 8 && std::abs(b - 0x41) <= 8;
}

TEST_F(VST3RealCoreMainWindowThreaded, TheEditorMatchesItsGoldenAndRelaysOutAtEachOfThreeHostSizes)
{
    const std::uint32_t parent = MakeParent(0, 0, 1200, 900);
    Vst3::IPlugView* view = Attach(m_first, parent, 800, 600);
    ASSERT_NE(view, nullptr);
    const std::uint32_t editor = Children(parent)[0];
    ASSERT_TRUE(RunUntil([&] { return ShowsAt(parent, editor, 800, 600); }));
    const std::vector<std::uint32_t> first = Settled(parent, 800, 600);
    ASSERT_TRUE(BorderAt(first, 800, 800 - 11, 300));
    const std::string shot = Screenshot("main-window.png", 800, 600);
    std::printf("The editor: %s\n", shot.c_str());
    ExpectGolden(shot, "main-window.png");

    const std::pair<int, int> steps[] = {{900, 650}, {1020, 700}, {1150, 820}};
    for (const auto& [width, height] : steps) {
        Vst3::ViewRect rect{0, 0, width, height};
        ASSERT_EQ(view->onSize(&rect), Vst3::kResultOk);
        // Painted to its new edges and not beyond; the pane's border follows the right edge.
        EXPECT_TRUE(RunUntil([&, w = width, h = height] {
            if (!ShowsAt(parent, editor, w, h) || Count(parent, 1200, 900).second != 1200 * 900 - w * h)
                return false;
            const std::vector<std::uint32_t> now = Pixels(parent, w, h);
            return BorderAt(now, w, w - 11, h / 2) && !BorderAt(now, w, 800 - 11, h / 2);
        })) << width << " x " << height << ": " << Screenshot("main-window-step.png", 1200, 900);
    }
    std::printf("The editor at 1150 x 820: %s\n", Screenshot("main-window-1150x820.png", 1200, 900).c_str());
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    view->release();
}

// The bypass pane over the spectrum, read from the pixels: with the built-in equalizer bypassed
// every pixel of the spectrum display is (19, 22, 26) at 60 % over what it shows otherwise.
TEST_F(VST3RealCoreMainWindowThreaded, TheBypassedEqualizerDimsTheSpectrumWithTheBypassPane)
{
    StartProcessing();
    const Vst3::ParamID bypass = ParameterNamed("EQ Bypass");
    const std::uint32_t parent = MakeParent(0, 0, 1200, 900);
    // Inside the spectrum display: below the header and the pane's top, above its rulers.
    const int left = 30, top = 60, width = 740, height = 460;
    std::vector<std::vector<std::uint32_t>> seen;
    for (const double value : {0.0, 1.0, 0.0}) {
        Automate(bypass, value);
        Vst3::IPlugView* view = Attach(m_first, parent, 800, 600);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(RunUntil([&] { return ShowsAt(parent, Children(parent)[0], 800, 600); }));
        const std::vector<std::uint32_t> all = Settled(parent, 800, 600);
        std::vector<std::uint32_t> area;
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x)
                area.push_back(all[static_cast<std::size_t>(y * 800 + x)]);
        seen.push_back(area);
        std::printf("Bypass %g: %s\n", value,
                    Screenshot(value > 0.5 ? "main-window-bypassed.png" : "main-window-active.png", 800, 600).c_str());
        ASSERT_EQ(view->removed(), Vst3::kResultOk);
        view->release();
    }
    EXPECT_EQ(seen[0], seen[2]) << "the pane stayed after the bypass ended";
    // Host automation while the editor is open: the footer mirrors the equalizer's bypass into
    // "Main Bypass", which shows the pane.
    {
        Vst3::IPlugView* view = Attach(m_first, parent, 800, 600);
        ASSERT_NE(view, nullptr);
        const auto area = [&] {
            const std::vector<std::uint32_t> all = Pixels(parent, 800, 600);
            std::vector<std::uint32_t> part;
            for (int y = top; y < top + height && !all.empty(); ++y)
                for (int x = left; x < left + width; ++x)
                    part.push_back(all[static_cast<std::size_t>(y * 800 + x)]);
            return part;
        };
        EXPECT_TRUE(RunUntil([&] { return area() == seen[0]; }));
        Automate(bypass, 1.0);
        EXPECT_TRUE(RunUntil([&] { return area() == seen[1]; }))
            << Screenshot("main-window-automated.png", 800, 600);
        Automate(bypass, 0.0);
        ASSERT_EQ(view->removed(), Vst3::kResultOk);
        view->release();
    }
    // Per channel, bypassed = alpha x pane + (1 - alpha) x unbypassed: a straight line whose slope
    // gives the pane's alpha and whose intercept its colour.
    const int pane[3] = {19, 22, 26};
    for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (std::size_t i = 0; i < seen[0].size(); ++i) {
            const double x = static_cast<double>(seen[0][i] >> shift & 255), y = static_cast<double>(seen[1][i] >> shift & 255);
            n += 1;
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        ASSERT_GT(n * sxx - sx * sx, 0.0) << "nothing but the background under the pane";
        const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        const double intercept = (sy - slope * sx) / n;
        EXPECT_NEAR(1.0 - slope, 0.6, 0.02) << "channel " << c;
        // A layer premultiplied twice shows the right alpha but too dark a colour (11 for 19).
        EXPECT_NEAR(intercept / (1.0 - slope), pane[c], 3.0) << "channel " << c;
        std::printf("Channel %d: alpha %.3f, pane colour %.1f (set %d)\n", c, 1.0 - slope, intercept / (1.0 - slope),
                    pane[c]);
    }
}

// Both trays a user can open, opened as a user does: the header's target button widens the editor
// by the target menu tray at its left, then the footer's "Extra Meters" button makes it taller by
// the meters tray under the footer.
TEST_F(VST3RealCoreMainWindowThreaded, TheEditorWithBothTraysOpenMatchesItsGolden)
{
    if (Xdotool("version") != 0)
        GTEST_SKIP() << "xdotool is not available; the trays are not opened";
    const std::uint32_t parent = MakeParent(0, 0, 1200, 900);
    Vst3::IPlugView* view = Attach(m_first, parent, 800, 600);
    ASSERT_NE(view, nullptr);
    const std::uint32_t editor = Children(parent)[0];
    ASSERT_TRUE(RunUntil([&] { return ShowsAt(parent, editor, 800, 600); }));
    // The target button in the header, then (with the body moved right by the tray) the footer's
    // first button.
    ASSERT_EQ(Xdotool("mousemove 445 19 click 1"), 0);
    ASSERT_TRUE(RunUntil([&] { return ShowsAt(parent, editor, 1020, 600); }))
        << Screenshot("main-window-trays-failed.png", 1200, 900);
    ASSERT_EQ(Xdotool("mousemove 290 577 click 1"), 0);
    ASSERT_TRUE(RunUntil([&] { return ShowsAt(parent, editor, 1020, 675); }))
        << Screenshot("main-window-trays-failed.png", 1200, 900);
    ASSERT_EQ(Xdotool("mousemove 1150 880"), 0);
    const std::vector<std::uint32_t> pixels = Settled(parent, 1020, 675);
    // The spectrum pane's border stays 10 units in from the right edge, above the meters tray.
    EXPECT_TRUE(BorderAt(pixels, 1020, 1020 - 11, 300));
    const std::string shot = Screenshot("main-window-trays.png", 1020, 675);
    std::printf("The editor with both trays: %s\n", shot.c_str());
    ExpectGolden(shot, "main-window-trays.png");
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    view->release();
}

// The host's content scale alone: the desktop names none and the screen's size says 96.
class VST3RealCoreMainWindowAtScale2Threaded : public VST3RealCoreMainWindow {
protected:
    static void SetUpTestSuite() { server = new X11Test::XvfbServer(96, "2400x1600x24", false); }
};

TEST_F(VST3RealCoreMainWindowAtScale2Threaded, TheEditorAtContentScale2MatchesItsGolden)
{
    const std::uint32_t parent = MakeParent(0, 0, 2000, 1400);
    Vst3::IPlugViewContentScaleSupport* scale = nullptr;
    Vst3::IPlugView* view = AttachAtScale2(parent, scale);
    ASSERT_NE(view, nullptr);
    const std::uint32_t editor = Children(parent)[0];
    ASSERT_TRUE(RunUntil([&] { return Size(editor) == std::make_pair(1600, 1200); }));
    const std::vector<std::uint32_t> pixels = Settled(parent, 1600, 1200);
    EXPECT_TRUE(BorderAt(pixels, 1600, 1600 - 21, 600));
    const std::string shot = Screenshot("main-window@2x.png", 1600, 1200);
    std::printf("The editor at scale 2: %s\n", shot.c_str());
    ExpectGolden(shot, "main-window@2x.png");
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    scale->release();
    view->release();
}

// A host that holds the editor's window at its own size, as a socket does, and names that size
// again whenever the window leaves it: at an odd number of pixels at scale 2 (half a unit) the
// editor keeps the host's size instead of trading sizes with it for ever, and the usage-data card
// and its dimming stay over it.
TEST_F(VST3RealCoreMainWindowAtScale2Threaded, TheUsageDataCardStaysOverAnEditorTheHostHoldsAtOddPixels)
{
    const XqCore::Private::ConfigFileImpl settings("SOFTWARE/Korvane/VLT3");
    settings.DeleteValue("AnalyticsDecisionMade");
    const std::uint32_t parent = MakeParent(0, 0, 1700, 1300);
    Vst3::IPlugViewContentScaleSupport* scale = nullptr;
    Vst3::IPlugView* view = AttachAtScale2(parent, scale);
    ASSERT_NE(view, nullptr);
    const std::uint32_t editor = Children(parent)[0];
    ASSERT_TRUE(RunUntil([&] { return Size(editor) == std::make_pair(1600, 1200); }));
    Settled(parent, 1600, 1200);
    // The card's face (its image at a place it holds no text: 180 units left of its centre, 80
    // below), and the dimming: the card's overlay, RGB 19, 22, 26 at 0.8, over the background.
    const auto near = [](std::uint32_t p, double r, double g, double b, double tolerance) {
        return std::abs(static_cast<double>(p >> 16 & 255) - r) <= tolerance &&
               std::abs(static_cast<double>(p >> 8 & 255) - g) <= tolerance &&
               std::abs(static_cast<double>(p & 255) - b) <= tolerance;
    };
    const double dimmed[3] = {0.8 * 19 + 0.2 * (kBackground >> 16 & 255), 0.8 * 22 + 0.2 * (kBackground >> 8 & 255),
                              0.8 * 26 + 0.2 * (kBackground & 255)};
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1603, 1203}, {1605, 1200}, {1600, 1201}}) {
        int namings = 0;
        const auto hold = [&] {
            const std::uint32_t size[] = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
            xcb_configure_window(peer, editor, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
            xcb_flush(peer);
            // As a socket's host does, it names the size once the editor has been told of it.
            for (int turn = 0; turn < 5; ++turn)
                frame->RunOnce(20);
            Vst3::ViewRect held{0, 0, width, height};
            EXPECT_EQ(view->onSize(&held), Vst3::kResultOk);
            ++namings;
        };
        hold();
        int kept = 0;
        ASSERT_TRUE(RunUntil([&] {
            if (Size(editor) != std::make_pair(width, height)) {
                kept = 0;
                hold();
                return false;
            }
            return ++kept >= 20;
        })) << width << " x " << height << ": the host named its size " << namings << " times";
        const std::vector<std::uint32_t> pixels = Settled(parent, width, height);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width * height));
        const std::string shot = Screenshot("card-held-" + std::to_string(width) + "x" + std::to_string(height) + ".png",
                                            width, height);
        const std::uint32_t face = pixels[static_cast<std::size_t>((height / 2 + 160) * width + width / 2 - 360)];
        EXPECT_TRUE(near(face, 30, 33, 39, 3)) << width << " x " << height << ": " << std::hex << face << "; see " << shot;
        const std::uint32_t veil = pixels[static_cast<std::size_t>((height - 10) * width + 10)];
        EXPECT_TRUE(near(veil, dimmed[0], dimmed[1], dimmed[2], 1.5))
            << width << " x " << height << ": " << std::hex << veil << "; see " << shot;
    }
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    scale->release();
    view->release();
}

TEST_F(VST3RealCoreMainWindowAtScale2Threaded, TheEditorWithBothTraysOpenAtContentScale2MatchesItsGolden)
{
    if (Xdotool("version") != 0)
        GTEST_SKIP() << "xdotool is not available; the trays are not opened";
    const std::uint32_t parent = MakeParent(0, 0, 2400, 1600);
    Vst3::IPlugViewContentScaleSupport* scale = nullptr;
    Vst3::IPlugView* view = AttachAtScale2(parent, scale);
    ASSERT_NE(view, nullptr);
    const std::uint32_t editor = Children(parent)[0];
    ASSERT_TRUE(RunUntil([&] { return Size(editor) == std::make_pair(1600, 1200); }));
    Settled(parent, 1600, 1200);
    ASSERT_EQ(Xdotool("mousemove 890 38 click 1"), 0);
    ASSERT_TRUE(RunUntil([&] { return Size(editor) == std::make_pair(2040, 1200); }))
        << Screenshot("main-window-trays-failed@2x.png", 2400, 1600);
    ASSERT_EQ(Xdotool("mousemove 580 1154 click 1"), 0);
    ASSERT_TRUE(RunUntil([&] { return Size(editor) == std::make_pair(2040, 1350); }))
        << Screenshot("main-window-trays-failed@2x.png", 2400, 1600);
    ASSERT_EQ(Xdotool("mousemove 2300 1550"), 0);
    const std::vector<std::uint32_t> pixels = Settled(parent, 2040, 1350);
    EXPECT_TRUE(BorderAt(pixels, 2040, 2040 - 21, 600));
    const std::string shot = Screenshot("main-window-trays@2x.png", 2040, 1350);
    std::printf("The editor with both trays at scale 2: %s\n", shot.c_str());
    ExpectGolden(shot, "main-window-trays@2x.png");
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    scale->release();
    view->release();
}

// The footer's bypass button clicked in the host: one gesture on the equalizer's bypass parameter
// (begin, perform, end), as the host's component handler sees it, each way.
TEST_F(VST3RealCoreMainWindowThreaded, TheFooterBypassButtonIsOneGestureForTheHost)
{
    if (Xdotool("version") != 0)
        GTEST_SKIP() << "xdotool is not available; the footer is not clicked";
    StartProcessing();
    const Vst3::ParamID bypass = ParameterNamed("EQ Bypass");
    const std::uint32_t parent = MakeParent(0, 0, 1200, 900);
    Vst3::IPlugView* view = Attach(m_first, parent, 800, 600);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(RunUntil([&] { return ShowsAt(parent, Children(parent)[0], 800, 600); }));
    Settled(parent, 800, 600);
    const std::string id = std::to_string(bypass);
    for (const char* value : {"1.0000", "0.0000"}) {
        m_first.handler->calls.clear();
        ASSERT_EQ(Xdotool("mousemove 236 577 click 1 mousemove 1150 880"), 0);
        EXPECT_TRUE(RunUntil([&] {
            const auto& calls = m_first.handler->calls;
            return std::find(calls.begin(), calls.end(), "end " + id) != calls.end();
        })) << Screenshot("footer-bypass-click.png", 800, 600);
        std::vector<std::string> gesture;
        for (const std::string& call : m_first.handler->calls) {
            const std::size_t space = call.find(' ');
            const std::string rest = call.substr(space + 1);
            if (call.rfind("restart", 0) != 0 && rest.substr(0, rest.find(' ')) == id)
                gesture.push_back(call);
        }
        EXPECT_EQ(gesture, (std::vector<std::string>{"begin " + id, "perform " + id + " " + value, "end " + id}));
        EXPECT_EQ(m_first.controller->getParamNormalized(bypass), std::atof(value));
    }
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    view->release();
}

// A fresh instance whose user has not answered the usage-data question: its editor opens with the
// question's card over it; "Don't Share" takes the card away, the instance records the answer in
// its settings, and the next editor opens without the card.
TEST_F(VST3RealCoreMainWindowThreaded, TheUsageDataQuestionIsAskedOnceOverTheEditor)
{
    if (Xdotool("version") != 0)
        GTEST_SKIP() << "xdotool is not available; the question is not answered";
    const XqCore::Private::ConfigFileImpl settings("SOFTWARE/Korvane/VLT3");
    settings.DeleteValue("AnalyticsDecisionMade");
    const std::uint32_t parent = MakeParent(0, 0, 1200, 900);
    const auto open = [&] {
        Vst3::IPlugView* view = Attach(m_first, parent, 800, 600);
        EXPECT_TRUE(view && RunUntil([&] { return ShowsAt(parent, Children(parent)[0], 800, 600); }));
        return view;
    };
    Vst3::IPlugView* view = open();
    ASSERT_NE(view, nullptr);
    const std::vector<std::uint32_t> asked = Settled(parent, 800, 600);
    std::printf("The question: %s\n", Screenshot("main-window-opt-in.png", 800, 600).c_str());
    // The card's face is lighter than the dimmed spectrum around it.
    const auto grey = [](std::uint32_t p) { return static_cast<int>(p >> 16 & 255); };
    EXPECT_GT(grey(asked[static_cast<std::size_t>(160 * 800 + 400)]), grey(asked[static_cast<std::size_t>(160 * 800 + 100)]) + 8);
    EXPECT_FALSE(settings.GetBool("AnalyticsDecisionMade", false));

    ASSERT_EQ(Xdotool("mousemove 308 456 click 1"), 0);
    ASSERT_EQ(Xdotool("mousemove 1150 880"), 0);
    EXPECT_TRUE(RunUntil([&] { return settings.GetBool("AnalyticsDecisionMade", false); }));
    const std::vector<std::uint32_t> answered = Settled(parent, 800, 600);
    EXPECT_NE(answered, asked);
    std::printf("Answered: %s\n", Screenshot("main-window-opt-in-answered.png", 800, 600).c_str());
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    view->release();

    // Asked no more: the editor opens as it was left.
    view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(RunUntil([&] { return Pixels(parent, 800, 600) == answered; }))
        << Screenshot("main-window-opt-in-again.png", 800, 600);
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    view->release();
}

} // namespace


namespace {

// The editor's header driven with the pointer in the host: the view radios change the mode the
// instance keeps (read back from its state), the capture button follows a capture it starts and
// cancels, the target button opens and closes the tray, and Help hands the help page to the
// desktop's opener (a recording stand-in first on PATH).
class VST3RealCoreHeaderThreaded : public VST3RealCoreMainWindow {
protected:
    // Where the header puts its controls in an 800-unit editor.
    static constexpr int kHeaderY = 19;
    static constexpr int kFineX = 229, kDeltaX = 270, kBroadX = 314, kTargetX = 445, kCaptureX = 610, kOptionsX = 676,
                         kHelpX = 705;

    void SetUp() override
    {
        m_opened = m_folder.Join("opened.txt");
        const std::string bin = m_folder.Join("bin");
        std::filesystem::create_directories(bin);
        const std::string opener = bin + "/xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << m_opened << "'\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        m_path.emplace("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));
        VST3RealCoreMainWindow::SetUp();
    }
    // A value of the "Plumb Line UI" node in the instance's saved state; -1 when not found.
    int UIValue(const std::string& name)
    {
        const std::string file = m_folder.Join("state.bin");
        const std::vector<std::uint8_t> bytes = State(m_first);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        const XqTest::PythonResult read = XqTest::RunPython(
            "import sys, re, zlib\n"
            "b = open(sys.argv[1], 'rb').read()\n"
            "for i in range(len(b)):\n"
            "    if b[i] == 0x78:\n"
            "        try:\n"
            "            t = zlib.decompressobj().decompress(b[i:]).decode('utf-8', 'replace'); break\n"
            "        except zlib.error: pass\n"
            "m = re.search('\"' + re.escape(sys.argv[2]) + '\"\\\\s*:\\\\s*\\\\{[^}]*\"Value\"\\\\s*:\\\\s*(\\\\w+)', t)\n"
            "v = m.group(1) if m else '-1'\n"
            "print({'true': 1, 'false': 0}.get(v, v))\n",
            {file, name});
        EXPECT_EQ(read.exitCode, 0) << read.err;
        return read.exitCode == 0 ? std::atoi(read.out.c_str()) : -1;
    }
    bool Click(int x, int y)
    {
        return Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1") == 0 &&
               Xdotool("mousemove 1150 880") == 0;
    }
    std::vector<std::uint32_t> Area(std::uint32_t window, int x, int y, int width, int height)
    {
        const std::vector<std::uint32_t> all = Pixels(window, x + width, y + height);
        std::vector<std::uint32_t> part;
        for (int row = y; row < y + height && !all.empty(); ++row)
            for (int column = x; column < x + width; ++column)
                part.push_back(all[static_cast<std::size_t>(row * (x + width) + column)]);
        return part;
    }
    std::string Opened() const
    {
        std::ifstream in(m_opened);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string m_opened;
    std::optional<XqTest::EnvScope> m_path;
};

TEST_F(VST3RealCoreHeaderThreaded, TheModesCaptureTargetButtonAndHelpWorkInsideTheHost)
{
    if (Xdotool("version") != 0)
        GTEST_SKIP() << "xdotool is not available; the header is not driven";
    XqCore::Private::ConfigFileImpl("SOFTWARE/Korvane/VLT3").SetString("HelpPageURL", "https://help.example.test/veltrane");
    StartProcessing();
    const std::uint32_t parent = MakeParent(0, 0, 1200, 900);
    Vst3::IPlugView* view = Attach(m_first, parent, 800, 600);
    ASSERT_NE(view, nullptr);
    const std::uint32_t editor = Children(parent)[0];
    ASSERT_TRUE(RunUntil([&] { return ShowsAt(parent, editor, 800, 600); }));
    Settled(parent, 800, 600);
    ASSERT_EQ(UIValue("Plumb Line Mode"), 0);

    // Broad, Delta, Fine: the instance keeps the mode each one selects; the lit one changes.
    const std::vector<std::uint32_t> fineLit = Area(parent, kFineX - 20, 6, 130, 26);
    const struct {
        int x, mode;
    } radios[] = {{kBroadX, 1}, {kDeltaX, 2}, {kFineX, 0}, {kFineX, 0}};
    for (const auto& radio : radios) {
        ASSERT_TRUE(Click(radio.x, kHeaderY));
        EXPECT_TRUE(RunUntil([&] { return UIValue("Plumb Line Mode") == radio.mode; })) << radio.x;
        EXPECT_TRUE(RunUntil([&] { return (Area(parent, kFineX - 20, 6, 130, 26) == fineLit) == (radio.mode == 0); }))
            << radio.x << ": " << Screenshot("header-modes.png", 800, 600);
    }

    // The capture button starts a capture (it then shows Cancel) and cancels it again.
    const std::vector<std::uint32_t> idle = Area(parent, kCaptureX - 40, 6, 80, 26);
    ASSERT_TRUE(Click(kCaptureX, kHeaderY));
    EXPECT_TRUE(RunUntil([&] { return Area(parent, kCaptureX - 40, 6, 80, 26) != idle; }));
    std::printf("Capturing: %s\n", Screenshot("header-capture-started.png", 800, 600).c_str());
    ASSERT_TRUE(Click(kCaptureX, kHeaderY));
    EXPECT_TRUE(RunUntil([&] { return Area(parent, kCaptureX - 40, 6, 80, 26) == idle; }))
        << Screenshot("header-capture-cancelled.png", 800, 600);

    // The target button opens the tray, asking the host for 220 units more, and closes it.
    frame->resizeRequests.clear();
    ASSERT_TRUE(Click(kTargetX, kHeaderY));
    EXPECT_TRUE(RunUntil([&] { return ShowsAt(parent, editor, 1020, 600); }));
    ASSERT_FALSE(frame->resizeRequests.empty());
    EXPECT_EQ(frame->resizeRequests.back().right - frame->resizeRequests.back().left, 1020);
    EXPECT_EQ(UIValue("Show Target Menu"), 1);
    // The body moved right by the tray's width.
    ASSERT_TRUE(Click(kTargetX + 220, kHeaderY));
    EXPECT_TRUE(RunUntil([&] { return ShowsAt(parent, editor, 800, 600); }));
    EXPECT_EQ(frame->resizeRequests.back().right - frame->resizeRequests.back().left, 800);
    EXPECT_EQ(UIValue("Show Target Menu"), 0);

    // Help opens the page the settings name, through the desktop's opener.
    ASSERT_TRUE(Click(kHelpX, kHeaderY));
    EXPECT_TRUE(RunUntil([&] { return Opened() == "https://help.example.test/veltrane\n"; })) << Opened();
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    view->release();
}

} // namespace

namespace {

// The trays and the options dialog as a user opens and closes them: the editor grows by each tray
// and shrinks back by it, and the options button shows and hides the "Options" window.
TEST_F(VST3RealCoreHeaderThreaded, TraysAndOptionsOpenAndCloseAsTheUserClicks)
{
    if (Xdotool("version") != 0)
        GTEST_SKIP() << "xdotool is not available; the editor is not driven";
    const std::uint32_t parent = MakeParent(0, 0, 1200, 900);
    Vst3::IPlugView* view = Attach(m_first, parent, 800, 600);
    ASSERT_NE(view, nullptr);
    const std::uint32_t editor = Children(parent)[0];
    ASSERT_TRUE(RunUntil([&] { return ShowsAt(parent, editor, 800, 600); }));
    // The pointer through the EQ pane and out once, so its curve shows the dimmed look it keeps
    // from then on.
    ASSERT_EQ(Xdotool("mousemove 400 300"), 0);
    Settled(parent, 800, 600);
    ASSERT_EQ(Xdotool("mousemove 1150 880"), 0);
    Settled(parent, 800, 600);
    const std::vector<std::uint32_t> closed = Settled(parent, 800, 600);
    // The target button (it moves right with the body while the tray shows), then Extra Meters.
    const struct {
        int x, y, width, height;
    } steps[] = {{kTargetX, kHeaderY, 1020, 600}, {290, 577, 1020, 675}, {kTargetX + 220, kHeaderY, 800, 675},
                 {70, 577, 800, 600}};
    for (const auto& step : steps) {
        ASSERT_TRUE(Click(step.x, step.y));
        EXPECT_TRUE(RunUntil([&] { return ShowsAt(parent, editor, step.width, step.height); }))
            << step.width << " x " << step.height << ": " << Screenshot("trays-step.png", 1200, 900);
    }
    // As it was before the trays opened.
    EXPECT_TRUE(RunUntil([&] { return Pixels(parent, 800, 600) == closed; }))
        << Screenshot("trays-closed-again.png", 1200, 900);

    const auto optionsShown = [&] { return Shown("Options").has_value(); };
    ASSERT_FALSE(optionsShown());
    ASSERT_TRUE(Click(kOptionsX, kHeaderY));
    EXPECT_TRUE(RunUntil(optionsShown)) << Screenshot("options-shown.png", 1200, 900);
    ASSERT_TRUE(Click(kOptionsX, kHeaderY));
    EXPECT_TRUE(RunUntil([&] { return !optionsShown(); })) << Screenshot("options-hidden.png", 1200, 900);
    ASSERT_EQ(view->removed(), Vst3::kResultOk);
    view->release();
}

} // namespace
