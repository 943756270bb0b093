/*
 * Puts both ends of a remote equalizer connection into one process, so a test can play the peer
 * and the connecting side. PeerEqualizer creates the parameters and nests them in three maps, root
 * to "veltrane2" to "eq", which makes a gain reachable as "veltrane2.eq.Band 1 Gain". Connection
 * serves that tree through one IPC interface and an empty tree through a second one, and Connect
 * joins the second to the first. The trees are passed without ownership, so the PeerEqualizer must
 * outlive the Connection built on it.
 */
#pragma once

#include "controller/ParamMemory.h"
#include "controller/StringParam.h"
#include "editor/eqcontrol/BuiltInEqualizerViewController.h"
#include "editor/eqcontrol/RemoteEqualizerViewController.h"
#include "messaging/IPCInterfaceImpl.h"
#include "messaging/Publisher.h"
#include "PluginCore/Context/MessageClient_SharedDataMux.h"

#include <fmt/format.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace EqControlTest {

using XqCore::Private::String;

// A float that reads what it was made with, NaN included.
class FixedFloat : public Controller::FloatParamMemory {
public:
    // The base gets a plain 0.0f and a wide finite range, while the real value stays in m_value,
    // so a NaN never passes through the base's constructor.
    explicit FixedFloat(float value) : FloatParamMemory(0.0f, {-1e30f, 1e30f}), m_value(value) {}

protected:
    float LoadValue() const override { return m_value; }

private:
    float m_value;
};

// A peer's published equalizer: every "veltrane2.eq." key of a band count, less those a case
// leaves out, with the sampling rate when given.
struct PeerEqualizer {
    // `numBands` is only the number reported under "MaxNumBands"; `publishedBands` sets how many
    // bands get keys. With numBands 24 and the default 8, the peer claims 24 bands but has keys
    // for bands 1 to 8.
    PeerEqualizer(unsigned int numBands, std::set<std::string> omit, std::optional<float> rate = 48000.0f,
                  unsigned int publishedBands = 8)
    {
        // An omitted key is left out of `eq` alone. Its parameter still goes into `params`, which
        // owns it, so Get and Keys cover omitted keys too. Names in `omit` are the short ones,
        // such as "Band 3 Gain", without the "veltrane2.eq." prefix.
        auto add = [&](const std::string& key, Controller::KVCObject* param) {
            params.emplace(key, std::unique_ptr<Controller::KVCObject>(param));
            if (!omit.count(key))
                eq.emplace(key, Controller::KVCAny(param));
        };
        add("MaxNumBands", new Controller::EnumParamMemory(numBands, value_range<unsigned int>{numBands, numBands},
                                                           std::vector<String>{}));
        for (unsigned int n = 1; n <= publishedBands; ++n) {
            const auto key = [n](const char* name) { return fmt::format("Band {} {}", n, name); };
            // The frequency grows with the band number, 100 for band 1 and 800 for band 8, so a
            // test can tell from the value which band it reads.
            add(key("Frequency"), new Controller::FloatParamMemory(100.0f * n, {20.0f, 20000.0f}));
            add(key("Gain"), new Controller::FloatParamMemory(0.0f, {-30.0f, 15.0f}));
            add(key("Q"), new Controller::FloatParamMemory(1.0f, {0.1f, 40.0f}));
            add(key("Enable"), new Controller::BoolParamMemory(true));
            add(key("Visible"), new Controller::BoolParamMemory(true));
            add(key("Shape"), new Controller::EnumParamMemory(0, value_range<unsigned int>{0, 127}, std::vector<String>{}));
            add(key("IsStatic"), new Controller::BoolParamMemory(true));
            add(key("DynamicsMode"), new Controller::EnumParamMemory(0, value_range<unsigned int>{0, 1}, std::vector<String>{}));
            add(key("Threshold"), new Controller::FloatParamMemory(-20.0f, {-80.0f, 0.0f}));
            add(key("DisplayQ"), new Controller::FloatParamMemory(1.0f, {0.1f, 40.0f}));
        }
        for (const char* name : {"AltSoloActive", "BandSoloEnable", "Bypass", "GlobalBypass", "IsHybridEQ"})
            add(name, new Controller::BoolParamMemory(false));
        for (const char* name : {"AltSoloFrequency", "AltSoloGain", "AltSoloQ", "BandSoloCutoffLow", "BandSoloCutoffHigh"})
            add(name, new Controller::FloatParamMemory(0.0f, {-100000.0f, 100000.0f}));
        for (const char* name : {"BandSoloBandIndex", "EQMode"})
            add(name, new Controller::EnumParamMemory(0, value_range<unsigned int>{0, 7}, std::vector<String>{}));
        add("SupportedBandShapes", new Controller::StringParam(Controller::MakeParamMemoryStorage<String>("0,1,10")));
        // The parameter is made even without a rate, with the value 0, but then no "samplingRate"
        // entry points to it. The entry sits beside "eq" in `node`, not inside it.
        rateParam = std::make_unique<FixedFloat>(rate.value_or(0.0f));
        node.emplace("eq", Controller::KVCAny(static_cast<Controller::KVCObject*>(&eq)));
        if (rate)
            node.emplace("samplingRate", Controller::KVCAny(static_cast<Controller::KVCObject*>(rateParam.get())));
        root.emplace("veltrane2", Controller::KVCAny(static_cast<Controller::KVCObject*>(&node)));
    }

    // An unknown key throws std::out_of_range from at(), while a key whose parameter has another
    // type gives null.
    template <class P> P* Get(const std::string& key) { return dynamic_cast<P*>(params.at(key).get()); }
    std::vector<std::string> Keys() const
    {
        std::vector<std::string> keys;
        for (const auto& entry : params)
            keys.push_back(entry.first);
        return keys;
    }

    // Owns the parameters that `eq` refers to by plain pointer. The maps are declared after the
    // owners and so are destroyed before them.
    std::map<std::string, std::unique_ptr<Controller::KVCObject>> params;
    std::unique_ptr<FixedFloat> rateParam;
    Controller::KeyValueCodingMap eq, node, root;
};

inline std::shared_ptr<Controller::KeyValueCoding> Unowned(Controller::KeyValueCoding& tree)
{
    // The aliasing constructor with an empty owner gives a non-null pointer that counts no
    // references and deletes nothing. The tree must therefore outlive every copy of it.
    return std::shared_ptr<Controller::KeyValueCoding>(std::shared_ptr<void>(), &tree);
}

inline std::shared_ptr<IPC::MessageClient_SharedDataMux> MuxClient(const std::string& library)
{
    return std::make_shared<IPC::MessageClient_SharedDataMux>(44100.0f, 2,
                                                              IPC::MessageClient_SharedDataMux::EnterFunction(),
                                                              IPC::MessageClient_SharedDataMux::SuspendFunction(),
                                                              XqCore::Private::String(library));
}

// The peer's instance and this one, each with its client of the in-process data multiplexer
// loaded from `library`.
struct Connection {
    Connection(PeerEqualizer& peer, const std::string& library) : peer(peer), a(MuxClient(library)), b(MuxClient(library))
    {
        // The members below are already initialized when this body runs, so both interfaces exist
        // by now, and the controllers are installed before Connect can be called.
        Controller::InstallEqualizerViewControllers();
    }

    std::shared_ptr<Controller::RemoteEqualizerViewController> Connect(std::optional<String> product = std::nullopt)
    {
        return Controller::ConnectToRemoteEqualizer(ipcB, ipcA.GetPublisherUUID(), [] { return true; }, product);
    }
    // Live subscriptions on the peer's side, over every key it could publish.
    std::size_t Subscriptions() const
    {
        // Keys includes omitted keys, so a subscription to a key the peer does not publish is
        // counted as well. "samplingRate" is not in `params` and stays out of the sum.
        std::size_t n = 0;
        for (const std::string& key : peer.Keys())
            n += ipcA.GetPublisher()->GetSubscriberIDs("veltrane2.eq." + key).size();
        return n;
    }

    PeerEqualizer& peer;
    Controller::KeyValueCodingMap emptyTree;
    std::shared_ptr<IPC::MessageClient_SharedDataMux> a;
    std::shared_ptr<IPC::MessageClient_SharedDataMux> b;
    // Accepts each peer. It has to be declared before the two interfaces, as do the trees and
    // clients, because their initializers read it and members are initialized in declaration
    // order.
    Context::IPCInterface::PeerFilter all = [](Context::IPCInterface&, Util::Uuid) { return true; };
    Context::IPCInterfaceImpl ipcA{Unowned(peer.root), a, {}, all};
    std::shared_ptr<Context::IPCInterfaceImpl> ipcB =
        std::make_shared<Context::IPCInterfaceImpl>(Unowned(emptyTree), b, std::vector<String>{}, all);
};

} // namespace EqControlTest
