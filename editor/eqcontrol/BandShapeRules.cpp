/*
 * Decides how the equalizer views treat a band's shape: whether it is a pass, has a gain, ignores
 * Q or can only be static. Raw parameter values become a shape in ReadBandShape; Classify then
 * finds the shape's family through one of two process-wide look-ups, and the predicates test the
 * type numbers of that family. The look-ups start empty, so RegisterEqualizerViewShapes must run
 * before the first predicate that classifies a shape.
 */
#include "editor/eqcontrol/BandShapeRules.h"

#include "PluginCore/ProductViewConstants.h"
#include "controller/AppliedFunctionValueReporter.h"
#include "controller/ReporterAndSetterStorage.h"
#include "dsp/eq/HybridEQShapes.h"
#include "dsp/eq/ShapeMappings.h"
#include "editor/rodedo/EQBandController.h"

#include <algorithm>
#include <utility>

namespace Controller {

namespace {

namespace Hybrid = DSP::Shared::HybridDynamicEQ;
namespace Iir = DSP::Shared::EqualizerIIR;

std::function<int(int)>& BandShapeLookup()
{
    // Never destroyed: instances that a host ends from an exit handler still reach it.
    static auto* const lookup = new std::function<int(int)>;
    return *lookup;
}

std::function<int(int)>& SurgicalShapeLookup()
{
    static std::function<int(int)> lookup;
    return lookup;
}

bool Within(int value, int low, int high)
{
    return value >= low && value <= high;
}

// What the predicates read of a shape: a surgical shape's own hybrid type, or a plain shape's
// family and the designer type within it.
struct ShapeFamily {
    bool surgical = false;
    int sigma = 0;
    bool iir = false;
    int designerType = 0;
};

// A surgical shape returns early with iir still false and designerType 0, so callers must test
// surgical before they read those two.
ShapeFamily Classify(BandShape shape)
{
    ShapeFamily f;
    if (IsSurgicalShape(shape)) {
        f.surgical = true;
        f.sigma = SurgicalShapeToHybridType()(shape._to_integral());
        return f;
    }
    const int h = BandShapeToHybridType()(shape._to_integral());
    const auto hybrid = static_cast<std::uint32_t>(h);
    f.iir = Hybrid::IsPassShape(hybrid);
    // The two families number their types separately, so designerType means nothing without iir.
    f.designerType = static_cast<int>(f.iir ? Hybrid::ToStaticShape(hybrid) : Hybrid::ToDynamicShape(hybrid));
    return f;
}

struct StaticRule {
    bool operator()(unsigned int shape, bool isStatic) const
    {
        // A static-only shape reads as static even while the band's own flag is false; for other
        // shapes the flag decides.
        return IsStaticOnlyShape(ReadBandShape(shape)) || isStatic;
    }
};

} // namespace

void RegisterEqualizerViewShapes()
{
    // The initialiser of a local static runs once, even with several threads calling, so repeated
    // registration is harmless.
    static const bool registered = [] {
        // A shape with no translation becomes type 0 instead of failing.
        SurgicalShapeLookup() = [](int shape) { return PluginCore::TranslateSurgicalShape(shape).value_or(0); };
        BandShapeLookup() = [](int shape) { return PluginCore::TranslateStandardShape(shape).value_or(0); };
        return true;
    }();
    (void)registered;
}

// Returns a reference to the stored function, so one taken before registration sees the look-up
// once it is filled.
const std::function<int(int)>& BandShapeToHybridType()
{
    return BandShapeLookup();
}

const std::function<int(int)>& SurgicalShapeToHybridType()
{
    return SurgicalShapeLookup();
}

BandShape ReadBandShape(long long value)
{
    // The check comes first because _from_integral throws for a value outside the enum. An
    // unsigned 4294967295 stays positive in a long long and gives Bell too.
    if (value < 0 || value >= static_cast<long long>(BandShape::_size()))
        return BandShape::Bell;
    return BandShape::_from_integral(value);
}

bool IsSurgicalShape(BandShape shape)
{
    // Relies on the surgical shapes being consecutive in the enum; a plain shape inserted between
    // them would count as surgical.
    return Within(shape._to_integral(), BandShape::Surgical_Bell, BandShape::Surgical_Highpass);
}

BandShape ToNonSurgicalShape(BandShape shape)
{
    switch (shape) {
    case BandShape::Surgical_Bell:
        return BandShape::Bell;
    case BandShape::Surgical_Low_Shelf:
        return BandShape::Analog_Low_Shelf;
    case BandShape::Surgical_High_Shelf:
        return BandShape::Analog_High_Shelf;
    case BandShape::Surgical_Lowpass:
        return BandShape::Flat_Lowpass;
    case BandShape::Surgical_Highpass:
        return BandShape::Flat_Highpass;
    default:
        return shape;
    }
}

bool IsSlopeShape(BandShape shape)
{
    const ShapeFamily f = Classify(shape);
    if (f.surgical)
        return f.sigma == 7 || f.sigma == 8;
    return f.iir && (f.designerType == 7 || f.designerType == 8);
}

bool ShapeHasGain(BandShape shape)
{
    const ShapeFamily f = Classify(shape);
    if (f.surgical)
        return !Within(f.sigma, 5, 8) && !Within(f.sigma, 21, 24);
    // A plain shape lacks a gain only if it is in the IIR family with a type from 3 to 10; type 5
    // of the dynamic family keeps its gain.
    return !f.iir || !Within(f.designerType, 3, 10);
}

bool IsPassShape(BandShape shape)
{
    const ShapeFamily f = Classify(shape);
    if (f.surgical)
        return Within(f.sigma, 3, 8) || Within(f.sigma, 21, 24);
    return f.iir && Within(f.designerType, 3, 10);
}

bool ShapeIgnoresQ(BandShape shape)
{
    const ShapeFamily f = Classify(shape);
    // The same number differs by family: 7 ignores Q as a dynamic type, but as an IIR type it is a
    // slope shape that uses Q.
    const int t = f.surgical ? f.sigma : f.designerType;
    if (f.surgical)
        return t == 12 || t == 13 || t == 23 || t == 24;
    if (f.iir)
        return t == 9 || t == 10 || t == 14 || t == 15;
    return t == 3 || t == 4 || t == 7 || t == 8;
}

bool IsStaticOnlyShape(BandShape shape)
{
    const ShapeFamily f = Classify(shape);
    return f.surgical || f.iir;
}

bool IsShelfScaleShape(BandShape shape)
{
    // Compares the enum directly, so this one works without the registered look-ups.
    return shape == BandShape::Analog_Low_Shelf || shape == BandShape::Vintage_Low_Shelf ||
           shape == BandShape::Analog_High_Shelf || shape == BandShape::Vintage_High_Shelf;
}

// The same linear maps as the equalizer engine's controls; the view does not quantise the slope.
float QToSlope(float q, value_range<float> range)
{
    // A normalised Q of 0 gives 6, 0.5 gives 27 and 1 gives 48.
    return 6.0f + 42.0f * Iir::NormaliseQ(q, range);
}

float SlopeToQ(float slope, value_range<float> range)
{
    return Iir::SlopeToQ(slope, range);
}

float QToShelfScale(float q, value_range<float> range)
{
    return Iir::QToShelfStep(q, range);
}

float ShelfScaleToQ(float value, value_range<float> range)
{
    return Iir::ShelfStepToQ(value, range);
}

float AppliedBandGain(float gain, unsigned int dynamicsMode)
{
    // Mode 0 keeps boosts and any other mode keeps cuts: a gain of -3 becomes 0 in mode 0 and
    // stays -3 in mode 1.
    return dynamicsMode == 0 ? std::max(gain, 0.0f) : std::min(gain, 0.0f);
}

std::shared_ptr<BoolParam> MakeEffectiveStaticParam(EnumParam* shape, BoolParam* isStatic)
{
    using Reporter = ValueReporter_detail::AppliedFunctionValueReporter<StaticRule, unsigned int, bool>;
    auto reporter = std::make_shared<Reporter>(StaticRule{}, shape, isStatic);
    // Reading combines shape and flag, but writing reaches the flag alone, so writing false under
    // a static-only shape still reads true. The setter holds a bare pointer, so isStatic must
    // outlive the returned parameter.
    return std::make_shared<BoolParam>(std::make_unique<ReporterAndSetterStorage<bool>>(
        std::move(reporter), [isStatic](bool value) { isStatic->SetValue(value); }));
}

void SetBandShapeTests(Rodedo::EQBandControllerOptions& band)
{
    // The look-ups are used when a test is called, not when it is set here, so options may be
    // prepared before registration.
    band.isQDisabledForShape = [](unsigned int s) { return ShapeIgnoresQ(ReadBandShape(s)); };
    band.isGainDisabledForShape = [](unsigned int s) { return IsPassShape(ReadBandShape(s)); };
}

} // namespace Controller
