/*
 * Supplies equalizer bands to the curve view tests. The reporter answers the view's questions
 * straight from a public list of bands, so a test edits a band and then emits the matching signal
 * to make the view ask again. Each coefficient request is counted by filter, which lets tests
 * check how much the view recomputed.
 */
#pragma once

#include "dsp/eq/BandDesign.h"
#include "dsp/filters/IIRDesign.h"
#include "glass/plot/EQCurveView.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace EQCurveTest {

namespace Eq = DSP::Shared::EqualizerIIR;

// Holds a static and a dynamic design; the dynamic one matters once sameAsStatic is false.
struct Band {
    Eq::BandDesignParams params;
    bool flat = false;
    bool enabled = true;
    bool visible = true;
    bool sameAsStatic = true;
    Eq::BandDesignParams dynamic;
};

// The IIR equalizer's band designs behind the reporter, with every design counted.
class BandReporter : public Glass::EQCurveViewReporter {
public:
    explicit BandReporter(std::vector<Band> b) : bands(std::move(b)) {}

    int GetFilterCount() override { return static_cast<int>(bands.size()); }
    const std::vector<int>& GetSelectedFilterIndices() override { return selected; }
    bool IsFilterFlat(int i) override { return bands[i].flat; }
    float GetFilterFrequency(int i) override { return bands[i].params.frequency; }
    float GetFilterGain(int i) override { return bands[i].params.gain; }
    DSP::FilterResponse::Filter GetFilterCoefficients(int i, DSP::IIRDesign* design) override
    {
        ++staticDesigns[i];
        return Design(bands[i].params, *design);
    }
    bool IsFilterVisible(int i) override { return bands[i].visible; }
    bool IsFilterEnabled(int i) override { return bands[i].enabled; }
    bool IsDynamicFilterSameAsStatic(int i) override { return bands[i].sameAsStatic; }
    float GetDynamicFilterFrequency(int i) override { return bands[i].dynamic.frequency; }
    DSP::FilterResponse::Filter GetDynamicFilterCoefficients(int i, DSP::IIRDesign* design) override
    {
        ++dynamicDesigns[i];
        return Design(bands[i].dynamic, *design);
    }

    // Static and uncounted, so a test can obtain the very coefficients the view gets without
    // disturbing the counters.
    static DSP::FilterResponse::Filter Design(const Eq::BandDesignParams& p, DSP::IIRDesign& design)
    {
        DSP::FilterResponse::Filter f;
        Eq::DesignBand(f.sections, p, design, {0.2f, 12.0f}, {-30.0f, 15.0f}, {20.0f, 20000.0f}, 1);
        return f;
    }

    std::vector<Band> bands;
    std::vector<int> selected;
    // Sized apart from the bands and indexed without a check, so a test may use at most 64 bands.
    std::vector<int> staticDesigns = std::vector<int>(64, 0);
    std::vector<int> dynamicDesigns = std::vector<int>(64, 0);
};

inline Band Make(std::uint32_t shape, float frequency, float gain, float q)
{
    Band b;
    b.params.shape = shape;
    b.params.frequency = frequency;
    b.params.gain = gain;
    b.params.q = q;
    // Copied last, so the dynamic design starts out equal to the static one and a test changes
    // only what should differ.
    b.dynamic = b.params;
    return b;
}

// Blue and orange entries: fills at a quarter, strokes of 1 and 2.5 by state, no gradients.
inline std::vector<Glass::EQCurveColorPalette> TwoHuePalette()
{
    std::vector<Glass::EQCurveColorPalette> palette(2);
    const Glass::Color hues[2] = {{0.2f, 0.5f, 1.0f, 1.0f}, {1.0f, 0.6f, 0.1f, 1.0f}};
    for (int e = 0; e < 2; ++e)
        for (int s = 0; s < 4; ++s) {
            palette[e].lineColors[s] = hues[e];
            palette[e].fillColors[s] = {hues[e].red, hues[e].green, hues[e].blue, 0.25f};
            palette[e].gradientColors[s] = hues[e];
            // Odd states are the selected ones, so selection shows as a thicker stroke.
            palette[e].strokeWidths[s] = s % 2 ? 2.5f : 1.0f;
            palette[e].gradientModes[s] = Glass::CurveViewGradientMode::Off;
        }
    return palette;
}

} // namespace EQCurveTest
