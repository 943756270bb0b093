/*
 * Draws a drop-down selector and its pop-up list, adding style properties, per-item flags and
 * images, and accessibility to the base widgets. The box's init registers the properties; a change
 * then runs a handler that copies the value into a field of the box or passes it to the list, and
 * the Draw methods work from those fields. The list keeps no items: it reads texts, swatches,
 * flags and images from the box through a raw pointer, so the box has to be there whenever the
 * list is used. Setting items or a controller resets the item flags, so flags are set afterwards.
 */
#include "glass/controls/ComboBox.h"

#include "canvas/core/AccessibilityInterface.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Image.h"
#include "canvas/native/HostWindow.h"
#include "canvas/widgets/ScrollView.h"
#include "canvas/widgets/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>

namespace Vuzizi {

namespace {

using XqCore::Private::String;

// These names are the keys for adding, connecting and reading alike. "Border Color" and "Label
// Text" are connected here but not added, so their spelling has to match the base's properties.
const char* const kArrowImage = "Arrow Image";
const char* const kArrowXPadding = "Arrow X Padding";
const char* const kPopupFillColor = "Popup Fill Color";
const char* const kPopupTextColor = "Popup Text Color";
const char* const kPopupTextCenter = "Popup Text Center";
const char* const kCaptionTextCenter = "Caption Text Center";
const char* const kPopupTextDisabledColor = "Popup Text Disabled Color";
const char* const kPopupHighlightColor = "Popup Highlight Color";
const char* const kPopupDividerOffset = "Popup Divider Offset";
const char* const kRightMargin = "Right Margin";
const char* const kLeftMargin = "Left Margin";
const char* const kImageTextMargin = "Image Text Margin";
const char* const kBorderColor = "Border Color";
const char* const kLabelText = "Label Text";
const char* const kArrowPath = "UI/png/ComboBox/carrot.png";

// Colours carry their alpha in the top byte, which the Draw methods extract with >> 24.
constexpr std::uint32_t kFillColor = 0xFF1F1F1Fu;
constexpr std::uint32_t kHighlightColor = 0xFF404040u;
constexpr std::uint32_t kTextColor = 0xFFA3A2A2u;
constexpr std::uint32_t kDisabledTextColor = 0xFF444444u;
constexpr std::uint32_t kLabelColor = 0xFF5D5D5Du;
constexpr std::uint8_t kDisabledAlpha = 90;
constexpr int kDownKey = 40;

// An image that did not load has no size to make room for.
int WidthOf(const UI::Image& image) { return std::max(0, image.GetWidth()); }
int HeightOf(const UI::Image& image) { return std::max(0, image.GetHeight()); }

// The first three UTF-8 characters, or the whole text when it is shorter.
String FirstThreeCharacters(const String& text)
{
    const std::string& bytes = text.StdString();
    std::size_t end = 0;
    // Each round takes one lead byte and then its continuation bytes (10xxxxxx), so a character is
    // never cut in half: in "aébc" the end moves 1, 3, 4 and the result is "aéb".
    for (int characters = 0; end < bytes.size() && characters < 3; ++characters) {
        ++end;
        while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0u) == 0x80u)
            ++end;
    }
    return String(bytes.substr(0, end));
}

// Holds the box by raw pointer; the box owns this object and drops it first thing in its
// destructor, so the pointer stays good for the object's whole life.
class ComboBoxAccessibilityImpl final : public UI::AccessibilityInterface {
public:
    explicit ComboBoxAccessibilityImpl(ComboBox* owner) : m_owner(owner) {}

    String GetAccessibleName() override { return String(m_owner->GetAccessibilityName()); }
    // A hidden box lets clients into its children; shown, it is a leaf.
    bool IsAccessibilityIgnored() override { return !m_owner->IsVisible(); }
    std::optional<UI::AccessibilityRole> GetAccessibleRole() override { return UI::AccessibilityRole::ComboBox; }
    std::optional<UI::AccessibilityValue> GetAccessibleValue() override
    {
        // With no selection, or one beyond the items, clients hear "None"; the item's full text is
        // given even when Draw shortens the caption.
        return UI::AccessibilityValue(m_owner->GetSelectedItemText().value_or(String("None")));
    }
    void PerformAccessibleAction(int action) override
    {
        if (action == 0)
            m_owner->OpenPopupAction();
    }

private:
    ComboBox* m_owner;
};

// The list's counterpart, owned by the list in the same way. Its name is derived from the box's at
// each call, so it follows a renamed box.
class ComboBoxPopupAccessibilityImpl final : public UI::AccessibilityInterface {
public:
    explicit ComboBoxPopupAccessibilityImpl(ComboBoxPopup* owner) : m_owner(owner) {}

    String GetAccessibleName() override
    {
        return String(fmt::format("{} Popup", m_owner->GetOwner()->GetAccessibilityName()));
    }
    bool IsAccessibilityIgnored() override { return !m_owner->IsVisible(); }
    std::optional<UI::AccessibilityRole> GetAccessibleRole() override { return UI::AccessibilityRole::List; }
    std::optional<UI::AccessibilityValue> GetAccessibleValue() override { return std::nullopt; }
    void PerformAccessibleAction(int) override {}
    // Goes through ChooseAndClose rather than choosing directly, so that a pending hover choice is
    // dropped and the list closes.
    void PerformAccessibleSelectChild(unsigned index) override { m_owner->ChooseAndClose(index); }

private:
    ComboBoxPopup* m_owner;
};

} // namespace

// The base gets no parameter, no items and no list of its own making; init installs the list.
ComboBox::ComboBox(UI::Frame* frame, UI::Window* parent, String name, String labelText)
    : UI::ComboBox(frame, parent, std::move(name), std::move(labelText), static_cast<Controller::EnumParam*>(nullptr),
                   {}, PopupFromOwner)
{
    m_accessibility = std::make_unique<ComboBoxAccessibilityImpl>(this);
    init();
}

// Delegating first means init has already run, so the properties and the list exist by the time
// the key path binds the parameter.
ComboBox::ComboBox(UI::Frame* frame, UI::Window* parent, String name, String labelText, String controllerKeyPath)
    : ComboBox(frame, parent, std::move(name), std::move(labelText))
{
    // The base's key-path property binds through the frame, and the flags follow the binding.
    SetValue<String>(GetControllerPropertyName(), controllerKeyPath);
    RebuildItemFlags();
}

ComboBox::~ComboBox()
{
    // Drops the accessibility object while the box is still whole, since it calls back into the
    // box.
    m_accessibility.reset();
}

void ComboBox::ConnectProperty(const char* name, std::function<void()> handler)
{
    // The handlers capture the box's raw pointer, so the connection is tracked by the box's own
    // Trackable base.
    const Trackable& self = *this;
    GetPropertyChangedSignal(String(name)).Connect(self, std::move(handler));
}

// When no valid value of the asked type is found, these readers give 0 or false, not the default
// that init registered.
int ComboBox::ReadInt(const char* name) const { return GetValue<int>(String(name)).ValueOr(0); }
std::uint32_t ComboBox::ReadColor(const char* name) const { return GetValue<unsigned int>(String(name)).ValueOr(0u); }
bool ComboBox::ReadBool(const char* name) const { return GetValue<bool>(String(name)).ValueOr(false); }

// Each handler is connected after its property is added, so adding a default does not run it.
// Whatever must match a default from the start, such as the left margin, the arrow image and the
// list's colours, is therefore set directly.
void ComboBox::init()
{
    m_abbreviateLowercaseCaptions = false;
    textOffsetY = 2;
    m_arrowXPadding = 0;
    // The "Left Margin" default, so that a box whose property is never written agrees with it.
    textMargin = 8;

    // Each handler writes its one field from the property's current value; a list handler does
    // nothing before the list exists.
    const auto toList = [this](void (ComboBoxPopup::*set)(std::uint32_t), const char* name) {
        // The closure copies the setter and the name pointer, so it outlives init; the name must
        // be a string that lasts, as the constants above do. The list is looked up at each change,
        // not when connecting.
        return [this, set, name] {
            if (ComboBoxPopup* list = GetPopup())
                (list->*set)(ReadColor(name));
        };
    };
    AddProperty<String>(kArrowImage, "Image", String(kArrowPath));
    ConnectProperty(kArrowImage, [this] { OnArrowImageChanged(); });
    AddProperty<int>(kArrowXPadding, "Int", 0);
    ConnectProperty(kArrowXPadding, [this] {
        m_arrowXPadding = ReadInt(kArrowXPadding);
        Invalidate();
    });
    AddProperty<unsigned int>(kPopupFillColor, "Color", kFillColor);
    ConnectProperty(kPopupFillColor, toList(&ComboBoxPopup::SetFillColor, kPopupFillColor));
    AddProperty<unsigned int>(kPopupTextColor, "Color", kTextColor);
    ConnectProperty(kPopupTextColor, toList(&ComboBoxPopup::SetTextColor, kPopupTextColor));
    AddProperty<bool>(kPopupTextCenter, "Bool", false);
    ConnectProperty(kPopupTextCenter, [this] {
        if (ComboBoxPopup* list = GetPopup())
            list->SetTextCentered(ReadBool(kPopupTextCenter));
    });
    AddProperty<bool>(kCaptionTextCenter, "Bool", false);
    ConnectProperty(kCaptionTextCenter, [this] { centreText = ReadBool(kCaptionTextCenter); });
    AddProperty<unsigned int>(kPopupTextDisabledColor, "Color", kDisabledTextColor);
    ConnectProperty(kPopupTextDisabledColor, toList(&ComboBoxPopup::SetDisabledTextColor, kPopupTextDisabledColor));
    AddProperty<unsigned int>(kPopupHighlightColor, "Color", kHighlightColor);
    ConnectProperty(kPopupHighlightColor, toList(&ComboBoxPopup::SetHighlightColor, kPopupHighlightColor));
    AddProperty<int>(kPopupDividerOffset, "Int", -6);
    ConnectProperty(kPopupDividerOffset, [this] {
        if (ComboBoxPopup* list = GetPopup())
            list->SetDividerOffset(ReadInt(kPopupDividerOffset));
    });
    AddProperty<int>(kRightMargin, "Int", 15);
    ConnectProperty(kRightMargin, [this] { m_rightMargin = ReadInt(kRightMargin); });
    AddProperty<int>(kLeftMargin, "Int", 8);
    ConnectProperty(kLeftMargin, [this] { textMargin = ReadInt(kLeftMargin); });
    // After the base's own handler, which has taken the new colour by then.
    ConnectProperty(kBorderColor, [this] {
        if (ComboBoxPopup* list = GetPopup())
            list->SetBorderColor(borderColor);
    });
    AddProperty<int>(kImageTextMargin, "Int", 6);
    ConnectProperty(kImageTextMargin, [this] { m_imageTextMargin = ReadInt(kImageTextMargin); });

    // Loaded here because the handler only runs on a later change of the property.
    m_arrowImage = std::make_shared<UI::Image>(String(kArrowPath));

    // Without a canvas the base has no host window for a list, and the box never opens.
    if (popupHostWindow && popupScrollView) {
        auto* list = new ComboBoxPopup(popupHostWindow.get(), this);
        SetPopup(list);
        // The list's own init sets its text colours and divider offset but neither of these two,
        // so the box supplies them.
        list->SetFillColor(kFillColor);
        list->SetHighlightColor(kHighlightColor);
    }

    // After the base's handler, which makes or updates the label window.
    ConnectProperty(kLabelText, [this] {
        // The label window may not exist, for instance when the box has no label text.
        if (label)
            label->SetColor(kLabelColor);
    });
    m_itemDivider.assign(items.size(), false);
    // Set before OnResized, which places an existing label by this offset.
    labelOffset = {-41, 0};
    OnResized();
    fontId = checked_value<int>(4);
}

// The cast is unchecked: whatever is given to SetPopup must be a Vuzizi ComboBoxPopup. Null stays
// null, and callers test for it.
ComboBoxPopup* ComboBox::GetPopup() const { return static_cast<ComboBoxPopup*>(popup); }

void ComboBox::OnArrowImageChanged()
{
    const checked_value<String> path = GetValue<String>(String(kArrowImage));
    // An unreadable value keeps the present image, whereas an empty path removes the arrow, and
    // Draw then reserves no room for it.
    if (!path.valid)
        return;
    if (path.value.IsEmpty())
        m_arrowImage.reset();
    else
        m_arrowImage = std::make_shared<UI::Image>(path.value);
}

// Null without a frame or canvas; Draw then leaves out the caption and the item image but still
// draws the children.
UI::Font* ComboBox::GetCaptionFont() const
{
    UI::Frame* frame = GetFrame();
    UI::Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    return canvas ? canvas->GetFont(fontId) : nullptr;
}

UI::AccessibilityInterface* ComboBox::GetAccessibilityInterface() { return m_accessibility.get(); }

void ComboBox::Draw(UI::DrawContext& dc)
{
    // W and H are the last column and row, since rectangles here include both edges and run left,
    // right, top, bottom. Full sizes are therefore written W + 1 and H + 1.
    const int W = Width() - 1;
    const int H = Height() - 1;
    const std::uint8_t alpha = GetEffectiveAlpha();
    if (m_drawButtonBorder)
        dc.FillRect({0, W, 0, H}, UI::DrawContext::DrawMode::Outline, borderColor,
                    static_cast<std::uint8_t>(borderColor >> 24));
    int a = 0;
    if (m_arrowImage) {
        const int w = WidthOf(*m_arrowImage);
        // Right-aligned and centred one pixel low: in a box of 100 by 24, an 8 by 6 arrow without
        // padding lands at x = 99 - 8 = 91, y = 12 - 3 + 1 = 10.
        dc.DrawImage(*m_arrowImage, {W - m_arrowXPadding - w, (H + 1) / 2 - HeightOf(*m_arrowImage) / 2 + 1}, alpha);
        a = w;
    }

    String caption;
    int b = 0;
    std::shared_ptr<UI::Image> image;
    if (selection.valid) {
        // A selection the items do not reach draws nothing more, children included.
        if (selection.value >= items.size())
            return;
        caption = items[selection.value];
        const std::string& bytes = caption.StdString();
        // Only a first byte from 'a' to 'z' triggers the shortening; an accented lowercase letter
        // starts with a higher byte and keeps its full text.
        if (m_abbreviateLowercaseCaptions && !bytes.empty() && bytes[0] >= 'a' && bytes[0] <= 'z')
            caption = FirstThreeCharacters(caption);
        image = GetItemImage(selection.value);
        if (image)
            b = WidthOf(*image) + m_imageTextMargin;
    } else {
        caption = noSelectionText;
    }

    if (UI::Font* font = GetCaptionFont()) {
        const float scale = dc.GetScaleFactor();
        // b is the room for the item image and its gap, so the image drawn at x - b starts at the
        // margin: a 16-wide image with gap 6 and margin 8 gives b = 22, text at 30, image at 8.
        int x = b + textMargin;
        if (centreText) {
            const int t = static_cast<int>(font->GetStringWidth(caption, scale));
            // Centres image and text together in the width left of the arrow: for a width of 100,
            // an 8-wide arrow and 30-wide text without an image, x = 46 + 0 - 15 = 31.
            x = (W + 1 - a) / 2 + b / 2 - t / 2;
        }
        const int y = (H + 1 - font->GetHeight()) / 2 + textOffsetY;
        const int d = m_arrowImage ? WidthOf(*m_arrowImage) + m_arrowXPadding : 0;
        // The text is cut to what the right margin, arrow and image leave: 100 - 15 - 8 - 22 = 55
        // for a box 100 wide with an 8-wide arrow and an image taking 22.
        const String shown =
            UI::Font::ElideText(font, caption, W + 1 - m_rightMargin - d - b, scale, UI::EllipsisMode::End);
        dc.DrawText(*font, {x, y}, shown, GetColor(), alpha);
        if (image)
            dc.DrawImage(*image, {x - b, (H + 1 - HeightOf(*image)) / 2 + textOffsetY}, alpha);
    }
    UI::Window::Draw(dc);
}

void ComboBox::OnEnabledChanged(bool enabled)
{
    // The subtree alpha, so that child windows dim with the box.
    SetSubtreeAlpha(enabled ? 255 : kDisabledAlpha);
}

void ComboBox::OnResized()
{
    if (!label)
        return;
    const UI::Rect box = GetRect();
    const int w = label->Width();
    const int h = label->Height();
    // The label is placed in the same coordinates as the box's own rectangle, not inside the box.
    // With the box at left 100, top 10, height 24 and a label 15 high, offset (-41, 0) gives left
    // 59 and top 10 + 5 = 15.
    label->SetGeometry(box.left + labelOffset.x, box.top + (Height() - h + 1) / 2 + labelOffset.y, w, h);
}

bool ComboBox::OnLeftMouseDown(UI::Point p, int modifiers)
{
    // Capture is taken before the base acts, because OnLeftMouseUp only accepts a release while
    // this box holds it.
    if (UI::Frame* frame = GetFrame())
        frame->SetMouseCapture(this);
    return UI::ComboBox::OnLeftMouseDown(p, modifiers);
}

bool ComboBox::OnLeftMouseUp(UI::Point p, int modifiers)
{
    UI::Frame* frame = GetFrame();
    // A release without this box's capture belongs to a press that began elsewhere, and is left
    // unhandled.
    if (!frame || frame->GetCaptureWindow() != this)
        return false;
    // Released before the base looks, so it finds no capture and chooses nothing.
    frame->ReleaseMouseCapture();
    return UI::ComboBox::OnLeftMouseUp(p, modifiers);
}

void ComboBox::SetSelection(const checked_value<unsigned int>& s)
{
    // The item count can differ from the flag count when items changed without passing through
    // SetItems, so the flags are brought up to date first.
    if (items.size() != m_itemEnabled.size())
        RebuildItemFlags();
    // An index past the items is ignored and the current selection stays; an invalid value goes on
    // to the base, as that is how "no selection" is expressed.
    if (s.valid && s.value >= items.size())
        return;
    UI::ComboBox::SetSelection(s);
}

// Opens the list by the base's own Down-key handling, so its result is the return value. A list
// already shown counts as success and gets no key.
bool ComboBox::OpenPopupAction()
{
    if (popup && popup->IsShown.GetValue())
        return true;
    return OnKeyDown(kDownKey, 0, false);
}

void ComboBox::SetController(Controller::EnumParam* controller)
{
    // The base goes first: the rebuild reads the binding and the range that this call changes.
    UI::ComboBox::SetController(controller);
    RebuildItemFlags();
}

void ComboBox::SetItems(const std::vector<String>& texts)
{
    // The base stores the new texts first, since the rebuild sizes the flags of an unbound box by
    // them.
    UI::ComboBox::SetItems(texts);
    RebuildItemFlags();
}

// Resets each item to enabled and without a divider, so anything set through SetItemEnabled or
// SetItemDivider is lost and has to be set again. Item images are kept.
void ComboBox::RebuildItemFlags()
{
    m_itemEnabled.clear();
    m_itemDivider.clear();
    if (!bound) {
        m_itemEnabled.assign(items.size(), true);
        m_itemDivider.assign(items.size(), false);
        return;
    }
    const value_range<unsigned int> range = GetController()->GetValueRange();
    // The range includes both ends, so 0 to 4 gives 5 flags. An inverted range gives none instead
    // of wrapping round, and the 1 is added after widening, so a full 32-bit range does not wrap
    // to 0.
    const std::size_t n = range.max >= range.min ? static_cast<std::size_t>(range.max - range.min) + 1 : 0;
    m_itemEnabled.assign(n, true);
    m_itemDivider.assign(n, false);
}

void ComboBox::SetItemEnabled(unsigned index, bool enabled)
{
    // An index beyond the flags is ignored, not remembered, so the items must exist before they
    // are disabled.
    if (index < m_itemEnabled.size())
        m_itemEnabled[index] = enabled;
}

// An index without a flag reads as disabled.
bool ComboBox::IsItemEnabled(unsigned index) const { return index < m_itemEnabled.size() && m_itemEnabled[index]; }

void ComboBox::SetItemDivider(unsigned index, bool divider)
{
    if (index < m_itemDivider.size())
        m_itemDivider[index] = divider;
}

bool ComboBox::HasItemDivider(unsigned index) const { return index < m_itemDivider.size() && m_itemDivider[index]; }

void ComboBox::SetItemImage(unsigned index, String path)
{
    // Unlike the flags, the image list grows on demand, so images may be set before the items:
    // index 4 on an empty list makes five entries, the first four null. Widening before adding 1
    // keeps the largest index from wrapping.
    if (m_itemImages.size() < static_cast<std::size_t>(index) + 1)
        m_itemImages.resize(static_cast<std::size_t>(index) + 1);
    if (path.IsEmpty())
        m_itemImages[index].reset();
    else
        m_itemImages[index] = std::make_shared<UI::Image>(path);
}

std::shared_ptr<UI::Image> ComboBox::GetItemImage(unsigned index) const
{
    return index < m_itemImages.size() ? m_itemImages[index] : nullptr;
}

void ComboBox::SetDrawButtonBorder(bool draw)
{
    m_drawButtonBorder = draw;
    Invalidate();
}

// Affects only the caption painted in the box; the list still shows the full texts.
void ComboBox::SetAbbreviateLowercaseCaptions(bool abbreviate) { m_abbreviateLowercaseCaptions = abbreviate; }

std::optional<XqCore::Private::String> ComboBox::GetSelectedItemText() const
{
    if (!selection.valid || selection.value >= items.size())
        return std::nullopt;
    return items[selection.value];
}

// The list.

ComboBoxPopup::ComboBoxPopup(UI::Native::HostWindow* hostWindow, ComboBox* owner)
    : UI::ComboBoxPopup(hostWindow, owner)
{
    init(owner);
}

ComboBoxPopup::~ComboBoxPopup()
{
    // As in the box, the accessibility object goes while the list it points to is still whole.
    m_accessibility.reset();
}

void ComboBoxPopup::init(ComboBox* owner)
{
    m_owner = owner;
    m_textColor = kTextColor;
    m_disabledTextColor = kDisabledTextColor;
    m_dividerOffset = -6;
    m_accessibility = std::make_unique<ComboBoxPopupAccessibilityImpl>(this);
    // The row inset is the base's horizontal inset, the highlight inset its vertical one.
    highlightInsetX = 1;
    highlightInsetY = 0;
    fontId = checked_value<unsigned>(0u);
}

UI::AccessibilityInterface* ComboBoxPopup::GetAccessibilityInterface() { return m_accessibility.get(); }

void ComboBoxPopup::Draw(UI::DrawContext& dc)
{
    const int W = Width() - 1;
    const int H = Height() - 1;
    const std::uint8_t alpha = GetEffectiveAlpha();
    const int R = static_cast<int>(GetItemHeight());
    const int S = ScrollBarWidth();
    const int c = highlightInsetX;
    const int m = highlightInsetY;
    const float scale = dc.GetScaleFactor();
    const auto n = static_cast<unsigned>(m_owner->items.size());

    dc.FillRect({0, W, 0, H}, UI::DrawContext::DrawMode::Fill, backgroundColour, alpha);
    dc.FillRect({0, W, 0, H}, UI::DrawContext::DrawMode::Outline, borderColour,
                static_cast<std::uint8_t>(borderColour >> 24));
    // Row width between the insets and left of the scroll bar: a list 120 wide with inset 1 and a
    // bar of 10 gives 108, so rows span columns 1 to 108.
    const int w = W + 1 - 2 * c - S;
    if (highlightedItem.valid) {
        const auto k = static_cast<int>(highlightedItem.value);
        int y = m + k * R;
        int height = R - 1 - 2 * m;
        if (k == 0)
            ++y;
        else if (highlightedItem.value + 1 < n)
            ++height;
        // The highlight is 100 more opaque than the list. The sum is made as an int and capped
        // before narrowing: 200 + 100 becomes 255, where a bare cast to eight bits would give 44.
        dc.FillRect({c, c + w - 1, y, y + height - 1}, UI::DrawContext::DrawMode::Fill, highlightColour,
                    static_cast<std::uint8_t>(std::min(alpha + 100, 255)));
    }

    UI::Font* font = GetItemFont();
    // Without a font the list still shows its background, border and highlight, but no rows.
    if (!font)
        return;
    const std::vector<std::uint32_t>& swatches = m_owner->itemColors;
    for (unsigned i = 0; i < n; ++i) {
        const String& text = m_owner->items[i];
        const std::shared_ptr<UI::Image> image = m_owner->GetItemImage(i);
        const int q = image ? WidthOf(*image) + m_owner->GetImageTextMargin() : 0;
        int x = q + m_owner->textMargin;
        if (centreText) {
            const int t = static_cast<int>(font->GetStringWidth(text, scale));
            x = (W + 1 - S) / 2 + q / 2 - t / 2;
        }
        const int top = static_cast<int>(i) * R;
        const int y = top + (R - font->GetHeight()) / 2;
        if (!swatches.empty()) {
            // Once any swatch colour exists, each row shifts by one row height, so rows with and
            // without a swatch stay aligned.
            x += R;
            // Rows beyond the colour list get no swatch.
            if (i < swatches.size()) {
                // In a row 20 high the fill covers 3 to 16 and the black outline 2 to 17, one
                // pixel around it.
                dc.FillRect({3, R - 4, top + 3, top + R - 4}, UI::DrawContext::DrawMode::Fill, swatches[i], alpha);
                dc.FillRect({2, R - 3, top + 2, top + R - 3}, UI::DrawContext::DrawMode::Outline, 0xFF000000u, alpha);
            }
        }
        const std::uint32_t colour = m_owner->IsItemEnabled(i) ? m_textColor : m_disabledTextColor;
        dc.DrawText(*font, {x, y}, text, colour, alpha);
        if (m_owner->HasItemDivider(i)) {
            // Measured from the text's top, so a negative offset pulls the line up into its own
            // row: with R = 20 and a 12-high font, y is top + 4 and the default -6 puts the line
            // at top + 18.
            const int line = y + R + m_dividerOffset;
            dc.DrawLine({c, line}, {c + w - 1, line}, borderColour, false, 255, 1.0f);
        }
        if (image)
            dc.DrawImage(*image, {x - q, top + (R - HeightOf(*image)) / 2}, alpha);
    }
}

UI::Size ComboBoxPopup::GetPreferredSize()
{
    const std::size_t n = m_owner->items.size();
    // An empty list answers with -1 in both directions instead of a size of its own.
    if (n == 0)
        return {-1, -1};
    UI::Frame* frame = GetFrame();
    // Text is measured at the frame's scale, matching Draw; without a frame, 1 is assumed.
    const float scale = frame ? frame->GetScaleFactor() : 1.0f;
    int widest = 0;
    if (UI::Font* font = GetItemFont())
        for (const String& text : m_owner->items)
            widest = std::max(widest, static_cast<int>(font->GetStringWidth(text, scale)));
    const int R = static_cast<int>(GetItemHeight());
    // With text 80 wide, margin 8, a bar of 10 and no swatches or images, the width is 80 + 16 +
    // 18 = 114; under a box 120 wide the list takes 120, as it is never narrower than its box.
    int width = widest + 2 * m_owner->textMargin;
    if (const int bar = ScrollBarWidth(); bar > 0)
        width += bar + m_owner->textMargin;
    if (!m_owner->itemColors.empty())
        width += R;
    int widestImage = 0;
    for (unsigned i = 0; i < n; ++i)
        if (const std::shared_ptr<UI::Image> image = m_owner->GetItemImage(i))
            widestImage = std::max(widestImage, WidthOf(*image));
    width += widestImage;
    return {std::max(width, m_owner->Width()), R * static_cast<int>(n)};
}

UI::Point ComboBoxPopup::GetPopupOffset()
{
    const UI::Rect r = m_owner->GetRect();
    // The offset is the box's height straight down, which puts the list directly below the box
    // with left edges in line.
    return {0, r.bottom - r.top};
}

void ComboBoxPopup::ChooseAndClose(unsigned index)
{
    // A choice made here is the user's: closing must not restore what hovering replaced.
    m_owner->pendingChoice = {};
    // An index past the items chooses nothing, yet the pending choice is still cleared and the
    // list still closes.
    if (index < m_owner->items.size())
        ChooseItem(index);
    Dismiss();
}

} // namespace Vuzizi
