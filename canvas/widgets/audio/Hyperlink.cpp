/*
 * Keeps the link's text, colour, image and URL in members that three sources feed: the
 * constructor, the setters and the change handlers of the registered properties. UpdateSize and
 * Draw read those members, so a change shows only after a resize or repaint follows it. A mouse
 * press captures the mouse, and the release that ends the capture inside the window leads to
 * Activate, as do the accepted keys. When a colour key is set, each palette change resolves the
 * text colour again.
 */
#include "canvas/widgets/audio/Hyperlink.h"

#include "XqBase/Util/Shell.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Cursor.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Image.h"
#include "canvas/widgets/Button.h"

namespace UI {

namespace {
const char* const kText = "Text";
const char* const kTextColor = "Text Color";
const char* const kImageLocation = "Image Location";
const char* const kURL = "URL";
const char* const kAutoSize = "Auto-size when Image is changed";
} // namespace

// An invalid font number becomes 0. The members are filled before the body runs because
// InitProperties hands m_text to its property and UpdateSize measures it.
Hyperlink::Hyperlink(Frame* frame, Window* parent, const String& name, const String& text, const String& url,
                     const String& colourKey, const XqCore::Private::checked_value<int>& fontNumber)
    : Window(frame, parent, name), m_text(text), m_url(url), m_colourKey(colourKey),
      m_fontNumber(fontNumber.ValueOr(0))
{
    InitProperties();
    SetDynamicLayout(0);
    SetCursor(Cursor(Cursor::Hand), false);
    // Without a key the text keeps its default of opaque 0xFF0000FF. With one, the palette's
    // answer replaces that default before anything is drawn.
    if (!m_colourKey.IsEmpty()) {
        ApplyColourKey();
        Invalidate();
    }
    UpdateSize();
}

Hyperlink::~Hyperlink() = default;

void Hyperlink::InitProperties()
{
    AddProperty<String>(String(kText), String("String"), m_text);
    GetPropertyChangedSignal(String(kText)).Connect(*this, [this] {
        m_text = PropertyHolder::GetValue<String>(String(kText)).ValueOr(String());
        UpdateSize();
        RepaintIfShown();
    });
    AddProperty<unsigned int>(String(kTextColor), String("Color"), 0xFF0000FFu);
    GetPropertyChangedSignal(String(kTextColor)).Connect(*this, [this] {
        m_textColour = PropertyHolder::GetValue<unsigned int>(String(kTextColor)).ValueOr(0u);
        RepaintIfShown();
    });
    AddProperty<String>(String(kImageLocation), String("Image"), String());
    GetPropertyChangedSignal(String(kImageLocation)).Connect(*this, [this] {
        const String location = PropertyHolder::GetValue<String>(String(kImageLocation)).ValueOr(String());
        // An empty location keeps the current image, so clearing the property does not turn the
        // link back into plain text.
        if (location.IsEmpty())
            return;
        m_image = std::make_shared<Image>(location);
        // The ordinary geometry change keeps a fixed size.
        if (PropertyHolder::GetValue<bool>(String(kAutoSize)).ValueOr(false))
            SetGeometry(GetRect().left, GetRect().top, m_image->GetWidth(), m_image->GetHeight());
        Invalidate();
    });
    AddProperty<String>(String(kURL), String("String"), String());
    GetPropertyChangedSignal(String(kURL)).Connect(*this, [this] {
        const String url = PropertyHolder::GetValue<String>(String(kURL)).ValueOr(String());
        // An empty property value leaves the current URL in place; SetURL is the way to clear it.
        if (!url.IsEmpty())
            m_url = url;
        RepaintIfShown();
    });
    AddProperty<bool>(String(kAutoSize), String("Bool"), false);
}

void Hyperlink::RepaintIfShown()
{
    if (IsShownInTree())
        Invalidate();
}

// Yields colour 0 when the palette does not know the key.
void Hyperlink::ApplyColourKey()
{
    m_textColour = ResolvePaletteColor(m_colourKey).value_or(0u);
}

Font* Hyperlink::GetTextFont() const
{
    Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr;
    // Falls back to font 0 when the canvas has no font of that number.
    return canvas ? canvas->GetFont(XqCore::Private::checked_value<int>(m_fontNumber)) : nullptr;
}

void Hyperlink::SetText(const String& text)
{
    m_text = text;
    UpdateSize();
    RepaintIfShown();
}

void Hyperlink::SetTextColor(std::uint32_t colour)
{
    m_textColour = colour;
    RepaintIfShown();
}

void Hyperlink::SetImage(std::shared_ptr<DIBits> bitmap)
{
    m_image = std::make_shared<Image>(std::move(bitmap));
    UpdateSize();
    RepaintIfShown();
}

void Hyperlink::SetImageFile(const String& location)
{
    m_image = std::make_shared<Image>(location);
}

// The image decides the size whenever there is one, even if text is set as well. With neither an
// image nor a font the old size stays. Text width is measured at the frame's scale factor, or at 1
// outside a frame.
void Hyperlink::UpdateSize()
{
    if (m_image) {
        SetFixedSize(m_image->GetWidth(), m_image->GetHeight());
        return;
    }
    Font* font = GetTextFont();
    if (!font)
        return;
    const float scale = GetFrame() ? GetFrame()->GetScaleFactor() : 1.0f;
    SetFixedSize(static_cast<int>(font->GetStringWidth(m_text, scale)), font->GetHeight());
}

// Image and text share the top edge, with the text drawn over the image. Right-aligned text starts
// at the width minus the text's own width: 100 wide with 60 of text gives x = 40. The text's
// opacity is a rounded product: window alpha 90 and colour alpha 128 give (11520 + 127) / 255 =
// 45.
void Hyperlink::Draw(DrawContext& dc)
{
    Window::Draw(dc);
    const std::uint8_t alpha = GetEffectiveAlpha();
    if (m_image)
        dc.DrawImage(*m_image, Point{0, 0}, alpha);
    Font* font = GetTextFont();
    if (!font)
        return;
    const int x = m_textRightAligned
                      ? Width() - static_cast<int>(font->GetStringWidth(m_text, dc.GetScaleFactor()))
                      : 0;
    // The colour's own alpha counts too: an unknown palette key (colour 0) hides the text.
    const auto shown = static_cast<std::uint8_t>((static_cast<unsigned>(alpha) * (m_textColour >> 24) + 127) / 255);
    dc.DrawText(*font, Point{x, 0}, m_text, m_textColour, shown);
}

// A link without a key keeps its explicit colour. With a key, the resolved colour also replaces
// one set through SetTextColor.
void Hyperlink::OnPaletteChanged()
{
    if (m_colourKey.IsEmpty())
        return;
    ApplyColourKey();
    Invalidate();
}

void Hyperlink::OnTimer(unsigned)
{
    Frame* frame = GetFrame();
    HostWindow* host = frame ? frame->GetHostWindow() : nullptr;
    if (!host)
        return;
    const auto pointer = host->GetPointerPosition();
    if (!pointer)
        return;
    const Point local = FrameToLocal(*pointer);
    if (local.x >= 0 && local.x < Width() && local.y >= 0 && local.y < Height())
        SetCursor(Cursor(Cursor::Hand), false);
}

// Capturing brings the release here even when the pointer has left the link, so it can be told
// apart from a click. Nothing is activated yet.
bool Hyperlink::OnLeftMouseDown(Point, int)
{
    if (Frame* frame = GetFrame())
        frame->SetMouseCapture(this);
    return true;
}

// Without the capture the release belongs to a press made elsewhere and is left unhandled. The
// capture is given up before Activate, since a handler may delete the link, and no member is
// touched after that call.
bool Hyperlink::OnLeftMouseUp(Point p, int)
{
    Frame* frame = GetFrame();
    if (!frame || frame->GetCaptureWindow() != this)
        return false;
    frame->ReleaseMouseCapture();
    if (p.x >= 0 && p.x <= Width() - 1 && p.y >= 0 && p.y <= Height() - 1)
        Activate();
    return true;
}

// The keypad's Enter works without any setting; the Return key needs SetEnterActivates(true).
// Other keys are reported as unhandled.
bool Hyperlink::OnKeyDown(int key, int, bool)
{
    if (key != Button::kKeypadEnter && !(m_enterActivates && key == Button::kReturn))
        return false;
    Activate();
    return true;
}

// Since the copy is taken before the signal, a handler that calls SetURL changes the next
// activation, not this one.
void Hyperlink::Activate()
{
    // A handler of Clicked may delete the link; the URL is opened from a copy.
    const String url = m_url;
    Clicked.Emit();
    if (!url.IsEmpty())
        Util::OpenURLOrFile(url);
}

} // namespace UI
