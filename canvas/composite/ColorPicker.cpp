/*
 * Builds the picker's widgets, lays them out and keeps the channel parameters, the HSV state in
 * m_hsv and the widgets in step. Whole colours enter through ApplyColor, slider moves through
 * OnChannelChanged and marker moves through the two gradient handlers; these paths lead to
 * UpdateFromHSV, which refreshes the widgets. A marker that is moved reports back the value of its
 * whole pixel, so placing the markers can itself shift m_hsv slightly. m_quiet and
 * m_writingChannels mute such echoes, and the outer step then announces the settled result.
 */
#include "canvas/composite/ColorPicker.h"

#include "canvas/composite/ColorPickerGradient.h"
#include "canvas/composite/RGBASliderGroup.h"
#include "canvas/controls/Box.h"
#include "canvas/controls/ButtonGroup.h"
#include "canvas/controls/ComboBox.h"
#include "canvas/controls/MultiText.h"
#include "canvas/controls/PushButton.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Color.h"
#include "canvas/core/Frame.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/Edit.h"
#include "canvas/widgets/RadioButton.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/audio/RGBASlider.h"

#include <cmath>

namespace UI {

namespace {

using XqCore::Private::checked_value;

// The field's horizontal and vertical components for each active component.
constexpr std::size_t kAcross[3] = {1, 0, 0};
// With saturation active (1), kAcross gives hue (0) and kUp gives value (2). The pairs must agree
// with FieldHSV in ColorPickerGradient.cpp, or the markers would sit on colours other than the
// painted ones.
constexpr std::size_t kUp[3] = {2, 2, 1};

// A gradient without area clamps its marker to 0 and reports 0, which would overwrite the
// component in m_hsv, so callers skip it until it has been laid out.
bool HasArea(const Window& window) { return window.Width() > 0 && window.Height() > 0; }

std::uint32_t Channel(std::uint32_t colour, int shift) { return (colour >> shift) & 0xFFu; }

} // namespace

ColorPicker::ColorPicker(Frame* frame, Window* parent, String name) : Window(frame, parent, std::move(name))
{
    BuildChildren({});
}

ColorPicker::ColorPicker(Frame* frame, String name, const std::vector<std::uint32_t>& swatches)
    : Window(frame, nullptr, std::move(name))
{
    BuildChildren(swatches);
}

ColorPicker::~ColorPicker() = default;

// Must create all the children, since the layout and refresh methods use the pointers without null
// checks. Initial selections are made before their signals are connected, so they cannot call back
// into a half-built picker; the closing ApplyControlMode applies the initial mode.
void ColorPicker::BuildChildren(const std::vector<std::uint32_t>& swatches)
{
    Frame* frame = GetFrame();
    m_gradient1D = new ColorPickerGradient1D(frame, this, String("ColorPicker Gradient 1D"));
    m_gradient2D = new ColorPickerGradient2D(frame, this, String("ColorPicker Gradient 2D"));

    // Channels are red, green, blue and alpha, the order ComputeColor relies on. Alpha starts at
    // 255 and the rest at 0, so a new picker holds 0xFF000000.
    for (int i = 0; i < 4; ++i) {
        auto param = std::make_shared<Controller::FloatParamMemory>(i == 3 ? 255.0f : 0.0f, value_range<float>{0.0f, 255.0f});
        param->GetValueChangedSignal().Connect(*this, [this, i](const float&) { OnChannelChanged(i); });
        m_sliderGroups.push_back(
            new RGBASliderGroup(frame, this, String("RGBASliderGroup ") + String::Number(i), i, param.get()));
        // The slider group got a raw pointer; m_channels keeps the parameter alive.
        m_channels.push_back(std::move(param));
    }

    for (int j = 0; j < 100; ++j) {
        auto* checker = new Box(frame, this, String("Checker ") + String::Number(j), Box::Filled, 4);
        // Adding the row number j / 10 shifts the pattern by one tile per row: tile 0 gives 0 and
        // is dark, tile 10 below it gives 11 and is light.
        checker->SetColor((j + j / 10) % 2 ? 0xFF969696u : 0xFF646464u);
        m_checkers.push_back(checker);
    }
    m_swatch = new Box(frame, this, String("ColorPicker Box"), Box::Filled, 4);

    m_colorEdit = new Edit(frame, this, String("Color Edit"), String(), false, {});
    m_alphaEdit = new Edit(frame, this, String("Alpha Edit"), String(), false, {});
    for (Edit* edit : {m_colorEdit, m_alphaEdit})
        edit->editCommitted.Connect(*this, [this] { OnColorTextCommitted(); });
    m_alphaLabel = new Text(frame, this, String("Alpha Label"), String("Alpha:"));

    m_acceptButton = new PushButton(frame, this, String("Accept Button"), checked_value<String>(String("Accept")));
    m_acceptButton->SetGeometry(325, 250, 70, 20);
    m_acceptButton->Clicked.Connect(*this, [this] { OnAccept(); });
    m_rejectButton = new PushButton(frame, this, String("Reject Button"), checked_value<String>(String("Cancel")));
    m_rejectButton->SetGeometry(325, 275, 70, 20);
    m_rejectButton->Clicked.Connect(*this, [this] { OnReject(); });

    m_componentGroup = new ButtonGroup(this, String("HSV ButtonGroup"), true);
    // The order must match the indices of m_hsv, because the group's ids are used as component
    // numbers and UpdateFromHSV labels the buttons by index.
    for (const char* component : {"Hue", "Saturation", "Value"}) {
        auto* button = new RadioButton(frame, this, String(component) + " Button", String());
        button->SetFixedHeight(14);
        m_componentGroup->AddButton(button);
        m_radioButtons.push_back(button);
    }
    m_componentGroup->SetSelectedId(m_active);
    m_componentGroup->ButtonActivated.Connect(*this, [this](std::uint32_t id) { OnComponentSelected(id); });

    m_note = new MultiText(frame, this, String("Inaccurate HSV Text"), String("HSV values may be inaccurate."), {},
                           false, Justification::Left);
    m_note->SetValue<String>(String("ToolTip"),
                             String("Not all RGB colors are representable in HSV color space. The RGB edit and color "
                                    "swatch are the only elements of this color picker that are guaranteed to be "
                                    "correct."));
    m_note->SetColor(0xFF666666u);
    m_note->SetGeometry(325, 150, 70, 40);

    m_swatchesCombo = new ComboBox(frame, this, String("Swatches ComboBox"), String("Swatches"), nullptr);
    std::vector<String> items;
    for (std::uint32_t colour : swatches) {
        m_swatches.push_back(colour);
        items.push_back(Color::ToString(colour, false));
    }
    m_swatchesCombo->SetItems(items);
    // Colours pair with items by index, so they are passed on only when both counts agree.
    if (m_swatchesCombo->items.size() == m_swatches.size())
        m_swatchesCombo->itemColors = m_swatches;
    m_swatchesCombo->labelOffset = {60, -20};
    m_swatchesCombo->itemChosenIndex.Connect(*this, [this](unsigned int) { OnSwatchSelected(); });

    m_controlModeCombo = new ComboBox(frame, this, String("Control Mode ComboBox"), String(), nullptr);
    m_controlModeCombo->SetItems({String("Gradient"), String("Sliders")});
    m_controlModeCombo->SetSelection(checked_value<unsigned int>(0u));
    m_controlModeCombo->itemChosenIndex.Connect(*this, [this](unsigned int) { ApplyControlMode(); });

    // Slots of one signal run in connection order: the gradients follow each other first.
    m_gradient1D->valueChanged.Connect(*m_gradient2D, [this](double v, bool) { m_gradient2D->SetFixedComponent(v); });
    // Neither SetOtherComponents nor SetFixedComponent emits, so the gradients can follow each
    // other without a loop.
    m_gradient2D->valueChanged.Connect(*m_gradient1D,
                                       [this](double x, double y, bool) { m_gradient1D->SetOtherComponents(x, y); });
    m_gradient1D->valueChanged.Connect(*this, [this](double v, bool byUser) { OnGradient1DChanged(v, byUser); });
    m_gradient2D->valueChanged.Connect(*this,
                                       [this](double x, double y, bool byUser) { OnGradient2DChanged(x, y, byUser); });

    ApplyControlMode();
}

// The order of the steps matters: many rectangles are derived from a child placed just before, and
// would use its old geometry if moved ahead of it.
void ColorPicker::OnResized()
{
    const int w = Width();
    const int h = Height();
    m_gradient2D->SetGeometry(5, 5, w - 110, h - 10);
    const Rect& field = m_gradient2D->GetRect();
    m_gradient1D->SetGeometry(field.right + 5, 5, 15, m_gradient2D->Height());

    m_sliderGroups[0]->SetGeometry(30, 72, w - 180, 25);
    for (std::size_t i = 1; i < m_sliderGroups.size(); ++i) {
        const Rect& before = m_sliderGroups[i - 1]->GetRect();
        m_sliderGroups[i]->SetGeometry(before.left, before.bottom + 16, before.Width(), before.Height());
    }

    m_swatch->SetGeometry(m_gradient1D->GetRect().right + 5, 5, 60, 60);
    const Rect& swatch = m_swatch->GetRect();
    // Tile 37 is in column 7 of row 3, so it stands 42 pixels right of and 18 below the swatch's
    // corner.
    for (std::size_t j = 0; j < m_checkers.size(); ++j)
        m_checkers[j]->SetGeometry(swatch.left + static_cast<int>(j % 10) * 6, swatch.top + static_cast<int>(j / 10) * 6,
                                   6, 6);

    m_colorEdit->SetGeometry(swatch.left + 5, swatch.bottom + 11, 60, 18);
    const Rect& colour = m_colorEdit->GetRect();
    m_alphaEdit->SetGeometry(colour.right - 20, colour.bottom + 2, 20, 18);
    const Rect& alpha = m_alphaEdit->GetRect();
    m_alphaLabel->SetGeometry(colour.left + 2, alpha.top + 2, m_alphaLabel->Width(), m_alphaLabel->Height());

    LayoutTextColumn();

    m_acceptButton->SetGeometry(colour.left, h - 50, m_acceptButton->Width(), m_acceptButton->Height());
    const Rect& accept = m_acceptButton->GetRect();
    m_rejectButton->SetGeometry(accept.left, accept.bottom + 3, accept.Width(), accept.Height());

    // Placing the markers snaps m_hsv to the new pixel grid but leaves the channels alone. This
    // copy lets Announce see the shift, so a resize can emit colorChanged although the colour is
    // the same.
    const std::array<double, 3> hsv = m_hsv;
    UpdateGradientMarkers();
    UpdateFromHSV(false);
    // The radio buttons refit to their new labels; what stands below them follows.
    LayoutTextColumn();
    Announce(ComputeColor(), hsv, false);
}

// Stacks the radio buttons, the note and the combo boxes by their current sizes. The two edits
// must already be placed, as their rectangles anchor the column.
void ColorPicker::LayoutTextColumn()
{
    const Rect& colour = m_colorEdit->GetRect();
    const Rect& alpha = m_alphaEdit->GetRect();
    int top = alpha.bottom + 6;
    for (RadioButton* button : m_radioButtons) {
        button->SetGeometry(colour.left, top, button->Width(), button->Height());
        top += button->Height() + 2;
    }
    const int lastRadioBottom = m_radioButtons.back()->GetRect().bottom;
    m_note->SetGeometry(colour.left, lastRadioBottom + 5, m_note->Width(), m_note->Height());
    // At a height of 325 or less the note is hidden, and the swatches box then hangs from the last
    // radio button.
    m_note->SetVisible(Height() > 325);
    const int above = m_note->IsVisible() ? m_note->GetRect().bottom : lastRadioBottom;
    m_swatchesCombo->SetGeometry(colour.left, above + 25, 68, 20);
    const Rect& swatches = m_swatchesCombo->GetRect();
    m_controlModeCombo->SetGeometry(swatches.left, swatches.bottom + 6, swatches.Width(), swatches.Height());
}

std::uint32_t ColorPicker::GetPickedColor() { return ComputeColor(); }

void ColorPicker::SetPickedColor(std::uint32_t colour) { ApplyColor(colour, false); }

// The component is switched before the radio button, so if selecting the button activates it, the
// nested SetActiveComponent finds the id current and returns.
void ColorPicker::SelectActiveComponent(std::uint32_t component)
{
    SetActiveComponent(component);
    if (component < m_radioButtons.size())
        m_componentGroup->SetSelectedId(component);
    else
        m_componentGroup->ClearSelection();
}

std::uint32_t ColorPicker::ComputeColor() const
{
    // Rounding means nearby channel values share a colour: 127.5 gives 128 and 127.4 gives 127.
    std::uint32_t c[4];
    for (std::size_t i = 0; i < 4; ++i)
        c[i] = static_cast<std::uint32_t>(std::round(std::clamp(m_channels[i]->GetValue(), 0.0f, 255.0f)));
    return c[3] << 24 | c[0] << 16 | c[1] << 8 | c[2];
}

// NaN leaves a channel as it is, which is how UpdateFromHSV preserves alpha.
void ColorPicker::WriteChannels(const std::array<double, 4>& values)
{
    // The channels notify one by one; following each half-written colour would move the markers
    // through colours nobody chose and announce each of them.
    const bool writing = m_writingChannels;
    m_writingChannels = true;
    for (std::size_t i = 0; i < 4; ++i)
        if (!std::isnan(values[i]))
            m_channels[i]->SetValue(static_cast<float>(values[i]));
    // Restoring the earlier value instead of clearing the flag keeps an enclosing write muted.
    m_writingChannels = writing;
}

void ColorPicker::Announce(std::uint32_t colour, const std::array<double, 3>& hsv, bool byUser)
{
    // Reads the state after the markers have snapped. The HSV comparison is exact, so a shift by
    // one marker pixel is enough to emit.
    const std::uint32_t now = ComputeColor();
    if (now == colour && hsv == m_hsv)
        return;
    colorChanged.Emit(now);
    if (byUser)
        colorEdited.Emit(now);
}

void ColorPicker::ApplyColor(std::uint32_t colour, bool byUser)
{
    const std::uint32_t before = ComputeColor();
    // Leaving an equal colour alone preserves its HSV state: a grey whose hue the markers still
    // hold would otherwise fall back to hue 0.
    if (colour == before)
        return;
    const std::array<double, 3> hsv = m_hsv;
    m_hsv = RGBToHSV(Channel(colour, 16), Channel(colour, 8), Channel(colour, 0));
    // The channels go before the markers. A marker's report can run UpdateFromHSV, which would
    // drop a swatch just chosen if the channels still held the old colour.
    WriteChannels({double(Channel(colour, 16)), double(Channel(colour, 8)), double(Channel(colour, 0)),
                   double(Channel(colour, 24))});
    UpdateGradientMarkers();
    UpdateFromHSV(false);
    Announce(before, hsv, byUser);
}

// With recomputeRGB, red, green and blue are first derived from m_hsv, as a marker moved by the
// user needs. Without it the exact colour stays, since m_hsv may be rounded to marker pixels.
void ColorPicker::UpdateFromHSV(bool recomputeRGB)
{
    if (recomputeRGB) {
        const std::array<double, 3> rgb = HSVToRGB(m_hsv[0], m_hsv[1], m_hsv[2]);
        WriteChannels({rgb[0], rgb[1], rgb[2], std::nan("")});
    }
    const std::uint32_t c = ComputeColor();
    for (RGBASliderGroup* group : m_sliderGroups)
        group->SetBaseColor(c);
    m_swatch->SetColor(c);
    m_swatch->SetAlpha(c >> 24);
    m_colorEdit->SetText(Color::ToString(c | 0xFF000000u, false));
    m_alphaEdit->SetText(String::NumberUInt(c >> 24, 16, 2u));
    static const char* const letters[3] = {"H", "S", "V"};
    for (std::size_t i = 0; i < m_radioButtons.size(); ++i) {
        // m_hsv runs from 0 to 1, so 0.5 reads as 180 for hue and 50 for the others.
        const double scaled = m_hsv[i] * (i == 0 ? 360.0 : 100.0);
        m_radioButtons[i]->SetButtonText(String(letters[i]) + ": " + String::NumberDouble(scaled, 0) +
                                         (i == 0 ? "\xC2\xB0" : "%"));
    }
    // A swatch stays selected while the whole colour matches it; a change of alpha alone also
    // clears the selection.
    const checked_value<unsigned int>& selected = m_swatchesCombo->selection;
    if (selected.valid && selected.value < m_swatches.size() && m_swatches[selected.value] != c)
        m_swatchesCombo->SetSelection({});
}

void ColorPicker::SetActiveComponent(std::uint32_t component)
{
    if (component == m_active)
        return;
    const std::uint32_t before = ComputeColor();
    const std::array<double, 3> hsv = m_hsv;
    // This must precede the marker moves, because their reports are stored in m_hsv under the
    // active component. Ids from 3 up are kept here but index as hue.
    m_active = component;
    const std::size_t c = component < 3 ? component : 0;
    ++m_quiet;
    m_gradient1D->SetMode(component);
    if (HasArea(*m_gradient1D))
        m_gradient1D->SetValue(m_hsv[c]);
    // The fixed component is passed explicitly because a strip without area was skipped above and
    // sent no report.
    m_gradient2D->SetModeAndFixedComponent(component, m_hsv[c]);
    if (HasArea(*m_gradient2D))
        m_gradient2D->SetValues(m_hsv[kAcross[c]], m_hsv[kUp[c]]);
    --m_quiet;
    UpdateFromHSV(false);
    Announce(before, hsv, false);
}

// Moves the markers to m_hsv and, through their reports, rounds m_hsv to what they can show. On a
// strip 101 pixels high, 0.337 lands on row 33 and comes back as 0.33.
void ColorPicker::UpdateGradientMarkers()
{
    const std::size_t c = m_active < 3 ? m_active : 0;
    ++m_quiet;
    if (HasArea(*m_gradient1D))
        m_gradient1D->SetValue(m_hsv[c]);
    if (HasArea(*m_gradient2D))
        m_gradient2D->SetValues(m_hsv[kAcross[c]], m_hsv[kUp[c]]);
    --m_quiet;
}

void ColorPicker::ApplyControlMode()
{
    const checked_value<unsigned int>& selected = m_controlModeCombo->selection;
    // Without a valid selection the gradient mode applies. The strip is not touched and so serves
    // both modes.
    const bool gradient = !selected.valid || selected.value == 0;
    m_gradient2D->SetVisible(gradient);
    for (RGBASliderGroup* group : m_sliderGroups) {
        group->SetReadoutVisible(!gradient);
        group->SetVisible(!gradient);
    }
}

void ColorPicker::OnGradient1DChanged(double value, bool byUser)
{
    m_hsv[m_active < 3 ? m_active : 0] = value;
    // Just a user's move recalculates RGB; a marker placed by the picker must not degrade the
    // colour to the strip's pixel steps.
    UpdateFromHSV(byUser);
    if (m_quiet == 0) {
        // A user's press on the same row still reports, as the strip does.
        colorChanged.Emit(ComputeColor());
        if (byUser)
            colorEdited.Emit(ComputeColor());
    }
}

void ColorPicker::OnGradient2DChanged(double x, double y, bool byUser)
{
    const std::size_t c = m_active < 3 ? m_active : 0;
    // Without this return, a click on the marker's own pixel would rebuild RGB from rounded HSV
    // and could shift the colour.
    if (x == m_hsv[kAcross[c]] && y == m_hsv[kUp[c]])
        return;
    m_hsv[kAcross[c]] = x;
    m_hsv[kUp[c]] = y;
    UpdateFromHSV(byUser);
    if (m_quiet == 0) {
        colorChanged.Emit(ComputeColor());
        if (byUser)
            colorEdited.Emit(ComputeColor());
    }
}

void ColorPicker::OnChannelChanged(int)
{
    if (m_writingChannels)
        return;
    // A slider (or another holder of the parameter) moved a channel.
    const std::uint32_t c = ComputeColor();
    // HSV comes from the rounded colour, so a grey arrives with hue 0 whatever the strip held. The
    // channels are not written back, and a dragged slider keeps its fractional value.
    m_hsv = RGBToHSV(Channel(c, 16), Channel(c, 8), Channel(c, 0));
    UpdateGradientMarkers();
    UpdateFromHSV(false);
    colorChanged.Emit(ComputeColor());
    colorEdited.Emit(ComputeColor());
}

void ColorPicker::OnColorTextCommitted()
{
    const String text = m_colorEdit->GetText();
    const checked_value<unsigned int> parsed = Color::FromString(text);
    if (!parsed.valid) {
        // The refresh puts the current colour's texts back over the rejected one. The channels
        // stay: recomputing them from the markers' whole-pixel HSV would let a typo move the colour.
        UpdateFromHSV(false);
        return;
    }
    std::uint32_t colour = parsed.value;
    // A text of nine characters keeps the alpha it was parsed with; otherwise the alpha field
    // decides. A parsed 0xFF336699 with alpha text 80 becomes 0x80336699. An alpha text that does
    // not parse leaves the parsed alpha in place.
    if (text.StdString().size() != 9) {
        const checked_value<unsigned int> alpha = m_alphaEdit->GetText().ToUInt(16);
        if (alpha.valid)
            colour = (colour & 0x00FFFFFFu) | (alpha.value & 0xFFu) << 24;
    }
    ApplyColor(colour, true);
}

void ColorPicker::OnComponentSelected(std::uint32_t id) { SetActiveComponent(id); }

void ColorPicker::OnSwatchSelected()
{
    const checked_value<unsigned int>& selected = m_swatchesCombo->selection;
    if (selected.valid && selected.value < m_swatches.size())
        ApplyColor(m_swatches[selected.value], true);
}

} // namespace UI

namespace UI {

// The picker pointer is set before the host window is created, so when creation fails the caller
// holds a picker but an empty hostWindow.
void ColorPicker::OpenInHostWindow(Canvas* canvas, const std::vector<std::uint32_t>& swatches,
                                   std::unique_ptr<Native::HostWindow>& hostWindow, ColorPicker*& picker)
{
    // The owner is the canvas's own window: the first frame shown in one.
    Native::NativeWindow owner = nullptr;
    for (std::size_t i = 0; i < canvas->GetFrameCount() && !owner; ++i)
        owner = static_cast<Native::NativeWindow>(canvas->GetFrame(i)->GetHostWindowHandle());

    auto* frame = new Frame(canvas);
    picker = new ColorPicker(frame, String("ColorPicker"), swatches);
    // A root window other than the picker is left in place.
    if (!frame->GetRootWindow() || frame->GetRootWindow() == picker)
        frame->SetRootWindow(picker);
    frame->EnablePainting();
    frame->SetDesignEnabled(false);
    if (FrameDesignObserver* design = frame->GetDesignObserver())
        design->UpdateActive();

    hostWindow = Native::PlatformSupport::CreateHostWindow(canvas, String("ColorPicker Host Window"), frame,
                                                           canvas->GetSettings().get());
    if (!hostWindow)
        return;
    Native::HostWindow* host = hostWindow.get();
    // Both buttons merely hide the window here; a caller that must tell them apart connects to the
    // two signals itself.
    picker->accepted.Connect(*host, [host] { host->Hide(); });
    picker->rejected.Connect(*host, [host] { host->Hide(); });

    const Native::HostWindowStyle style = Native::ToolHostWindowStyle();
    // The edges are left, right, top, bottom and inclusive, so the client area is 400 by 300. At a
    // height of 300 LayoutTextColumn hides the note.
    const Rect outer = Native::PlatformSupport::GetWindowRectForClientRect({100, 499, 100, 399}, false, style, nullptr);
    host->SetGeometryKey(String("Color Picker"));
    host->LoadGeometry(owner, String("Choose Color"), outer, false, style, false);

    // The close box only hides: the caller decides when the picker goes.
    host->HideOnClose();
    host->SetTitle(String("Choose Color"), false);
    host->SetSizeLimits(300, 300, host->GetSizeLimits().maxWidth, host->GetSizeLimits().maxHeight);
    host->SizeLimitsChangedSignal.Emit();
}

} // namespace UI
