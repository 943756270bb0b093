/*
 * Adds a text label to a pixmap button and keeps its text, colour and place in step with the
 * button. Property and state signals drive it: a new label text goes through UpdateLabelText, a
 * new state or overlay colour through UpdateLabelColor. With auto layout on, Layout stacks image
 * and label around the button's centre, and it runs again when the size, text, image, spacing or
 * offset changes. With it off, the children's geometry is left to others.
 */
#include "canvas/controls/LabeledMouseOverPixmapButton.h"

#include "canvas/controls/MultiText.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/widgets/Text.h"

#include <algorithm>
#include <cmath>

namespace UI {

using XqCore::Private::checked_value;

namespace {

const char* const kButtonLabelText = "Label Text";
const char* const kButtonBaseImage = "Image Button Not Pressed Without Mouse Over";

// Half away from zero.
int Round(double v)
{
    return static_cast<int>(std::round(v));
}

} // namespace

LabeledMouseOverPixmapButton::LabeledMouseOverPixmapButton(Frame* frame, Window* parent, String name)
    : LabeledMouseOverPixmapButton(frame, parent, std::move(name), Options{})
{
}

LabeledMouseOverPixmapButton::LabeledMouseOverPixmapButton(Frame* frame, Window* parent, String name,
                                                           Options options)
    : MouseOverPixmapButton(frame, parent, name)
{
    m_label = new MultiText(frame, this, name + String(" Label"), String(), {}, false, Justification::Left);
    m_label->DisableSizeSaving();
    m_autoLayout = options.autoLayout;
    SetDynamicLayout(0);
    SetClasses({String("LabeledMouseOverPixmapButton")});
    m_label->SetClasses({String("LabeledMouseOverPixmapButtonLabel")});
    AddProperty(kButtonLabelText, "String", String());

    const Trackable& self = *this;
    if (m_autoLayout) {
        // Layout computes the place of both children, so stored positions and sizes would compete
        // with it.
        for (Window* w : {static_cast<Window*>(GetInternalPixmap()), static_cast<Window*>(m_label)}) {
            w->SetDynamicLayout(4);
            w->DisablePositionSaving();
            w->DisableSizeSaving();
        }
        AddProperty("Label Spacing", "UInt", 0u);
        GetPropertyChangedSignal("Label Spacing").Connect(self, [this] {
            m_labelSpacing = GetValue<unsigned>("Label Spacing").value;
            Layout();
            Invalidate();
        });
        // The handler above runs on changes, so the starting value is read once here.
        m_labelSpacing = GetValue<unsigned>("Label Spacing").value;
        AddProperty("Center Offset", "Int", 0);
        GetPropertyChangedSignal("Center Offset").Connect(self, [this] {
            m_centerOffset = GetValue<int>("Center Offset").value;
            Layout();
            Invalidate();
        });
        m_centerOffset = GetValue<int>("Center Offset").value;
        for (const char* property : {kButtonBaseImage, kButtonLabelText})
            GetPropertyChangedSignal(property).Connect(self, [this] {
                Layout();
                Invalidate();
            });
    }
    // Stored only: the label follows the property from its next change on.
    if (options.labelText.valid)
        SetValue<String>(kButtonLabelText, options.labelText.value);
    // Set after the layout handlers are connected, so in auto layout an image given in the options
    // leads to a Layout.
    if (options.image.valid)
        SetValue<String>(kButtonBaseImage, options.image.value);

    GetStateSignal().Connect(self, [this](State) { UpdateLabelColor(); });
    // Whichever overlay changed, the handler looks up the one for the current state again, so a
    // change to another state's colour has no effect yet.
    for (const char* overlay : {"Color Overlay For Button Not Pressed With Mouse Over",
                                "Color Overlay For Button Not Pressed Without Mouse Over",
                                "Color Overlay For Button Pressed With Mouse Over",
                                "Color Overlay For Button Pressed Without Mouse Over"})
        GetPropertyChangedSignal(overlay).Connect(self, [this] { UpdateLabelColor(); });
    GetPropertyChangedSignal(kButtonLabelText).Connect(self, [this] { UpdateLabelText(); });
}

LabeledMouseOverPixmapButton::~LabeledMouseOverPixmapButton() = default;

void LabeledMouseOverPixmapButton::OnResized()
{
    if (m_autoLayout)
        Layout();
}

// Passes the text to the label, then in auto layout sizes the label to its lines before placing
// it. The order matters, since Layout reads the label's width and height.
void LabeledMouseOverPixmapButton::UpdateLabelText()
{
    m_label->SetValue<String>("Text", GetValue<String>(kButtonLabelText).value);
    if (!m_autoLayout)
        return;
    const auto& lines = m_label->GetLines();
    if (!lines.empty()) {
        int widest = 0;
        for (const auto& line : lines)
            widest = std::max(widest, line->Width());
        m_label->SetWidth(widest);
    }
    // With no lines the height would be minus the spacing; a label without lines takes none.
    const int n = static_cast<int>(lines.size());
    Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr;
    const MultiText::FontId& id = m_label->GetFont();
    Font* font = canvas ? canvas->GetFont(id.valid ? checked_value<int>(static_cast<int>(id.value))
                                                   : checked_value<int>())
                        : nullptr;
    const int lineHeight = font ? font->GetHeight() : 0;
    // Spacing counts between lines only: three lines of 14 with spacing 2 give 42 + 4 = 46.
    // Without a font the line height counts as 0.
    m_label->SetHeight(std::max(0, n * lineHeight + (n - 1) * m_label->GetLineSpacing()));
    Layout();
}

void LabeledMouseOverPixmapButton::UpdateLabelColor()
{
    const State state = GetState();
    // A disabled button uses the colours without mouse over even when the pointer is on it.
    const bool hover = state.enabled && state.mouseOver;
    const char* property = state.pressed ? (hover ? "Color Overlay For Button Pressed With Mouse Over"
                                                  : "Color Overlay For Button Pressed Without Mouse Over")
                                         : (hover ? "Color Overlay For Button Not Pressed With Mouse Over"
                                                  : "Color Overlay For Button Not Pressed Without Mouse Over");
    const checked_value<unsigned int> colour = GetValue<checked_value<unsigned int>>(property).value;
    // An overlay without a value leaves the label in the colour it had last.
    if (colour.valid)
        m_label->SetColor(colour.value);
}

void LabeledMouseOverPixmapButton::Layout()
{
    Window* image = GetInternalPixmap();
    const int cx = Width() / 2, cy = Height() / 2;
    const int iw = image->Width(), ih = image->Height();
    if (!m_label->GetText().IsEmpty()) {
        const int lw = m_label->Width(), lh = m_label->Height();
        // Height of the whole stack. In a button 100 high, an image of 40, a label of 14 and
        // spacing 6 give u = 60, a = 20 and b = 80: the image covers 20 to 59 and the label starts
        // at 66, which leaves the 6 pixels between them. Center Offset shifts both by the same
        // amount.
        const int u = ih + lh + static_cast<int>(m_labelSpacing);
        const int a = Round(cy - u / 2.0 + m_centerOffset);
        const int b = Round(cy + u / 2.0 + m_centerOffset);
        image->SetGeometry(cx - iw / 2, a, iw, ih);
        m_label->SetGeometry(cx - lw / 2, b - lh, lw, lh);
        // Done once, at the first layout with text, so a justification set on the label later is
        // kept.
        if (!m_justified) {
            m_justified = true;
            m_label->SetJustification(Justification::Center);
        }
        // The rectangle is inclusive, hence the - 1: an image 40 wide over a label 60 wide ends at
        // 59.
        SetLayoutRect({0, std::max(iw, lw) - 1, 0, u - 1});
    } else {
        // Without text the image alone is centred and spacing plays no part; the label keeps its
        // old geometry.
        image->SetGeometry(cx - iw / 2, cy + m_centerOffset - ih / 2, iw, ih);
        SetLayoutRect({0, iw - 1, 0, ih - 1});
    }
}

} // namespace UI
