/*
 * Lays a colour-channel slider over a slider group and puts a letter label beside it. The
 * constructor creates both, hands them to the base group's members and only then connects them, so
 * the base's slider handling works on this slider. OnResized keeps the letter in step with the
 * group's position.
 */
#include "canvas/composite/RGBASliderGroup.h"

#include "canvas/widgets/Text.h"
#include "canvas/widgets/audio/RGBASlider.h"

namespace UI {

namespace {

const char* ChannelLetter(int channel)
{
    static const char* const letters[] = {"R", "G", "B", "A"};
    return channel >= 0 && channel < 4 ? letters[channel] : "";
}

} // namespace

RGBASliderGroup::RGBASliderGroup(Frame* frame, Window* parent, String name, int channel,
                                 Controller::FloatParam* param)
    : SliderGroup(frame, parent, name, String(), Orientation::Horizontal, param),
      m_slider(new RGBASlider(frame, this, name + " Slider", channel))
{
    SetNumReadoutDecimals(0);
    ClearMaxAutoDecimals();

    auto* letter = new Text(frame, parent, name + " Label", String(ChannelLetter(channel)));
    letter->SetEnabled(true);
    letter->LeftButtonDown.Connect(*this, [this] { m_slider->RequestFocus(); });
    StoreCaption(label, letter);
    // The slider's drags, keys and typed text reach the parameter the way every group's do.
    slider = m_slider;
    ConnectSlider();
    OnResized();
    initDerivedParamView();
}

RGBASliderGroup::~RGBASliderGroup() = default;

void RGBASliderGroup::OnResized()
{
    if (!m_slider)
        return;
    m_slider->SetGeometry(0, 0, Width(), Height());
    if (Text* letter = GetLabel()) {
        // The letter is a child of the group's parent, so it is placed in the parent's
        // coordinates. A 20-pixel-high group at left 40, top 100 puts a 14-pixel-high letter at
        // left 25, top 103.
        const Rect& r = GetRect();
        letter->SetGeometry(r.left - 15, r.top + (Height() - letter->Height()) / 2, letter->Width(), letter->Height());
    }
    SyncSliderPosition();
}

void RGBASliderGroup::SetBaseColor(std::uint32_t colour)
{
    m_slider->SetBaseColor(colour);
    m_slider->Invalidate();
}

} // namespace UI
