/*
 * Gives tests a small tree of parameters to publish and a way to spell a float as wire bytes. The
 * root map leads to three group maps, and those lead to the parameters, so a dotted path such as
 * Global UI.gain reaches gain. The maps hold pointers to members of the same Tree, so a Tree has
 * to stay in place and alive while its root is in use.
 */
#pragma once

#include "controller/ParamMemory.h"
#include "controller/StringParam.h"
#include "messaging/RemoteValueMessages.h"

#include <bit>
#include <cstdint>

namespace RemoteValueTest {

using XqCore::Private::String;

inline RemoteKVC::Bytes FloatBytes(float v)
{
    const auto bits = std::bit_cast<std::uint32_t>(v);
    // Shifting puts the low byte first whatever the byte order of the host: -6.0f is 0xc0c00000
    // and gives 00 00 c0 c0.
    return {static_cast<char>(bits), static_cast<char>(bits >> 8), static_cast<char>(bits >> 16),
            static_cast<char>(bits >> 24)};
}

// A value tree with one parameter of each kind, and the options and feature switches.
struct Tree {
    Controller::FloatParamMemory gain{0.0f, {-60.0f, 0.0f}, " dB"};
    Controller::BoolParamMemory bypass{false};
    Controller::EnumParamMemory mode{value_range<unsigned int>{0, 2}};
    Controller::StringParam name{Controller::MakeParamMemoryStorage<String>("Mix Bus")};
    Controller::BoolParamMemory consent{false};
    Controller::BoolParamMemory featureSwitch{false};
    Controller::KeyValueCodingMap ui, options, feature, root;

    Tree()
    {
        // Differs from the 0.0f given at construction, so a default can be told from that starting
        // value.
        gain.SetDefaultValue(-12.0f);
        ui.emplace("gain", Controller::KVCAny(static_cast<Controller::KVCObject*>(&gain)));
        ui.emplace("bypass", Controller::KVCAny(static_cast<Controller::KVCObject*>(&bypass)));
        ui.emplace("mode", Controller::KVCAny(static_cast<Controller::KVCObject*>(&mode)));
        ui.emplace("Plugin Name", Controller::KVCAny(static_cast<Controller::KVCObject*>(&name)));
        options.emplace("analyticsConsent",
                        Controller::KVCAny(static_cast<Controller::KVCObject*>(&consent)));
        feature.emplace("newEQ", Controller::KVCAny(static_cast<Controller::KVCObject*>(&featureSwitch)));
        root.emplace("Global UI", Controller::KVCAny(static_cast<Controller::KVCObject*>(&ui)));
        root.emplace("options", Controller::KVCAny(static_cast<Controller::KVCObject*>(&options)));
        root.emplace("feature", Controller::KVCAny(static_cast<Controller::KVCObject*>(&feature)));
    }
};

} // namespace RemoteValueTest
