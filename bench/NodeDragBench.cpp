/*
 * Measures how much work a single step of dragging an equalizer node causes, set against a plain
 * loop of biquad designs. Editor wires the chain once: the band parameters feed an EQController,
 * the node delegate and the curve reporter both work on that controller, and a handler on the
 * reporter's change signal fetches the coefficients of all bands. The drag benchmark then moves
 * one node inside a begin and end pair and counts heap allocations per move. The comparison starts
 * from the same frequencies, gains and Q but keeps everything in local arrays.
 */
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "controller/ParamMemory.h"
#include "dsp/filters/IIRDesign.h"
#include "editor/eq/EQCurveViewReporterImpl.h"
#include "editor/eqcontrol/BandCoefficients.h"
#include "editor/eqcontrol/BuiltInEqualizerViewController.h"
#include "editor/rodedo/EQBandController.h"
#include "editor/rodedo/EQNode.h"
#include "editor/rodedo/EQNodeViewDelegate.h"
#include "glass/plot/NodeView.h"
#include "tools/testsupport/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

// One move of a node drag over an 8-band equalizer, end to end: the delegate writes the band's
// gain and frequency, the parameters notify the curve reporter, and the curve's consumer asks the
// reporter for every band's coefficients, which the band designer computes as the display's does.
// The peer designs 8 cookbook peaking biquads for the same bands in a plain loop.
namespace {

constexpr int kBands = 8;
constexpr float kRate = 48000.0f;

// The parameters of one band. The controller receives their addresses, so they must neither move
// nor be destroyed while it is in use.
struct BandParams {
    Controller::FloatParamMemory frequency{1000.0f, {20.0f, 20000.0f}};
    Controller::FloatParamMemory gain{0.0f, {-30.0f, 15.0f}};
    Controller::FloatParamMemory q{1.2f, {0.1f, 10.0f}};
    Controller::EnumParamMemory shape{0, value_range<unsigned int>{0, 22}, std::vector<XqCore::Private::String>{}};
    Controller::BoolParamMemory enable{true};
    Controller::BoolParamMemory visible{true};
    Controller::BoolParamMemory isStatic{true};
};

struct Editor {
    Editor()
    {
        // The shape look-ups of the band designs.
        Controller::InstallEqualizerViewControllers();
        std::vector<Rodedo::EQBandControllerOptions> options(kBands);
        for (int i = 0; i < kBands; ++i) {
            BandParams& p = params[static_cast<std::size_t>(i)];
            // Bands are spaced by a factor of 2.2: 40 Hz, 88 Hz, up to about 9977 Hz for the
            // eighth. A ninth would land near 21950 Hz, above the parameter's 20000 Hz limit.
            p.frequency.SetValue(40.0f * std::pow(2.2f, static_cast<float>(i)));
            // Even bands boost and odd bands cut, so no band starts flat. BM_CookbookBiquads
            // repeats both formulas and has to follow a change here.
            p.gain.SetValue(i % 2 ? -6.0f : 6.0f);
            Rodedo::EQBandControllerOptions& o = options[static_cast<std::size_t>(i)];
            o.frequency = &p.frequency;
            o.gain = &p.gain;
            o.q = &p.q;
            o.shape = &p.shape;
            o.enable = &p.enable;
            o.visible = &p.visible;
            o.isStatic = &p.isStatic;
        }
        eq = std::make_shared<Rodedo::EQController>(std::move(options));
        freq->SetLimits({0.0f, 48000.0f});
        freq->SetScaleType(UI::FREQ_SCALE_LOG);
        // The pixel extents, 1000 here and 400 for the magnitude scale, match the size of the
        // view's rectangle; change them together.
        freq->SetPixelExtent(1000);
        freq->SetLaneCount(1);
        freq->SetRange({20.0f, 20000.0f});
        mag->SetPixelExtent(400);
        mag->SetRange({-30.0f, 30.0f});
        delegate = std::make_shared<Rodedo::EQNodeViewDelegate>(eq, Rodedo::DisplayOptions{});
        delegate->InitScales(mag, freq);
        view->SetDelegate(delegate);
        // The reporter gets a raw controller pointer and a callback that captures this, so the
        // Editor has to stay in place and keep eq alive.
        reporter = std::make_shared<Pellmar::EQCurveViewReporterImpl>(
            Rodedo::EQCurveViewOptions{}, eq.get(), nullptr,
            [this](int band, double gain, double frequency, DSP::IIRDesign* d) {
                return Controller::ComputeModelBandCoefficients(eq.get(), band, static_cast<float>(gain),
                                                                static_cast<float>(frequency), kRate, d);
            },
            [] { return false; }, nullptr);
        // What the curve view does on a band change: the band, then the composite of all of them.
        (void)reporter->FilterChanged.Connect(token, [this](int) {
            // The handler ignores which band changed and asks for all eight, so each firing of the
            // signal costs eight look-ups. The one design object is lent to each in turn.
            for (int i = 0; i < kBands; ++i)
                benchmark::DoNotOptimize(reporter->GetFilterCoefficients(i, &design).sections.data());
        });
    }

    // Declared first so that it is destroyed last, after the controller and reporter that hold
    // pointers into it. The token at the end goes first, before the design the handler uses.
    std::array<BandParams, kBands> params;
    std::shared_ptr<Rodedo::EQController> eq;
    std::shared_ptr<UI::FreqScale> freq = std::make_shared<UI::FreqScale>("f");
    std::shared_ptr<UI::MagScale> mag = std::make_shared<UI::MagScale>("m");
    std::shared_ptr<Rodedo::EQNodeViewDelegate> delegate;
    std::shared_ptr<Glass::NodeView> view = Glass::View::Make<Glass::NodeView>(Glass::View::Rect(0, 0, 1000, 400));
    std::shared_ptr<Pellmar::EQCurveViewReporterImpl> reporter;
    DSP::IIRDesign design{kRate};
    Trackable token;
};

void BM_NodeDragMove(benchmark::State& state)
{
    Editor editor;
    // Zero-based, so this is the fourth band, which starts at about 426 Hz and -6 dB.
    Rodedo::EQNode& node = *editor.delegate->GetBandNode(3);
    (void)editor.delegate->WillBeginMovingNode(*editor.view, node);
    std::size_t allocations = 0;
    int step = 0;
    for (auto _ : state) {
        // Back and forth over a fifth of the view, so every move changes both values.
        const float t = static_cast<float>(step++ % 200) / 200.0f;
        // Runs from (0.4, 0.3) to about (0.599, 0.698) in 200 steps, then jumps back to the start,
        // so one move in 200 is a large one.
        const Glass::NodeViewDelegate::Point to{0.4f + 0.2f * t, 0.3f + 0.4f * t};
        XqTest::AllocationCounter counter;
        // Though named as a constraint, this is the call that applies the move and sets off the
        // whole notification chain. The counter is created just before it, so only its allocations
        // are counted.
        benchmark::DoNotOptimize(editor.delegate->ConstrainNodePosition(*editor.view, node, to));
        allocations += counter.Count();
    }
    // Closes the move begun before the loop. Both ends lie outside the timing, so the figures
    // cover the moves alone.
    editor.delegate->DidEndMovingNode(*editor.view, node);
    state.counters["allocs_per_move"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

// Cookbook peaking equalizers, b0 b1 b2 a0 a1 a2 each.
void BM_CookbookBiquads(benchmark::State& state)
{
    std::array<float, kBands> frequency{}, gain{};
    for (int i = 0; i < kBands; ++i) {
        frequency[static_cast<std::size_t>(i)] = 40.0f * std::pow(2.2f, static_cast<float>(i));
        gain[static_cast<std::size_t>(i)] = i % 2 ? -6.0f : 6.0f;
    }
    std::array<double, 6 * kBands> out{};
    int step = 0;
    for (auto _ : state) {
        // Sweeps the dragged band from -30 dB to 9.8 dB in steps of 0.2, so the input differs
        // between iterations. Its frequency stays fixed, and all eight bands are designed again
        // each time.
        gain[3] = -30.0f + static_cast<float>(step++ % 200) * 0.2f;
        for (int i = 0; i < kBands; ++i) {
            // The square root of the linear gain, hence 40 and not 20: 6 dB gives about 1.41.
            // Numerator and denominator each take one factor of it, and their ratio at the centre
            // frequency is a squared, about 2.0.
            const double a = std::pow(10.0, gain[static_cast<std::size_t>(i)] / 40.0);
            const double w = 2.0 * std::numbers::pi * frequency[static_cast<std::size_t>(i)] / kRate;
            // 1.2 is the Q that BandParams starts with; keep the two equal.
            const double alpha = std::sin(w) / (2.0 * 1.2);
            double* c = &out[static_cast<std::size_t>(6 * i)];
            // The six values are left unnormalised, with no division by a0. At 0 dB a is 1 and the
            // numerator equals the denominator, which is a flat response.
            c[0] = 1.0 + alpha * a;
            c[1] = -2.0 * std::cos(w);
            c[2] = 1.0 - alpha * a;
            c[3] = 1.0 + alpha / a;
            c[4] = c[1];
            c[5] = 1.0 - alpha / a;
        }
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BM_NodeDragMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CookbookBiquads)->Unit(benchmark::kMicrosecond);

} // namespace
