#pragma once

#include "controller/ValueRange.h"
#include "dsp/eq/BandShape.h"
#include "dsp/eq/HybridEQShapes.h"
#include "dsp/eq/NonAllocatingIIRCoefficients.h"
#include "dsp/filters/SectionCoefficients.h"

namespace DSP {
class IIRDesign;
}
namespace Rodedo {
class EQController;
}

// The coefficients with which the equalizer views draw one band's curve: the designs the built-in
// equalizer runs for that shape. UI thread (the shape look-ups are read; the designs write into
// `design`'s work areas).
namespace Controller {

// A surgical shape is designed as its plain counterpart. Passes go to the IIR equalizer's designer
// on a design object of their own; the other shapes to the dynamic equalizer's, which hands static
// bands to the IIR designs through `design`.
DSP::Filter::NonAllocatingIIRCoefficients<36>
ComputeBandCoefficients(BandShape shape, double sampleRate, double frequency, double gainDb, double q,
                        bool useStaticDesign, value_range<float> gainRange, value_range<float> qRange,
                        DSP::IIRDesign& design);
// The same through other designers.
DSP::Filter::NonAllocatingIIRCoefficients<36>
ComputeBandCoefficients(BandShape shape, double sampleRate, double frequency, double gainDb, double q,
                        bool useStaticDesign, value_range<float> gainRange, value_range<float> qRange,
                        DSP::IIRDesign& design, const DSP::Shared::HybridDynamicEQ::HybridBandDesigners& designers);

// One band of an equalizer model for the gain and frequency given, everything else from the band's
// current state, at the sampling rate given. Empty for a band the model does not have; a null
// design is replaced by one of that rate.
DSP::Filter::Coefficients ComputeModelBandCoefficients(const Rodedo::EQController* bands, int band, float gain,
                                                       float frequency, float samplingRate, DSP::IIRDesign* design);

using DSP::Filter::ToCoefficients;

} // namespace Controller
