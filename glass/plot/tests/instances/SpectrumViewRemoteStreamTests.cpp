// A spectrum view in the editor of one plug-in instance draws the equalized audio of another
// instance in the same process, reached through the "remote" node of its own value tree.
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/meters/SmoothMultiSpectrumUI.h"
#include "dsp/meters/DataStreamResult.h"
#include "dsp/meters/MeterSubscriberSentry.h"
#include "glass/core/tests/GlassScene.h"
#include "glass/plot/PlotPropertyTypes.h"
#include "glass/plot/SpectrumView.h"
#include "glass/plot/tests/SpectrumScales.h"
#include "glass/plot/tests/TwoToneSpectrum.h"
#include "messaging/IPCInterfaceImpl.h"
#include "messaging/RemoteMeterResultProvider.h"
#include "messaging/tests/CoreInstances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <vector>

namespace SpectrumViewRemoteStreamTest {
namespace {

using namespace InstanceTest;
namespace SP = Glass::SpectrumProperties;
using XqCore::Private::String;
using RemoteStream = RemoteKVC::RemoteMeterResultProvider<DSP::Meter::DataStreamResult>;

// The equalizer's stream as the instance's own spectrum views name it, with the suffix they add.
const String kEQStream = "meter.EQ.SmoothNDimAudioDataStream";

class SpectrumViewRemoteStreamThreaded : public CoreInstances {};

// A processes the tones while B's editor shows a spectrum view on A's equalizer stream: B holds the
// subscription, as its context holds that of a linked instance's audio, and its editor's canvas has
// B's value tree as an opened editor gets it. The peaks lie where numpy puts them; an empty key
// path lets go of the stream while B's subscription stays.
TEST_F(SpectrumViewRemoteStreamThreaded, SecondInstanceDrawsTheFirstOnesTonesUntilThePathIsCleared)
{
    Instance& a = Create();
    Instance& b = Create();
    ASSERT_TRUE(a.tick && b.tick);
    ASSERT_NE(a.Local<DSP::Meter::DataStreamResult>(kEQStream), nullptr);
    const Util::Uuid uuidA = a.GetIPC().GetPublisherUUID();
    std::shared_ptr<Context::IPCSubscription> subscription =
        b.GetIPC().Subscribe(uuidA, {Context::IPCRequestKind::DataStream, kEQStream});
    ASSERT_TRUE(subscription) << "A does not publish its equalizer's stream";
    auto* remote = subscription->Get<DSP::Meter::MeterResultProvider<DSP::Meter::DataStreamResult>>();
    auto* counted = dynamic_cast<RemoteStream*>(remote);
    ASSERT_NE(counted, nullptr);
    EXPECT_EQ(remote->GetSamplingRate(), kRate);

    GlassTest::Scene scene;
    for (const auto& [key, value] : *b.GetContext().GetValueTree())
        if (key != "dsp")
            scene.canvas.AddChild(key.View(), value);
    const PlotTest::SpectrumScales scales(UI::FREQ_SCALE_LOG, {-120.0f, 0.0f});
    const String path = Context::PlumblineContextBase::RemoteKeyPath(uuidA, kEQStream);
    auto view = PlotTest::MakeToneView(scene, scales, path.StdString());
    UI::SmoothMultiSpectrumUI& window = *view->GetRendererWindow();
    ASSERT_EQ(PlotTest::BoundStreams(window), 1);
    EXPECT_EQ(window.GetDataStreamUI().GetMeterUI().GetResultProviders().front(), remote);
    EXPECT_EQ(counted->GetSubscriberCount(), 1u);

    UI::OffscreenMemoryDrawContext dc{String("animation")};
    dc.Resize({PlotTest::kToneViewWidth, PlotTest::kToneViewHeight}, 1.0f);
    const std::vector<float> tones = PlotTest::TwoTones();
    const BlockSignal periodic = [&tones](std::span<float> block, std::int64_t first) {
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = tones[static_cast<std::size_t>(first + static_cast<std::int64_t>(i)) % tones.size()];
    };
    int drawn = 0;
    const auto draw = [&] {
        drawn += window.DrawAnimationFrame(dc, 1.0f / 60.0f, UI::SmoothAnimationWindow::DontSkip)
                     .layerOrigin.has_value();
    };
    Run(a, 160, periodic, draw);
    ASSERT_GT(drawn, 10);
    PlotTest::ExpectPeaksAtTheTones(window, *scales.freq, *scales.mag);

    (void)Glass::SetProperty<SP::DelegateKeyPath>(*view, std::string());
    EXPECT_EQ(PlotTest::BoundStreams(window), 0);
    EXPECT_EQ(counted->GetSubscriberCount(), 0u);
    // A goes on with a loud tone elsewhere, which still arrives at B; the view's curve stays as it was.
    int delivered = 0;
    Trackable lifetime;
    remote->resultsSignal.Connect(
        lifetime, [&](boost::any*, const std::vector<DSP::Meter::DataStreamResult*>& results) {
            delivered += static_cast<int>(results.size());
        });
    const auto reader = DSP::Meter::MeterSubscriberSentry::Make(remote);
    const std::vector<UI::PointF> before = window.GetRenderer().GetCurvePoints();
    const BlockSignal other = [](std::span<float> block, std::int64_t first) {
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] =
                static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 *
                                                  static_cast<double>(first + static_cast<std::int64_t>(i)) /
                                                  PlotTest::kToneFFT));
    };
    Run(a, 40, other, draw);
    EXPECT_GT(delivered, 0);
    const std::vector<UI::PointF>& after = window.GetRenderer().GetCurvePoints();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].x, before[i].x) << i;
        EXPECT_EQ(after[i].y, before[i].y) << i;
    }
    view->RemoveFromParent();
}

} // namespace
} // namespace SpectrumViewRemoteStreamTest
