/*
 * Builds the views' model of the built-in equalizer from the context's value tree.
 * MakeBuiltInEqualizerViewController finds the element's node, wraps each band's shape, collects
 * the band options for one EQController, adds the display Q parameters and connects the meters if
 * their node exists. Impl keeps the results for the getters, while the bypass and the dynamic
 * meters are looked up by name on each call. InstallEqualizerViewControllers makes the shape
 * look-ups and registers the factory; the look-ups must exist before a controller is made, because
 * its parameters ask the shape rules while they are being built.
 */
#include "editor/eqcontrol/BuiltInEqualizerViewController.h"

#include "PluginCore/Context/ContextSubsystems.h"
#include "controller/ParamMemory.h"
#include "controller/StringParam.h"
#include "dsp/eq/EQElement.h"
#include "dsp/filters/IIRDesign.h"
#include "editor/eqcontrol/BandCoefficients.h"
#include "editor/eqcontrol/BandShapeRules.h"
#include "editor/eqcontrol/BuiltInEqualizerParams.h"
#include "editor/eqcontrol/EqualizerIntervalController.h"
#include "editor/eqcontrol/RemoteEqualizerViewController.h"
#include "editor/rodedo/EQBandController.h"
#include "editor/rodedo/SelectedBandsController.h"

#include <fmt/format.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace Controller {

namespace {

using XqCore::Private::String;

constexpr const char* kMeterPrefix = "Dynamic EQ";

template <class T> T* Lookup(KeyValueCoding* node, const std::string& key)
{
    // A null node gives null, so a tree without the element or its meters still yields a
    // controller, only with empty slots.
    return node ? GetParam<T>(*node, String(key)) : nullptr;
}

template <class T> T* BandParam(KeyValueCoding* node, int band, const char* name)
{
    return Lookup<T>(node, fmt::format("Band {} {}", band, name));
}

using ShapeParams = std::array<std::unique_ptr<EnumParam>, BuiltInEqualizerViewController::kNumBands>;

// Gathers for each band the raw pointers an EQController works with. The shape comes from the
// wrappers and the static switch from a derived parameter; the rest comes straight from the
// element. The options own nothing: the derived switches are held by the statics vector, which has
// to be kept as long as the options are in use.
std::vector<Rodedo::EQBandControllerOptions> GetBandControllerOptions(KeyValueCoding* element,
                                                                      BoolParam* alwaysFalse,
                                                                      const ShapeParams& shapes,
                                                                      std::vector<std::shared_ptr<BoolParam>>& statics)
{
    std::vector<Rodedo::EQBandControllerOptions> bands;
    bands.reserve(BuiltInEqualizerViewController::kNumBands);
    statics.reserve(BuiltInEqualizerViewController::kNumBands);
    for (int i = 0; i < BuiltInEqualizerViewController::kNumBands; ++i) {
        EnumParam* shape = shapes[static_cast<std::size_t>(i)].get();
        std::shared_ptr<BoolParam> derivedStatic;
        if (BoolParam* isStatic = BandParam<BoolParam>(element, i, "IsStatic")) {
            derivedStatic = MakeEffectiveStaticParam(shape, isStatic);
            // Taken after the shape rule: a static-only shape with its switch off gets true as its
            // default. Later shape changes do not move the default here.
            derivedStatic->SetDefaultValue(derivedStatic->GetValue());
            // Bands without the switch add nothing, so an index into statics need not be the band
            // number.
            statics.push_back(derivedStatic);
        }

        Rodedo::EQBandControllerOptions band;
        band.frequency = BandParam<FloatParam>(element, i, "Frequency");
        band.gain = BandParam<FloatParam>(element, i, "Gain");
        // This is the element's own Q; the slope or shelf scale is offered separately by
        // GetDisplayQController.
        band.q = BandParam<FloatParam>(element, i, "Q");
        band.enable = BandParam<BoolParam>(element, i, "Enable");
        band.visible = BandParam<BoolParam>(element, i, "Visible");
        band.dynamicsMode = BandParam<EnumParam>(element, i, "DynamicsMode");
        band.threshold = BandParam<FloatParam>(element, i, "Threshold");
        band.shape = shape;
        band.isStatic = derivedStatic.get();
        band.dynamicFrequency = alwaysFalse;
        band.appliedGain = &AppliedBandGain;
        SetBandShapeTests(band);
        bands.push_back(band);
    }
    return bands;
}

// Shapes with the values 2, 5 and 7 give "2,5,7", with no comma at either end; an empty list gives
// an empty string.
String JoinShapes(const std::vector<BandShape>& shapes)
{
    std::string text;
    for (const BandShape shape : shapes) {
        if (!text.empty())
            text += ',';
        text += std::to_string(shape._to_integral());
    }
    return String(text);
}

} // namespace

// Holds what the factory assembles. One EQController serves both channels, but each channel has
// its own selection. The sampling rate is the one given at creation and is not updated here.
struct BuiltInEqualizerViewController::Impl {
    KeyValueCoding* elementNode = nullptr;
    KeyValueCoding* meterNode = nullptr;
    std::function<bool()> isActive;
    float samplingRate = 0.0f;
    std::shared_ptr<Rodedo::EQController> eqController;
    std::shared_ptr<Rodedo::SelectedBandsController> firstSelection = std::make_shared<Rodedo::SelectedBandsController>();
    std::shared_ptr<Rodedo::SelectedBandsController> secondSelection =
        std::make_shared<Rodedo::SelectedBandsController>();
    std::array<std::unique_ptr<BuiltInEqualizerQParam>, kNumBands> displayQ;
    ShapeParams shapes;
    std::unique_ptr<StringParam> supportedShapes;
    std::shared_ptr<Glass::Controller::LogicalFloatIntervalController> interval;
    std::vector<std::shared_ptr<BoolParam>> statics;
    Trackable tracker;
};

BuiltInEqualizerViewController::BuiltInEqualizerViewController() : m(std::make_unique<Impl>()) {}

// Defined here, where Impl is a complete type, as the unique_ptr must be able to delete it.
BuiltInEqualizerViewController::~BuiltInEqualizerViewController()
{
    m.reset();
}

std::shared_ptr<BuiltInEqualizerViewController>
MakeBuiltInEqualizerViewController(KeyValueCoding* root, std::function<bool()> isActive, float samplingRate)
{
    auto controller = std::make_shared<BuiltInEqualizerViewController>();
    BuiltInEqualizerViewController::Impl& m = *controller->m;
    m.elementNode = Lookup<KeyValueCoding>(root, fmt::format("dsp.{}", "EQ"));
    m.isActive = std::move(isActive);
    m.samplingRate = samplingRate;
    m.supportedShapes = std::make_unique<StringParam>(
        MakeParamMemoryStorage(JoinShapes(PlumblineDSP::EQElement::GetSupportedBandShapes())));
    // The wrappers come before the EQController, which is given pointers to them. They are made
    // even where the element has no such parameter; such a wrapper ignores writes and reads the
    // element's shape 0.
    for (int i = 0; i < BuiltInEqualizerViewController::kNumBands; ++i)
        m.shapes[static_cast<std::size_t>(i)] =
            std::make_unique<BuiltInEqualizerShapeParam>(BandParam<EnumParam>(m.elementNode, i, "Shape"));
    m.eqController = std::make_shared<Rodedo::EQController>(
        GetBandControllerOptions(m.elementNode, controller->AlwaysFalse(), m.shapes, m.statics));
    for (int i = 0; i < BuiltInEqualizerViewController::kNumBands; ++i) {
        const auto b = static_cast<std::size_t>(i);
        // A band without a Q keeps a null slot, and GetDisplayQController then returns null for it
        // as well.
        if (FloatParam* q = BandParam<FloatParam>(m.elementNode, i, "Q"))
            m.displayQ[b] = std::make_unique<BuiltInEqualizerQParam>(m.shapes[b].get(), q);
    }
    m.interval = MakeEqualizerIntervalController();
    m.meterNode = Lookup<KeyValueCoding>(root, fmt::format("meter.{}", "EQ"));
    if (m.meterNode)
        m.eqController->ConnectBandMeters(*m.meterNode, String(kMeterPrefix));
    return controller;
}

std::shared_ptr<Rodedo::EQController> BuiltInEqualizerViewController::GetFirstEQController()
{
    return m->eqController;
}

std::shared_ptr<Rodedo::EQController> BuiltInEqualizerViewController::GetSecondEQController()
{
    return m->eqController;
}

std::shared_ptr<Rodedo::SelectedBandsController> BuiltInEqualizerViewController::GetFirstSelectedBandsController()
{
    return m->firstSelection;
}

std::shared_ptr<Rodedo::SelectedBandsController> BuiltInEqualizerViewController::GetSecondSelectedBandsController()
{
    return m->secondSelection;
}

std::function<bool()> BuiltInEqualizerViewController::GetIsActiveFunction()
{
    return m->isActive;
}

DSP::Filter::Coefficients BuiltInEqualizerViewController::GetFirstChannelBandCoefficients(int band, float gain,
                                                                                        float frequency,
                                                                                        DSP::IIRDesign* design)
{
    return ComputeModelBandCoefficients(m->eqController.get(), band, gain, frequency, m->samplingRate, design);
}

BoolParam* BuiltInEqualizerViewController::GetBypassController()
{
    return Lookup<BoolParam>(m->elementNode, "Bypass");
}

float BuiltInEqualizerViewController::GetSamplingRate()
{
    return m->samplingRate;
}

bool BuiltInEqualizerViewController::HasBandSolo()
{
    // The base says true, so this override is needed along with the empty controllers below.
    return false;
}

BandSoloControllers BuiltInEqualizerViewController::GetBandSoloControllers()
{
    return {};
}

std::shared_ptr<Glass::Controller::LogicalFloatIntervalController>
BuiltInEqualizerViewController::GetIntervalController() const
{
    return m->interval;
}

bool BuiltInEqualizerViewController::SupportsDynamics()
{
    return true;
}

Param<String>* BuiltInEqualizerViewController::GetSupportedBandShapesController()
{
    return m->supportedShapes.get();
}

FloatParam* BuiltInEqualizerViewController::GetDisplayQController(int band)
{
    // Checked before the cast, since -1 would become a huge unsigned index.
    if (band < 0 || band >= kNumBands)
        return nullptr;
    return m->displayQ[static_cast<std::size_t>(band)].get();
}

BuiltInEqualizerViewController::MeterProvider* BuiltInEqualizerViewController::FindMeter(const char* format, int band)
{
    // Names count bands from 1: band 0 with "{} Gain Band {}" looks for "Dynamic EQ Gain Band 1".
    // The pattern is a run-time argument, so fmt cannot check it at compile time and needs
    // fmt::runtime; a pattern takes the prefix first, then the band.
    return Lookup<MeterProvider>(m->meterNode, fmt::format(fmt::runtime(format), kMeterPrefix, band + 1));
}

BuiltInEqualizerViewController::MeterProvider* BuiltInEqualizerViewController::GetDynamicGainMeter(int band)
{
    return FindMeter("{} Gain Band {}", band);
}

BuiltInEqualizerViewController::MeterProvider* BuiltInEqualizerViewController::GetDynamicGainPeakHoldMeter(int band)
{
    return FindMeter("{} Gain Peak Hold Band {}", band);
}

BuiltInEqualizerViewController::MeterProvider* BuiltInEqualizerViewController::GetDynamicLevelMeter(int band)
{
    return FindMeter("{} Level Band {}", band);
}

void InstallEqualizerViewControllers()
{
    // A function-local static is initialized once, and a second thread waits until that is done,
    // so repeated calls neither register nor install again.
    static const bool installed = [] {
        RegisterEqualizerViewShapes();
        // Replaces two factories in a copy of the current subsystems and puts it back whole;
        // starting from an empty one would drop whatever else was installed.
        Context::ContextSubsystems subsystems = Context::GetContextSubsystems();
        subsystems.makeBuiltInEqualizerController =
            [](KeyValueCodingMap& valueTree, Context::ProcessingPredicate isProcessing,
               float samplingRate) -> std::shared_ptr<Context::EqualizerViewController> {
            return MakeBuiltInEqualizerViewController(&valueTree, std::move(isProcessing), samplingRate);
        };
        subsystems.connectToRemoteEqualizer = [](const std::shared_ptr<Context::IPCInterface>& ipc, Util::Uuid peer,
                                                 Context::ProcessingPredicate isProcessing,
                                                 std::optional<String> productName)
            -> std::shared_ptr<Context::EqualizerViewController> {
            return ConnectToRemoteEqualizer(ipc, peer, std::move(isProcessing), std::move(productName));
        };
        Context::InstallContextSubsystems(std::move(subsystems));
        return true;
    }();
    (void)installed;
}

} // namespace Controller
