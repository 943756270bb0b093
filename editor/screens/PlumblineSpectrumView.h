#pragma once

#include "PluginCore/TargetCurve.h"
#include "canvas/core/Window.h"
#include "controller/ValueReporter.h"

#include <memory>
#include <optional>

namespace Context {
class PlumblineContextBase;
}
namespace Controller {
class BoolParam;
class EnumParam;
class FloatParam;
class KeyValueCoding;
} // namespace Controller
namespace UI {
class AudioCanvas;
class FreqScale;
class MarigalFreqRuler;
class PianoRollFreqRuler;
} // namespace UI
namespace Veltrane {
class Meter;
}

namespace Veltrane {

// Builds the pane's band meter "Target Curve UI": its averaging follows `averageWindowSize`, it
// gets the solo controls and their images when both band-solo parameters exist, and the
// crest-factor read-out as its child. The window tree owns what it makes. UI thread.
Meter* MakeVeltraneMeter(UI::Frame* frame, UI::Window* parent, Controller::BoolParam* soloEnabled,
                         Controller::EnumParam* soloIndex, Controller::EnumParam& averageWindowSize,
                         UI::FreqScale& freqScale, float samplingRate, int channelCount);

} // namespace Veltrane

namespace UI {

// The spectrum pane of the main window: the band meter above a frequency ruler (or the piano-roll
// ruler), the frequency scale they share, its type and visible range kept in the UI state, and
// the ruler menu of scale types. UI thread only; the context and canvas outlive the pane.
class PlumblineSpectrumView : public Window {
public:
    using TargetReporter = Controller::ValueReporter<std::optional<Plumbline::TargetCurve>>;

    static constexpr const char* kStreamKeyPath = "meter.Smooth Audio Streamer.SmoothAudioDataStream";
    static const char* ScaleTypeLabel(unsigned type);
    // The scale mapping a "Spectrum Freq Scale Type" value selects.
    static int ScaleMappingOf(unsigned type);

    // What the pane reads of its context: the UI-state node, the current target's reporter (may
    // be null) and the analysis format.
    struct Sources {
        Controller::KeyValueCoding* uiState = nullptr;
        TargetReporter* targetCurve = nullptr;
        float samplingRate = 44100.0f;
        int channelCount = 2;
    };
    static Sources SourcesOf(Context::PlumblineContextBase& context);

    // `parent` is not used: the Glass wrapper hosts the pane.
    PlumblineSpectrumView(Frame* frame, Window* parent, String name, Context::PlumblineContextBase* context,
                          AudioCanvas* canvas);
    PlumblineSpectrumView(Frame* frame, String name, const Sources& sources, AudioCanvas* canvas);
    ~PlumblineSpectrumView() override;

    void OnResized() override;

    Veltrane::Meter* GetMeter() const { return m_meter; }
    FreqScale& GetFreqScale() const { return *m_freqScale; }
    // For views drawn over the spectrum that must keep its frequency axis.
    const std::shared_ptr<FreqScale>& GetSharedFreqScale() const { return m_freqScale; }
    MarigalFreqRuler* GetFreqRuler() const { return m_freqRuler; }
    PianoRollFreqRuler* GetPianoRollRuler() const { return m_pianoRollRuler; }
    // The ruler menu, as a right click on either ruler opens it.
    void OpenRulerMenu() { executeFreqScaleContextMenu(); }

private:
    void executeFreqScaleContextMenu();
    void applyFreqScaleType(unsigned type);

    MarigalFreqRuler* m_freqRuler = nullptr;
    PianoRollFreqRuler* m_pianoRollRuler = nullptr;
    std::shared_ptr<FreqScale> m_freqScale;
    Controller::EnumParam* m_freqScaleTypeParam = nullptr;
    Controller::FloatParam* m_minVisibleFreqParam = nullptr;
    Controller::FloatParam* m_maxVisibleFreqParam = nullptr;
    Veltrane::Meter* m_meter = nullptr;
};

} // namespace UI
