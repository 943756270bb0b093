/*
 * Turns the equalizer values that another instance publishes into a controller the equalizer views
 * can read and edit. Connecting subscribes the required values one key at a time and gives up at
 * the first that fails, so a controller exists only with a full set of mirrors. The band options
 * then point straight at those mirrors, and two EQ models are built over the same options. The
 * getters hand out these stored objects; only the sampling rate is asked of the peer again on each
 * call, while curve coefficients use the rate cached at connection.
 */
#include "editor/eqcontrol/RemoteEqualizerViewController.h"

#include "controller/AppliedFunctionValueReporter.h"
#include "controller/ParamMemory.h"
#include "controller/ReporterAndSetterStorage.h"
#include "controller/StringParam.h"
#include "editor/eqcontrol/BandCoefficients.h"
#include "editor/eqcontrol/BandShapeRules.h"
#include "editor/eqcontrol/EqualizerIntervalController.h"
#include "editor/rodedo/EQBandController.h"
#include "editor/rodedo/SelectedBandsController.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

namespace Controller {

namespace {

using XqCore::Private::String;

// The remote kinds of the interface's requests.
enum Kind : int { kText = 0, kEnum = 1, kFloat = 2, kBool = 3 };

// Checks the mirror by asking for it as the parameter type that belongs to the kind. Later code
// calls Get with that same type, so a mirror of another type is refused here and not found as a
// null pointer later. An unknown kind never matches.
bool MirrorHasKind(const KVCAny& mirror, int kind)
{
    switch (kind) {
    case kText:
        return mirror.GetAs<Param<String>>() != nullptr;
    case kEnum:
        return mirror.GetAs<EnumParam>() != nullptr;
    case kFloat:
        return mirror.GetAs<FloatParam>() != nullptr;
    case kBool:
        return mirror.GetAs<BoolParam>() != nullptr;
    default:
        return false;
    }
}

// Resolves one key per request, so a failed answer concerns that key alone and an optional value
// can be absent without spoiling the others. On every failing path the returned record has no
// token and therefore tests false; a token that did arrive is dropped with the local result.
RemoteSubscription Subscribe(Context::IPCInterface& ipc, const Util::Uuid& peer, const std::string& key, int kind)
{
    std::optional<Context::IPCInterface::Resolved> resolved = ipc.Resolve(peer, {{String(key), kind}});
    if (!resolved || resolved->values.size() != 1 || resolved->subscriptions.size() != 1 ||
        !resolved->subscriptions[0] || !MirrorHasKind(resolved->values[0], kind))
        return {};
    return RemoteSubscription{resolved->values[0], std::move(resolved->subscriptions[0])};
}

// Ties a published name to the field that receives it. The pointer to member lets one loop fill
// every field, so a new band value needs a field and a row here.
struct BandKey {
    const char* name;
    int kind;
    bool required;
    RemoteSubscription RemoteEqualizerBandParams::*member;
};
// Subscribed from top to bottom for each band. A missing required row ends the whole connection,
// whereas a missing DisplayQ just leaves its field empty.
const BandKey kBandKeys[] = {
    {"Frequency", kFloat, true, &RemoteEqualizerBandParams::frequency},
    {"Gain", kFloat, true, &RemoteEqualizerBandParams::gain},
    {"Q", kFloat, true, &RemoteEqualizerBandParams::q},
    {"Enable", kBool, true, &RemoteEqualizerBandParams::enable},
    {"Visible", kBool, true, &RemoteEqualizerBandParams::visible},
    {"Shape", kEnum, true, &RemoteEqualizerBandParams::shape},
    {"IsStatic", kBool, true, &RemoteEqualizerBandParams::isStatic},
    {"DynamicsMode", kEnum, true, &RemoteEqualizerBandParams::dynamicsMode},
    {"Threshold", kFloat, true, &RemoteEqualizerBandParams::threshold},
    {"DisplayQ", kFloat, false, &RemoteEqualizerBandParams::displayQ},
};

struct GlobalKey {
    const char* name;
    int kind;
    bool required;
    RemoteSubscription RemoteEqualizerParams::*member;
};
// The same scheme for the values that exist once per equalizer. EQMode and IsHybridEQ may be
// absent, and their absence is itself read later, by GetEQModeController and SupportsDynamics.
const GlobalKey kGlobalKeys[] = {
    {"AltSoloActive", kBool, true, &RemoteEqualizerParams::altSoloActive},
    {"AltSoloFrequency", kFloat, true, &RemoteEqualizerParams::altSoloFrequency},
    {"AltSoloGain", kFloat, true, &RemoteEqualizerParams::altSoloGain},
    {"AltSoloQ", kFloat, true, &RemoteEqualizerParams::altSoloQ},
    {"BandSoloEnable", kBool, true, &RemoteEqualizerParams::bandSoloEnable},
    {"BandSoloBandIndex", kEnum, true, &RemoteEqualizerParams::bandSoloBandIndex},
    {"BandSoloCutoffLow", kFloat, true, &RemoteEqualizerParams::bandSoloCutoffLow},
    {"BandSoloCutoffHigh", kFloat, true, &RemoteEqualizerParams::bandSoloCutoffHigh},
    {"SupportedBandShapes", kText, true, &RemoteEqualizerParams::supportedBandShapes},
    {"Bypass", kBool, true, &RemoteEqualizerParams::bypass},
    {"GlobalBypass", kBool, true, &RemoteEqualizerParams::globalBypass},
    {"EQMode", kEnum, false, &RemoteEqualizerParams::eqMode},
    {"IsHybridEQ", kBool, false, &RemoteEqualizerParams::isHybridEQ},
};

constexpr float kDefaultSamplingRate = 44100.0f;

float ReadSamplingRate(Context::IPCInterface& ipc, const Util::Uuid& peer)
{
    const std::optional<float> rate = ipc.GetRemoteFloat(peer, String("veltrane2.samplingRate"));
    // The finite test is needed apart from the range: NaN compares false with both limits and
    // would pass them. Both limits are accepted, so 8000 is returned as it is and 7999 becomes
    // 44100.
    if (!rate || !std::isfinite(*rate) || *rate < 8000.0f || *rate > 768000.0f)
        return kDefaultSamplingRate;
    return *rate;
}

// The read-only text of the shapes the views accept, recomputed from the peer's text.
struct ShapeFilter {
    String operator()(const String& text) const { return FilterSupportedBandShapes(text); }
};
using ShapeFilterReporter = ValueReporter_detail::AppliedFunctionValueReporter<ShapeFilter, String>;

} // namespace

// Rebuilds the list and does not cut the text, so "3,40,22" gives "3,22" and "007" gives "7".
// Order and duplicates are kept. Parsing stops at the first unreadable item but keeps what came
// before: "3,x,5" gives "3", and so does "3,,5", because an empty item is no number. Empty text
// gives empty text.
String FilterSupportedBandShapes(const String& text)
{
    // The views below point into this string, so it has to be a named local that outlives the
    // loop.
    const std::string all = text.StdString();
    std::string kept;
    std::string_view rest(all);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        long long value = 0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
        // The end test rejects trailing characters: "5x" parses as 5 but stops before the x. A
        // leading blank or plus sign, or a number too large for long long, is reported through the
        // error code. Negative numbers do parse, and the range test drops them without ending the
        // loop.
        if (error != std::errc() || end != item.data() + item.size())
            break;
        if (value >= 0 && value < static_cast<long long>(BandShape::_size())) {
            if (!kept.empty())
                kept += ',';
            kept += std::to_string(value);
        }
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return String(kept);
}

// Makes 1 + 10 x bands + 13 requests when all goes well, so 94 for eight bands. Each early return
// destroys the local record, and with it the tokens gathered so far.
RemoteEqualizerParams SubscribeRemoteEqualizerParams(Context::IPCInterface& ipc, const Util::Uuid& peer)
{
    RemoteEqualizerParams params;
    params.maxNumBands = Subscribe(ipc, peer, "veltrane2.eq.MaxNumBands", kEnum);
    if (!params.maxNumBands)
        return {};
    // Read once: the number of bands is fixed for the life of the connection, even if the mirror
    // changes later.
    const unsigned int count = params.maxNumBands.Get<EnumParam>()->GetValue();
    if (count < 1 || count > kMaxRemoteEqualizerBands)
        return {};
    params.bands.reserve(count);
    // Published names count from 1 while the vector counts from 0, so "Band 1" ends up at index 0.
    for (unsigned int n = 1; n <= count; ++n) {
        RemoteEqualizerBandParams band;
        for (const BandKey& key : kBandKeys) {
            band.*key.member = Subscribe(ipc, peer, fmt::format("veltrane2.eq.Band {} {}", n, key.name), key.kind);
            if (key.required && !(band.*key.member))
                return {};
        }
        params.bands.push_back(std::move(band));
    }
    for (const GlobalKey& key : kGlobalKeys) {
        params.*key.member = Subscribe(ipc, peer, fmt::format("veltrane2.eq.{}", key.name), key.kind);
        if (key.required && !(params.*key.member))
            return {};
    }
    params.valid = true;
    return params;
}

// Members are destroyed from the last to the first. The filtered shape text therefore goes before
// params, whose mirror it reads, and params releases its subscriptions while ipc is still held.
struct RemoteEqualizerViewController::Impl {
    std::shared_ptr<Context::IPCInterface> ipc;
    Util::Uuid peer{};
    std::function<bool()> isActive;
    RemoteEqualizerParams params;
    float samplingRate = kDefaultSamplingRate;
    int numBands = 0;
    std::shared_ptr<Rodedo::EQController> firstEQ;
    std::shared_ptr<Rodedo::EQController> secondEQ;
    std::shared_ptr<Rodedo::SelectedBandsController> firstSelection;
    std::shared_ptr<Rodedo::SelectedBandsController> secondSelection;
    // Owns the per-band static parameters; the band options keep only raw pointers to them.
    std::vector<std::shared_ptr<BoolParam>> statics;
    std::unique_ptr<AlwaysZeroFloatController> alwaysZero = std::make_unique<AlwaysZeroFloatController>();
    std::shared_ptr<Glass::Controller::LogicalFloatIntervalController> interval;
    std::unique_ptr<StringParam> supportedShapes;
};

RemoteEqualizerViewController::RemoteEqualizerViewController() : m(std::make_unique<Impl>()) {}

RemoteEqualizerViewController::~RemoteEqualizerViewController()
{
    m.reset();
}

std::shared_ptr<RemoteEqualizerViewController>
ConnectToRemoteEqualizer(std::shared_ptr<Context::IPCInterface> ipc, Util::Uuid peer, std::function<bool()> isActive,
                         std::optional<String> productName)
{
    if (!ipc)
        return nullptr;
    RemoteEqualizerParams params = SubscribeRemoteEqualizerParams(*ipc, peer);
    if (!params.valid)
        return nullptr;
    auto controller = std::make_shared<RemoteEqualizerViewController>();
    RemoteEqualizerViewController::Impl& m = *controller->m;
    // The interface is moved only after the subscriptions were made through it. Interface and peer
    // must both be stored before GetSamplingRate is called below, which would otherwise return the
    // default rate.
    m.ipc = std::move(ipc);
    m.peer = peer;
    m.isActive = std::move(isActive);
    m.params = std::move(params);
    if (productName && *productName == String("Pellmar"))
        m.interval = MakeEqualizerIntervalController();
    m.samplingRate = controller->GetSamplingRate();
    m.numBands = static_cast<int>(m.params.bands.size());
    if (m.numBands <= 0)
        return nullptr;

    std::vector<Rodedo::EQBandControllerOptions> bands;
    bands.reserve(m.params.bands.size());
    m.statics.reserve(m.params.bands.size());
    // Pointers are taken from m.params, the record that stays, and not from the moved-from local.
    for (const RemoteEqualizerBandParams& b : m.params.bands) {
        Rodedo::EQBandControllerOptions band;
        band.frequency = b.frequency.Get<FloatParam>();
        band.gain = b.gain.Get<FloatParam>();
        band.q = b.q.Get<FloatParam>();
        band.enable = b.enable.Get<BoolParam>();
        band.visible = b.visible.Get<BoolParam>();
        band.shape = b.shape.Get<EnumParam>();
        band.dynamicsMode = b.dynamicsMode.Get<EnumParam>();
        band.threshold = b.threshold.Get<FloatParam>();
        BoolParam* isStatic = b.isStatic.Get<BoolParam>();
        if (!band.frequency || !band.gain || !band.q || !band.enable || !band.visible || !band.shape ||
            !band.dynamicsMode || !band.threshold || !isStatic)
            return nullptr;
        std::shared_ptr<BoolParam> effective = MakeEffectiveStaticParam(band.shape, isStatic);
        // The default follows the same rule as the value, static by shape or by the peer's own
        // switch. With a brickwall lowpass as default shape and the switch off by default, the
        // result is still true.
        effective->SetDefaultValue(IsStaticOnlyShape(ReadBandShape(band.shape->GetDefaultValue())) ||
                                   isStatic->GetDefaultValue());
        // The raw pointer is taken before the move empties the shared one; the object itself stays
        // put in statics.
        band.isStatic = effective.get();
        m.statics.push_back(std::move(effective));
        band.dynamicFrequency = controller->AlwaysFalse();
        band.auxiliaryFloat = m.alwaysZero.get();
        SetBandShapeTests(band);
        bands.push_back(std::move(band));
    }
    // The first model copies the options and the second takes them over; in the other order the
    // copy would come from an emptied list. Both refer to the same mirrors, so they edit the same
    // values, while each channel has its own selection.
    m.firstEQ = std::make_shared<Rodedo::EQController>(bands);
    m.secondEQ = std::make_shared<Rodedo::EQController>(std::move(bands));
    m.firstSelection = std::make_shared<Rodedo::SelectedBandsController>();
    m.secondSelection = std::make_shared<Rodedo::SelectedBandsController>();

    // The empty setter is what makes this text read only: a write goes nowhere and never reaches
    // the peer's list.
    auto* shapes = m.params.supportedBandShapes.Get<Param<String>>();
    m.supportedShapes = std::make_unique<StringParam>(std::make_unique<ReporterAndSetterStorage<String>>(
        std::make_shared<ShapeFilterReporter>(ShapeFilter{}, shapes), [](String) {}));
    return controller;
}

std::shared_ptr<Rodedo::EQController> RemoteEqualizerViewController::GetFirstEQController()
{
    return m->firstEQ;
}

std::shared_ptr<Rodedo::EQController> RemoteEqualizerViewController::GetSecondEQController()
{
    return m->secondEQ;
}

std::shared_ptr<Rodedo::SelectedBandsController> RemoteEqualizerViewController::GetFirstSelectedBandsController()
{
    return m->firstSelection;
}

std::shared_ptr<Rodedo::SelectedBandsController> RemoteEqualizerViewController::GetSecondSelectedBandsController()
{
    return m->secondSelection;
}

std::function<bool()> RemoteEqualizerViewController::GetIsActiveFunction()
{
    return m->isActive;
}

DSP::Filter::Coefficients RemoteEqualizerViewController::GetFirstChannelBandCoefficients(int band, float gain,
                                                                                       float frequency,
                                                                                       DSP::IIRDesign* design)
{
    return ComputeModelBandCoefficients(m->firstEQ.get(), band, gain, frequency, m->samplingRate, design);
}

EnumParam* RemoteEqualizerViewController::GetEQModeController()
{
    if (auto* mode = m->params.eqMode.Get<EnumParam>())
        return mode;
    return PlumblineEqualizerViewControllerBase::GetEQModeController();
}

BoolParam* RemoteEqualizerViewController::GetBypassController()
{
    return m->params.bypass.Get<BoolParam>();
}

float RemoteEqualizerViewController::GetSamplingRate()
{
    return m->ipc ? ReadSamplingRate(*m->ipc, m->peer) : kDefaultSamplingRate;
}

// Independent of GetBandSoloControllers, which still returns the peer's parameters. Non-null
// parameters there are no sign that band solo is offered.
bool RemoteEqualizerViewController::HasBandSolo()
{
    return false;
}

BandSoloControllers RemoteEqualizerViewController::GetBandSoloControllers()
{
    return {m->params.bandSoloEnable.Get<BoolParam>(), m->params.bandSoloBandIndex.Get<EnumParam>(),
            m->params.bandSoloCutoffLow.Get<FloatParam>(), m->params.bandSoloCutoffHigh.Get<FloatParam>()};
}

std::shared_ptr<Glass::Controller::LogicalFloatIntervalController>
RemoteEqualizerViewController::GetIntervalController() const
{
    return m->interval;
}

// Tests whether IsHybridEQ was subscribed, not its value, so a peer publishing it as false is
// still judged by its mode. If that peer publishes no EQMode, the constant 0 stands in and the
// answer is false.
bool RemoteEqualizerViewController::SupportsDynamics()
{
    if (!m->params.isHybridEQ)
        return true;
    return GetEQModeController()->GetValue() != 0;
}

Param<String>* RemoteEqualizerViewController::GetSupportedBandShapesController()
{
    return m->supportedShapes.get();
}

FloatParam* RemoteEqualizerViewController::GetDisplayQController(int band)
{
    // A negative band must be refused before the cast, which would turn -1 into a huge index.
    if (band < 0 || band >= m->numBands)
        return nullptr;
    return m->params.bands[static_cast<std::size_t>(band)].displayQ.Get<FloatParam>();
}

int RemoteEqualizerViewController::GetNumBands() const
{
    return m->numBands;
}

// Can differ from GetSamplingRate once the peer changes its rate; the band coefficients follow
// this one.
float RemoteEqualizerViewController::GetCachedSamplingRate() const
{
    return m->samplingRate;
}

} // namespace Controller
