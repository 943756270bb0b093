/*
 * Registers the editor's display parameters, with their defaults and limits, as one named group
 * that can be saved and restored. One of them, the web view source, is held under local control: a
 * constraint admits values other than "Prod" only while a developer setting is on, and both
 * restore functions discard the source found in incoming state. The settings pointer is kept and
 * read at every check, so it has to outlive this object.
 */
#include "PluginCore/Context/PlumblineUIState.h"

#include "PluginCore/ProductViewConstants.h"
#include "controller/EnumParam.h"

#include <array>

namespace Context {

namespace {

const std::array<String, 6>& kScaleNames =
    *new std::array<String, 6>{"Linear", "Mel", "Log", "Ext Log", "Flat Log", "Piano Roll"};
// Made on the heap and never destroyed: instances that a host ends from an exit handler still
// read it, also when the core was loaded after that handler was set.
const std::vector<String>& kAverageNames =
    *new std::vector<String>{"Real Time", "1 sec", "3 secs", "5 secs", "10 secs", "Infinite"};
const std::array<String, 3>& kWebViewSourceNames = *new std::array<String, 3>{"LocalHost", "Dev", "Prod"};
// Index of "Prod" in kWebViewSourceNames; the two must change together.
constexpr unsigned int kProdSource = 2;

// Numbering starts at zero, "Band 0" to "Band 11", so that a label matches its index.
std::vector<String> BandNames()
{
    std::vector<String> names;
    for (int band = 0; band < 12; ++band)
        names.push_back(String("Band %1").Arg(band));
    return names;
}

} // namespace

PlumblineUIState::PlumblineUIState(String name, XqCore::Private::ConfigFileImpl* settings)
    : SerializedParamsHolder(std::move(name)), m_settings(settings)
{
    RegisterBoolParam("Main Bypass", false);
    RegisterEnumParamConfigFile("Spectrum Freq Scale Type", 3, {3, 5}, kScaleNames, settings);
    RegisterFloatParam("Spectrum Min Visible Freq", 20.0f, {20.0f, 20000.0f});
    RegisterFloatParam("Spectrum Max Visible Freq", 20000.0f, {20.0f, 20000.0f});
    RegisterBoolParam("Equalizer Musical Units", false);
    RegisterFloatParam("Equalizer Min Visible Mag Scale dB", -30.0f, {-30.0f, 15.0f});
    RegisterFloatParam("Equalizer Max Visible Mag Scale dB", -30.0f, {-30.0f, 15.0f});
    RegisterBoolParam("Show EQ", true);
    RegisterBoolParam("Tooltips Enabled", true);
    RegisterBoolParam("Show Spectrum", false);
    RegisterEnumParam("Equalizer Selected Band", 6, BandNames());
    RegisterStringParam("EQ Connection Mode", String());
    RegisterEnumParam("Plumb Line Mode", 0, PluginCore::kPlumbLineModeNames);
    RegisterEnumParam("Spectrum Average Window Size", 3, kAverageNames);
    RegisterEnumParamConfigFile(kWebViewSourceKey, kProdSource, {0, 2}, kWebViewSourceNames, settings);

    if (auto* source = Controller::GetParam<Controller::EnumParam>(*this, kWebViewSourceKey))
        source->AddValueConstraint([this](unsigned int& v) {
            // The setting is read anew for each value. With it off, 1 ("Dev") is rewritten to 2
            // and false reports the replacement.
            if (v == kProdSource || DeveloperSettingOn())
                return true;
            v = kProdSource;
            return false;
        });
    // The settings store's values reach the parameters without their constraints: run them once.
    for (const char* key : {"Spectrum Freq Scale Type", kWebViewSourceKey})
        if (auto* param = Controller::GetParam<Controller::EnumParam>(*this, key))
            param->SetValue(param->GetValue());
}

// Without a settings store the answer is false, which leaves "Prod" as the only source.
bool PlumblineUIState::DeveloperSettingOn() const
{
    return m_settings && m_settings->GetBool(kDeveloperSettingKey, false);
}

// Puts the current source in place of the incoming one: if the state says 0 and the parameter
// holds 2, the base class receives 2.
void PlumblineUIState::SetSerializedState(Util::Dictionary state)
{
    state.erase(kWebViewSourceKey);
    if (auto* source = Controller::GetParam<Controller::EnumParam>(*this, kWebViewSourceKey))
        state[kWebViewSourceKey] = Util::DictionaryValue(static_cast<std::uint32_t>(source->GetValue()));
    SerializedParamsHolder::SetSerializedState(std::move(state));
}

void PlumblineUIState::ApplySerializedState(const Util::Dictionary& state)
{
    // Works on a copy because the caller's dictionary is const. Here the source is simply left
    // out.
    Util::Dictionary kept = state;
    kept.erase(kWebViewSourceKey);
    SerializedParamsHolder::ApplySerializedState(kept);
}

} // namespace Context
