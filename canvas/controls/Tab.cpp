/*
 * Implements a tab whose look is driven by properties: the constructor declares them, and their
 * change handlers move the caption, change its text or font, or rebuild the background images.
 * Active and dimmed are plain flags set from outside, and each change recolours the caption and
 * repaints. Input goes the other way: a press or the key emits Clicked and leaves the flags alone.
 */
#include "canvas/controls/Tab.h"

#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Image.h"
#include "canvas/widgets/StretchableBits.h"
#include "canvas/widgets/Text.h"

namespace UI {

using XqCore::Private::checked_value;

namespace {

constexpr int kKeypadEnter = 4096;

} // namespace

Tab::Tab(Frame* frame, Window* parent, String name, const String& caption,
         const checked_value<unsigned int>& captionFont)
    : Window(frame, parent, std::move(name))
{
    const Trackable& self = *this;
    AddProperty("Caption X Offset", "Int", 0);
    GetPropertyChangedSignal("Caption X Offset").Connect(self, [this] {
        // The handlers are connected before the text window is made, hence the null test. Only the
        // left edge changes here; top and size are read back from the text window.
        m_captionX = GetValue<int>("Caption X Offset").value;
        if (m_captionText)
            m_captionText->SetGeometry(m_captionX, m_captionText->GetRect().top, m_captionText->Width(),
                                       m_captionText->Height());
    });
    AddProperty("Caption Y Offset", "Int", 0);
    GetPropertyChangedSignal("Caption Y Offset").Connect(self, [this] {
        m_captionY = GetValue<int>("Caption Y Offset").value;
        if (m_captionText)
            m_captionText->SetGeometry(m_captionText->GetRect().left, m_captionY, m_captionText->Width(),
                                       m_captionText->Height());
    });
    AddProperty("Caption", "String", m_captionDefault);
    GetPropertyChangedSignal("Caption").Connect(self, [this] {
        if (m_captionText)
            m_captionText->SetText(GetValue<String>("Caption").value);
        OnCaptionChanged();
    });
    for (const char* image : {"Image Active", "Image Inactive"}) {
        AddProperty(image, "Image", String());
        GetPropertyChangedSignal(image).Connect(self, [this] { ReloadImages(); });
    }
    for (const char* margin : {"Image Margin Left", "Image Margin Right", "Image Margin Top", "Image Margin Bottom"}) {
        AddProperty(margin, "UInt", 0u);
        GetPropertyChangedSignal(margin).Connect(self, [this] { ReloadImages(); });
    }
    AddProperty("Caption Font", "UInt", 0u);
    GetPropertyChangedSignal("Caption Font").Connect(self, [this] { ChangeCaptionFont(); });

    // Made after the handlers are connected and before the caption is set, so the change handler
    // finds a window to write to. It starts empty, which already matches an empty caption.
    m_captionText = new Text(frame, this, String("Tab Text"), String(), captionFont);
    SetValue<String>("Caption", caption);
    SetDynamicLayout(0);
    // A virtual call from a constructor runs Tab's own version, so a derived class that overrides
    // it must apply its colours itself.
    UpdateCaptionColor();
}

Tab::~Tab() = default;

void Tab::SetActive(bool active)
{
    if (active == m_active)
        return;
    // Stored before the recolouring, which reads it.
    m_active = active;
    UpdateCaptionColor();
    Invalidate();
}

void Tab::SetDimmed(bool dimmed)
{
    if (dimmed == m_dimmed)
        return;
    m_dimmed = dimmed;
    UpdateCaptionColor();
    Invalidate();
}

void Tab::SetCaption(const String& caption)
{
    SetValue<String>("Caption", caption);
}

// Clicked is emitted by the press, while the result comes from the release, so a false result does
// not mean that nobody was notified.
bool Tab::SimulateClick()
{
    const Point centre{Width() / 2, Height() / 2};
    OnLeftMouseDown(centre, 0);
    return OnLeftMouseUp(centre, 0);
}

void Tab::UpdateCaptionColor()
{
    if (!m_captionText)
        return;
    // White needs all three conditions; an active tab that is disabled or dimmed gets the same
    // grey as an inactive one.
    m_captionText->SetColor(m_active && IsEnabled() && !m_dimmed ? 0xFFFFFFFFu : 0xFFAFAFAFu);
    m_captionText->SetAlpha(255);
}

void Tab::OnEnabledChanged(bool)
{
    UpdateCaptionColor();
}

void Tab::OnAlphaChanged()
{
    UpdateCaptionColor();
}

// Runs for a change to any image name or margin and rebuilds from all six properties, so the order
// in which they are set does not matter to the final result. With no active name, the active state
// uses the inactive image.
void Tab::ReloadImages()
{
    const String inactive = GetValue<String>("Image Inactive").value;
    String active = GetValue<String>("Image Active").value;
    if (active.IsEmpty())
        active = inactive;
    const int left = static_cast<int>(GetValue<unsigned>("Image Margin Left").value);
    const int right = static_cast<int>(GetValue<unsigned>("Image Margin Right").value);
    const int top = static_cast<int>(GetValue<unsigned>("Image Margin Top").value);
    const int bottom = static_cast<int>(GetValue<unsigned>("Image Margin Bottom").value);
    auto load = [&](const String& name, std::shared_ptr<StretchableBits>& image) {
        // An empty name leaves the image loaded earlier in place.
        if (name.IsEmpty())
            return;
        image = std::make_shared<StretchableBits>(name, left, right, top, bottom, 1.0f);
        // Sized at once, since OnResized reaches these bits only at the next size change.
        image->SetSize(Width(), Height());
    };
    load(inactive, m_inactiveImage);
    load(active, m_activeImage);
}

// Both images follow the window, not just the one on show, so SetActive can switch between them
// with a repaint alone.
void Tab::OnResized()
{
    if (m_inactiveImage)
        m_inactiveImage->SetSize(Width(), Height());
    if (m_activeImage)
        m_activeImage->SetSize(Width(), Height());
}

void Tab::ChangeCaptionFont()
{
    const checked_value<unsigned int> font = GetValue<unsigned int>("Caption Font");
    if (!m_captionText || font == m_captionText->GetFontId())
        return;
    // Layout, rendering and the font-changed signal follow the font.
    m_captionText->SetFont(font);
    if (IsShownInTree())
        Invalidate();
}

void Tab::Draw(DrawContext& dc)
{
    // The inactive image is the one a background depends on; the active image only takes its place
    // while the tab is active.
    if (m_inactiveImage) {
        StretchableBits& bits = m_active && m_activeImage ? *m_activeImage : *m_inactiveImage;
        if (const std::shared_ptr<Image>& image = bits.GetImage())
            dc.DrawImage(*image, Point{0, 0}, GetEffectiveAlpha());
    }
    Window::Draw(dc);
}

bool Tab::OnLeftMouseDown(Point, int)
{
    // Emitted on the press, without waiting for a release, so listeners have run before the press
    // is reported as handled.
    Clicked.Emit();
    return true;
}

// The repeat flag is ignored, so each key-down that arrives while the key is held emits again.
// Other keys return false and stay unhandled.
bool Tab::OnKeyDown(int key, int, bool)
{
    if (key != kKeypadEnter)
        return false;
    Clicked.Emit();
    return true;
}

} // namespace UI
