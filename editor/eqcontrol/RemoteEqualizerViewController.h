#pragma once

#include "PluginCore/Context/IPCInterface.h"
#include "XqBase/Util/Uuid.h"
#include "XqBase/common/String.h"
#include "controller/KeyValueCoding.h"
#include "editor/eqcontrol/EqualizerViewControllerBase.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Controller {

// One remote value kept current: the local mirror (a parameter of the kind asked for) and the token
// whose release ends the subscription. Empty when the value was not subscribed.
struct RemoteSubscription {
    Controller::KVCAny mirror;
    std::shared_ptr<void> token;

    explicit operator bool() const { return static_cast<bool>(token); }
    template <class T> T* Get() const { return mirror.GetAs<T>(); }
};

// The ten values of band n ("veltrane2.eq.Band <n> ...", n from 1); DisplayQ is optional.
struct RemoteEqualizerBandParams {
    RemoteSubscription frequency, gain, q, enable, visible, shape, isStatic, dynamicsMode, threshold, displayQ;
};

// Everything a connection to a peer's equalizer keeps subscribed.
struct RemoteEqualizerParams {
    RemoteSubscription maxNumBands;
    std::vector<RemoteEqualizerBandParams> bands;
    RemoteSubscription altSoloActive, altSoloFrequency, altSoloGain, altSoloQ;
    RemoteSubscription bandSoloEnable, bandSoloBandIndex, bandSoloCutoffLow, bandSoloCutoffHigh;
    RemoteSubscription supportedBandShapes, bypass, globalBypass;
    // Optional.
    RemoteSubscription eqMode, isHybridEQ;
    // Every required value was subscribed.
    bool valid = false;
};

// Bands a peer may announce; more would have this instance subscribe without bound.
inline constexpr unsigned int kMaxRemoteEqualizerBands = 64;

// Subscribes the peer's equalizer values; at the first required value the peer does not answer, or
// a band count outside 1..kMaxRemoteEqualizerBands, every subscription made is released and the
// record comes back invalid. UI thread (the interface's).
RemoteEqualizerParams SubscribeRemoteEqualizerParams(Context::IPCInterface& ipc, const Util::Uuid& peer);

// The equalizer of another instance, reached as its published values: each band's mirrors feed two
// EQ models as the built-in equalizer's parameters feed its one; writing a mirror sends the value
// to the peer. Made only connected; holds its subscriptions for life. UI thread.
class RemoteEqualizerViewController : public PlumblineEqualizerViewControllerBase {
public:
    RemoteEqualizerViewController();
    ~RemoteEqualizerViewController() override;

    std::shared_ptr<Rodedo::EQController> GetFirstEQController() override;
    std::shared_ptr<Rodedo::EQController> GetSecondEQController() override;
    std::shared_ptr<Rodedo::SelectedBandsController> GetFirstSelectedBandsController() override;
    std::shared_ptr<Rodedo::SelectedBandsController> GetSecondSelectedBandsController() override;
    std::function<bool()> GetIsActiveFunction() override;
    // At the rate cached at connection; empty for a band at or beyond the band count.
    DSP::Filter::Coefficients GetFirstChannelBandCoefficients(int band, float gain, float frequency,
                                                              DSP::IIRDesign* design) override;
    // The peer's mode, or a constant 0 when it publishes none.
    EnumParam* GetEQModeController() override;
    BoolParam* GetBypassController() override;
    // Read from the peer at each call; 44100 unless it gives a finite rate of 8000..768000 Hz.
    float GetSamplingRate() override;
    bool HasBandSolo() override;
    BandSoloControllers GetBandSoloControllers() override;
    // Only for a peer named "Pellmar".
    std::shared_ptr<Glass::Controller::LogicalFloatIntervalController> GetIntervalController() const override;
    // True unless the peer publishes its hybrid switch; then whether its mode is not 0.
    bool SupportsDynamics() override;
    // The peer's shape list with the numbers that are no BandShape left out; read only.
    Param<XqCore::Private::String>* GetSupportedBandShapesController() override;
    // The peer's display Q of the band; null when it publishes none or the band is beyond the count.
    FloatParam* GetDisplayQController(int band) override;

    int GetNumBands() const;
    // The rate as read at connection.
    float GetCachedSamplingRate() const;

private:
    friend std::shared_ptr<RemoteEqualizerViewController>
    ConnectToRemoteEqualizer(std::shared_ptr<Context::IPCInterface> ipc, Util::Uuid peer,
                             std::function<bool()> isActive, std::optional<XqCore::Private::String> productName);

    struct Impl;
    std::unique_ptr<Impl> m;
};

// Null when there is no interface, the peer lacks a required value or announces no usable band
// count; nothing then stays subscribed.
std::shared_ptr<RemoteEqualizerViewController>
ConnectToRemoteEqualizer(std::shared_ptr<Context::IPCInterface> ipc, Util::Uuid peer, std::function<bool()> isActive,
                         std::optional<XqCore::Private::String> productName);

// The peer's shape list as the views accept it: decimal numbers joined by ",", those outside 0..22
// left out, up to the first that cannot be read.
XqCore::Private::String FilterSupportedBandShapes(const XqCore::Private::String& text);

} // namespace Controller
