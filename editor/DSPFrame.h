#pragma once

#include "canvas/widgets/audio/ControllerSetFrame.h"

#include <cstdint>
#include <utility>
#include <vector>

class Plugin;

namespace DSP {
class DSPSet;
class Element;
} // namespace DSP

namespace XqCore::Private {
class ConfigFileImpl;
}

namespace UI {

class MainPluginWindow;

// The window tree of the plug-in's editor, tied to the instance: controllers by key path (through
// the canvas, where "dsp" names the DSP set) and by element, the element parameters under a point,
// and the offer of mouse messages over them to the plug-in. The audio configuration is the one of
// the moment the frame was made; a new configuration re-creates the editor. UI thread only.
class DSPFrame : public ControllerSetFrame {
public:
    using ElementParameter = std::pair<const DSP::Element*, XqCore::Private::String>;

    DSPFrame(Canvas* canvas, const Rect& rect, Plugin* plugin, MainPluginWindow* mainWindow);
    // Without an instance; the channel count follows from the configuration.
    DSPFrame(Canvas* canvas, const Rect& rect, DSP::DSPSet* dspSet, float sampleRate, std::uint32_t channelConfig,
             XqCore::Private::ConfigFileImpl* settings, MainPluginWindow* mainWindow);

    Controller::FloatParam* GetFloatParam(const String& keyPath) override;
    Controller::BoolParam* GetBoolParam(const String& keyPath) override;
    Controller::EnumParam* GetEnumParam(const String& keyPath) override;

    // Null for an element the DSP set does not hold or a parameter its controllers do not know.
    virtual Controller::FloatParam* GetElementFloatController(const String& element, const String& parameter);
    virtual Controller::BoolParam* GetElementBoolController(const String& element, const String& parameter);
    virtual Controller::EnumParam* GetElementEnumController(const String& element, const String& parameter);

    // The element parameters of the topmost window under the frame point that provides
    // controllers (only the current dialog's windows while one is shown).
    std::vector<ElementParameter> GetControllersAtPoint(Point point);
    // The console gesture (Ctrl+Shift+Alt with a double-click in the top-left 20 x 20), then the
    // offer to the plug-in of a message over element parameters.
    bool InterceptMouseMessage(MouseMessage message, Point point, unsigned modifiers, float wheelX,
                               float wheelY) override;

    DSP::DSPSet* GetDSPSet() const { return m_dspSet; }
    Plugin* GetPlugin() const { return m_plugin; }
    XqCore::Private::ConfigFileImpl* GetSettings() const { return m_settings; }
    MainPluginWindow* GetMainWindow() const { return m_mainWindow; }
    float GetSampleRate() const { return m_sampleRate; }
    std::uint32_t GetChannelCount() const { return m_channelCount; }
    std::uint32_t GetChannelConfig() const { return m_channelConfig; }

    static constexpr unsigned kControlModifier = 8;
    static constexpr unsigned kShiftModifier = 0x10;

private:
    Plugin* m_plugin = nullptr;
    DSP::DSPSet* m_dspSet = nullptr;
    XqCore::Private::ConfigFileImpl* m_settings = nullptr;
    MainPluginWindow* m_mainWindow = nullptr;
    float m_sampleRate = 0.0f;
    std::uint32_t m_channelCount = 0;
    std::uint32_t m_channelConfig = 0;
};

} // namespace UI
