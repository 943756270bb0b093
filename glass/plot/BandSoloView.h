#pragma once

#include "controller/Param.h"
#include "glass/core/View.h"

#include <cstdint>
#include <memory>

namespace UI {
class FreqScale;
}

// A transparent layer that darkens everything outside the soloed band while band solo is on,
// with a soft edge at each band limit. UI thread only.
namespace Glass {

// The band-solo parameters of an equalizer's view controller, which outlive the view's use.
struct BandSoloControllers {
    ::Controller::Param<bool>* enable = nullptr;
    ::Controller::Param<std::int32_t>* bandIndex = nullptr;
    ::Controller::Param<float>* cutoffLow = nullptr;
    ::Controller::Param<float>* cutoffHigh = nullptr;
};

class BandSoloView : public View {
public:
    static constexpr float kSoftEdge = 45.0f;
    static constexpr float kShadeAlpha = 0.6f;

    using View::View;

    // Follows the enable and both cutoffs, each change redrawing the whole view; a later record
    // ends the connections made for this one.
    void SetBandSoloControllers(BandSoloControllers controllers);
    // Does not redraw.
    void SetFrequencyScale(std::shared_ptr<UI::FreqScale> scale);

    void Draw(const Rect& rect, DrawContext& context) override;

private:
    std::shared_ptr<BandSoloControllers> m_controllers;
    std::shared_ptr<UI::FreqScale> m_scale;
};

} // namespace Glass
