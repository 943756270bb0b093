/*
 * Formats the newest single-value result as text in one child label. m_value keeps the raw number,
 * and FormatValue applies the dB conversion, the decimals and the suffix each time, so a changed
 * setting can redo the text without waiting for a new result. Property handlers store a setting
 * and call UpdateText, or adjust the label directly for colour, offset and alignment.
 */
#include "canvas/meters/SingleValueReadout.h"
#include "PluginCore/SpectrumConstants.h"

#include "canvas/widgets/Text.h"
#include "dsp/blocks/AmpToDB.h"

#include <fmt/format.h>

#include <algorithm>

namespace UI {

SingleValueReadout::SingleValueReadout(Frame* frame, Window*, String name, void*)
    : Window(frame, nullptr, name), MeterUI<DSP::Meter::SingleValueResult>(this, String("Single Value"))
{
    m_text = new Text(frame, this, String(name.StdString() + " Readout Text"), String());
    const Rect& r = m_text->GetRect();
    m_text->SetGeometry(0, r.top, r.Width(), r.Height());
    m_text->SetGeometry(0, 0, r.Width(), r.Height());
    // Auto-sizing is turned off before the label is given the window's full width; centring needs
    // that width to work in. The height stays the label's own.
    m_text->DisableAutoSize();
    m_text->SetGeometry(0, 0, Width(), m_text->Height());
    m_text->SetValue<HAlignment>(String("HAlignment"), HAlignment::Center);

    auto on = [this](const char* property, auto handler) {
        GetPropertyChangedSignal(String(property)).Connect(*this, handler);
    };
    AddProperty<bool>(String("Convert result to dB"), String("Bool"), true);
    on("Convert result to dB", [this] {
        m_convertToDb = GetStoredValue<bool>(String("Convert result to dB"));
        UpdateText();
    });
    // Has no handler: ResetToStartValue reads it when called, so changing it does not touch the
    // shown text.
    AddProperty<float>(String("Start Value"), String("Float"), 1.0f);
    AddProperty<std::uint32_t>(String("Text Color"), String("Color"), 0xFFFFFFFFu);
    on("Text Color", [this] { m_text->SetColor(GetStoredValue<std::uint32_t>(String("Text Color"))); });
    AddProperty<std::uint32_t>(String("Number of Decimal Places"), String("UInt"), 1u);
    on("Number of Decimal Places", [this] {
        m_decimalPlaces = GetStoredValue<std::uint32_t>(String("Number of Decimal Places"));
        UpdateText();
    });
    AddProperty(String("Suffix"), String("String"), PluginCore::kReadoutUnitSuffix);
    on("Suffix", [this] {
        m_suffix = GetStoredValue<String>(String("Suffix"));
        UpdateText();
    });
    AddProperty<int>(String("X Offset"), String("Int"), 0);
    // Each offset handler replaces one coordinate and passes the rest of the rectangle back, so X
    // and Y can be set in either order.
    on("X Offset", [this] {
        const Rect& t = m_text->GetRect();
        m_text->SetGeometry(GetStoredValue<int>(String("X Offset")), t.top, t.Width(), t.Height());
    });
    AddProperty<int>(String("Y Offset"), String("Int"), 0);
    on("Y Offset", [this] {
        const Rect& t = m_text->GetRect();
        m_text->SetGeometry(t.left, GetStoredValue<int>(String("Y Offset")), t.Width(), t.Height());
    });
    AddProperty<bool>(String("Display Negative Infinity"), String("Bool"), true);
    on("Display Negative Infinity", [this] {
        m_displayNegativeInfinity = GetStoredValue<bool>(String("Display Negative Infinity"));
        UpdateText();
    });
    AddProperty(String("Horizontal Alignment"), String("HAlignment"), HAlignment::Center);
    on("Horizontal Alignment", [this] {
        m_text->SetValue<HAlignment>(String("HAlignment"), GetStoredValue<HAlignment>(String("Horizontal Alignment")));
    });
    // Gives the label its first text from the initial m_value of 1, before any result has arrived.
    UpdateText();
}

SingleValueReadout::~SingleValueReadout() = default;

// Changes only the stored value; the label keeps its old text until UpdateText runs.
void SingleValueReadout::ResetToStartValue()
{
    // Kept raw like every other value, so that the next refresh converts it once.
    m_value = GetStoredValue<float>(String("Start Value"));
}

SingleValueReadout::String SingleValueReadout::FormatValue(float value) const
{
    float v = value;
    if (m_convertToDb)
        v = DSP::AmpToDB(v);
    // Applies only to converted values and returns without the suffix. Exactly -120 is still
    // printed as a number, and NaN compares false, so it goes on to the formatting below.
    if (m_displayNegativeInfinity && m_convertToDb && v < -120.0f)
        return String("-Inf");
    // Bounded so that a stored style value cannot ask for an enormous text.
    const unsigned places = std::min<std::uint32_t>(m_decimalPlaces, 20u);
    // The nested braces take the precision from the second argument. With 1 place, -6.02 prints as
    // "-6.0" followed by the suffix.
    std::string text = fmt::format("{:.{}f}{}", v, places, m_suffix.StdString());
    const std::string zero = places == 0 ? std::string("0") : "0." + std::string(places, '0');
    if (text == "-" + zero)
        text = zero;
    return String(std::move(text));
}

void SingleValueReadout::UpdateText()
{
    m_text->SetText(FormatValue(m_value));
}

// Keeps only the last result of a delivery; an empty one leaves the text as it is.
void SingleValueReadout::onResults(const Batch& batch, Channel)
{
    if (batch.empty())
        return;
    m_value = batch.back()->fValue;
    UpdateText();
}

// Only the width follows the window, so alignment works across the new width while the offsets
// held in left and top are kept.
void SingleValueReadout::OnResized()
{
    const Rect& t = m_text->GetRect();
    m_text->SetGeometry(t.left, t.top, Width(), t.Height());
}

} // namespace UI
