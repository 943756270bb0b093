#pragma once

#include "canvas/core/Window.h"
#include "PluginCore/SpectrumConstants.h"
#include "canvas/meters/MeterUI.h"
#include "dsp/meters/ResultBase.h"

#include <cstdint>
#include <memory>

namespace UI {

class Text;

// The newest value of a single-value result stream as text: a level in dB with a fixed number of
// decimals and a suffix, "-Inf" for silence, or the raw value. One child text label carries the
// text, colour, offset and alignment. UI thread only.
class SingleValueReadout : public Window, public MeterUI<DSP::Meter::SingleValueResult> {
public:
    using String = XqCore::Private::String;
    // The parent and the delegate are not used: the owner places the readout, and the provider
    // is found through the key-path property.
    SingleValueReadout(Frame* frame, Window* parent, String name, void* delegate = nullptr);
    ~SingleValueReadout() override;

    void ResetToStartValue();
    void UpdateText();
    float GetValue() const { return m_value; }
    Text* GetTextChild() const { return m_text; }
    // The text the value gives with the current settings.
    String FormatValue(float value) const;

    void OnResized() override;
    String GetTypeName() override { return String("SingleValueReadout"); }

protected:
    void onResults(const Batch& batch, Channel channel) override;

private:
    Text* m_text = nullptr;
    bool m_convertToDb = true;
    bool m_displayNegativeInfinity = true;
    std::uint32_t m_decimalPlaces = 1;
    String m_suffix{PluginCore::kReadoutUnitSuffix};
    float m_value = 1.0f;
};

} // namespace UI
