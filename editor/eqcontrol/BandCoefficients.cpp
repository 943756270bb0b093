/*
 * Turns a band's shape, frequency, gain and Q into filter coefficients. The model form reads the
 * band's state and calls the parameter form, which adds shared designers and hands over to the
 * form that maps the shape to a hybrid type and runs the design. RegisterEqualizerViewShapes must
 * have run before, because calling the still empty look-up throws std::bad_function_call.
 */
#include "editor/eqcontrol/BandCoefficients.h"

#include "dsp/filters/IIRDesign.h"
#include "editor/eqcontrol/BandShapeRules.h"
#include "editor/rodedo/EQBandController.h"

#include <memory>

namespace Controller {

DSP::Filter::NonAllocatingIIRCoefficients<36>
ComputeBandCoefficients(BandShape shape, double sampleRate, double frequency, double gainDb, double q,
                        bool useStaticDesign, value_range<float> gainRange, value_range<float> qRange,
                        DSP::IIRDesign& design)
{
    // Built on the first call and then shared by later ones, so redrawing a curve does not
    // construct designers again.
    static const DSP::Shared::HybridDynamicEQ::HybridBandDesigners designers;
    return ComputeBandCoefficients(shape, sampleRate, frequency, gainDb, q, useStaticDesign, gainRange, qRange,
                                   design, designers);
}

DSP::Filter::NonAllocatingIIRCoefficients<36>
ComputeBandCoefficients(BandShape shape, double sampleRate, double frequency, double gainDb, double q,
                        bool useStaticDesign, value_range<float> gainRange, value_range<float> qRange,
                        DSP::IIRDesign& design, const DSP::Shared::HybridDynamicEQ::HybridBandDesigners& designers)
{
    // The surgical shape is replaced before the look-up, so Surgical_Low_Shelf is looked up as
    // Analog_Low_Shelf.
    const int hybrid = BandShapeToHybridType()(ToNonSurgicalShape(shape)._to_integral());
    return DSP::Shared::HybridDynamicEQ::DesignHybridBand(static_cast<std::uint32_t>(hybrid), sampleRate, frequency,
                                                          gainDb, q, useStaticDesign, gainRange, qRange, design,
                                                          designers);
}

DSP::Filter::Coefficients ComputeModelBandCoefficients(const Rodedo::EQController* bands, int band, float gain,
                                                       float frequency, float samplingRate, DSP::IIRDesign* design)
{
    const Rodedo::EQBandController* controller = bands ? bands->GetBand(band) : nullptr;
    if (!controller)
        return {};
    // Declared outside the branch so that a design made here lives until the coefficients are
    // computed.
    std::unique_ptr<DSP::IIRDesign> own;
    if (!design) {
        own = std::make_unique<DSP::IIRDesign>(samplingRate);
        design = own.get();
    }
    return ToCoefficients(ComputeBandCoefficients(ReadBandShape(controller->GetShape()), samplingRate, frequency, gain,
                                                  controller->GetQ(), controller->IsStatic(), controller->GetGainRange(),
                                                  controller->GetQRange(), *design));
}

} // namespace Controller
