/*
 * Breaks a text into lines and shows each through its own Text child, placed by index and
 * justification. Changes of text, font, justification, spacing or size end in RebuildLines, which
 * discards the children and makes new ones. It records the size it laid out for, so that OnResized
 * can skip repeated work. While pre-rendered and not shown, the window holds no lines at all, and
 * Draw builds them when they are needed.
 */
#include "canvas/controls/MultiText.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/widgets/Text.h"

#include <algorithm>

namespace UI {

using XqCore::Private::checked_value;

const char* const MultiText::kJustificationNames[3] = {"Left", "Center", "Right"};

namespace {

const char* const kTypeName = "MultiTextJustification";

} // namespace

// Without a frame or canvas there is no serializer, and the type stays unregistered. The
// constructor calls this just before it adds the property of that type.
void MultiText::RegisterJustificationType(Frame* frame, const String& typeName)
{
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    if (!canvas)
        return;
    Util::PropertySerializer& serializer = canvas->GetPropertySerializer();
    if (!serializer.IsTypeRegistered(typeName))
        serializer.RegisterNamedEnumType<Justification>(typeName, kJustificationNames);
}

MultiText::MultiText(Frame* frame, Window* parent, String name, String text, const FontId& font, bool sizeToText,
                     Justification justification, DynamicLayout, const checked_value<unsigned int>& color, bool)
    : Window(frame, parent, std::move(name)), m_text(std::move(text)), m_font(font), m_sizeToText(sizeToText),
      m_justification(justification)
{
    SetDynamicLayout(0);
    if (color.valid)
        SetColor(color.value);
    SetEnabled(false);
    SetGeometry(GetRect().left, GetRect().top, 100, 30);
    // Width goes first. A text that sizes its window is broken only at line feeds, so the new
    // width leaves the line count unchanged for the height.
    if (m_sizeToText) {
        FitWidthToLines();
        FitHeightToLines();
    }

    const Trackable& self = *this;
    AddProperty("Text", "String", m_text);
    GetPropertyChangedSignal("Text").Connect(self, [this] { OnTextPropertyChanged(); });
    AddProperty("Font", "UInt", 0u);
    GetPropertyChangedSignal("Font").Connect(self, [this] { OnFontPropertyChanged(); });
    RegisterJustificationType(frame, String(kTypeName));
    AddProperty("Justification", kTypeName, justification);
    GetPropertyChangedSignal("Justification").Connect(self, [this] { OnJustificationChanged(); });
    // The member already holds the constructor's justification, so this rebuilds only if the
    // property reads back as something else.
    OnJustificationChanged();
}

MultiText::~MultiText()
{
    // Each line leaves the tree as its last owner lets go.
    m_lines.clear();
}

std::shared_ptr<Text> MultiText::MakeLine(const String& name)
{
    auto line = std::make_shared<Text>(GetFrame(), this, name, String());
    // The lines vector owns them; the tree only shows them.
    line->SetDeleteWithParent(false);
    m_lines.push_back(line);
    return line;
}

// Compares before setting, so a line that already has the right font and pre-render state is left
// untouched.
void MultiText::ConfigureLine(Text& line)
{
    if (!(line.GetFontId() == m_font))
        line.SetFont(m_font);
    if (line.IsPreRendered() != m_preRendered)
        line.SetPreRendered(m_preRendered);
}

std::vector<detail::BrokenLine> MultiText::BreakIntoLines(const String& text, int width, Text& measure,
                                                          bool sizeToText)
{
    return detail::BreakIntoLines(text, width, sizeToText,
                                  [&measure](const String& s) { return measure.GetTextWidth(s); });
}

void MultiText::RebuildLines()
{
    // Puts the work off while nobody can see it. The emptied vector is the sign by which Draw
    // knows that lines are due.
    if (m_preRendered && !IsShownInTree()) {
        m_lines.clear();
        return;
    }
    m_laidOutWidth = Width();
    m_laidOutHeight = Height();
    m_laidOut = true;
    m_lines.clear();

    const String pattern("Text %1");
    // The first line doubles as the measuring tool for the breaking below, so it must have its
    // font before that call. It also remains, with empty text, if the breaker returns no lines.
    ConfigureLine(*MakeLine(pattern.Arg(0)));
    const auto lines = BreakIntoLines(m_text, Width(), *m_lines.front(), m_sizeToText);
    const int W = Width();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            ConfigureLine(*MakeLine(pattern.Arg(static_cast<int>(i))));
        Text& line = *m_lines[i];
        line.SetText(lines[i].text);
        const int w = line.Width();
        const int h = line.Height();
        // Left starts at the line's indent, Right adds the indent to the flush position, and
        // Center ignores it. In a window 100 wide, a line of 51 is centred at 50 - 25 = 25; a line
        // of 40 with indent 10 goes to 70 when right justified.
        int x = lines[i].indent;
        if (m_justification == Justification::Center)
            x = W / 2 - w / 2;
        else if (m_justification == Justification::Right)
            x = lines[i].indent + W - w;
        // Each line steps down by its own height plus the spacing: at height 15 and spacing -3 the
        // third line starts at 2 x 12 = 24.
        line.SetGeometry(x, static_cast<int>(i) * (m_lineSpacing + h), w, h);
    }
    // The children are new and know neither colour nor alpha. The qualified calls keep a
    // subclass's overrides out of the rebuild.
    MultiText::OnColorChanged();
    MultiText::OnAlphaChanged();
}

int MultiText::FontHeight() const
{
    Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr;
    if (!canvas)
        return 0;
    const checked_value<int> id =
        m_font.valid ? checked_value<int>(static_cast<int>(m_font.value)) : checked_value<int>();
    Font* font = canvas->GetFont(id);
    return font ? font->GetHeight() : 0;
}

void MultiText::FitWidthToLines(checked_value<unsigned int> line)
{
    if (m_lines.empty())
        return;
    int width = 0;
    if (line.valid) {
        if (line.value >= m_lines.size())
            return;
        width = m_lines[line.value]->Width();
    } else {
        for (const auto& l : m_lines)
            width = std::max(width, l->Width());
    }
    SetGeometry(GetRect().left, GetRect().top, width, Height());
}

void MultiText::FitHeight(unsigned count)
{
    const int n = static_cast<int>(count);
    // Spacing lies only between lines: three lines of height 15 with spacing -3 take 2 x -3 + 3 x
    // 15 = 39.
    SetGeometry(GetRect().left, GetRect().top, Width(), (n - 1) * m_lineSpacing + n * FontHeight());
}

void MultiText::FitHeightToLines(checked_value<unsigned int> count)
{
    FitHeight(count.valid ? count.value : static_cast<unsigned>(m_lines.size()));
}

void MultiText::SetFont(const FontId& font)
{
    if (font == m_font)
        return;
    m_font = font;
    RebuildLines();
}

void MultiText::SetJustification(Justification justification)
{
    if (justification == m_justification)
        return;
    m_justification = justification;
    RebuildLines();
}

// One way only: nothing in this class sets the spacing back to 0.
void MultiText::SetTightLineSpacing()
{
    if (m_lineSpacing == -3)
        return;
    m_lineSpacing = -3;
    RebuildLines();
}

void MultiText::SetPreRendered(bool preRendered)
{
    if (preRendered == m_preRendered)
        return;
    m_preRendered = preRendered;
    // Existing lines are switched in place, without a rebuild; later ones get the flag from
    // ConfigureLine.
    for (const auto& line : m_lines)
        line->SetPreRendered(preRendered);
}

void MultiText::SetElidedText(const String& text, checked_value<unsigned int> maxWidth)
{
    if (m_lines.empty())
        MakeLine(String().Arg(0));
    const int width = maxWidth.valid ? static_cast<int>(maxWidth.value) : Width();
    // Goes through the property, so its handler does the rebuild. Only the shortened text is kept,
    // and GetText returns that.
    SetValue<String>("Text", m_lines.front()->ShortenWithEllipsis(text, width));
}

void MultiText::Draw(DrawContext& dc)
{
    // Catches up on a rebuild put off while hidden; it must happen before the children are drawn.
    if (m_preRendered && m_lines.empty())
        RebuildLines();
    Window::Draw(dc);
}

void MultiText::OnResized()
{
    if (m_laidOut && Width() == m_laidOutWidth && Height() == m_laidOutHeight)
        return;
    RebuildLines();
}

void MultiText::OnColorChanged()
{
    const std::uint32_t color = GetColor();
    for (const auto& line : m_lines)
        line->SetColor(color);
}

void MultiText::OnAlphaChanged()
{
    for (const auto& line : m_lines)
        line->SetAlpha(GetOwnAlpha());
}

void MultiText::OnScaleFactorChanged()
{
    if (!m_lines.empty()) {
        int width = 0;
        for (const auto& l : m_lines)
            width = std::max(width, l->Width());
        // The side the text is justified to stays where it was (the centre for centred text).
        const int grow = width - Width();
        // For a window growing from 100 to 120, centred text moves its left edge by -10 and right
        // justified text by -20, which keeps the centre or the right edge in place.
        const int left = m_justification == Justification::Center  ? GetRect().left - grow / 2
                         : m_justification == Justification::Right ? GetRect().left - grow
                                                                   : GetRect().left;
        SetGeometry(left, GetRect().top, width, Height());
    }
    FitHeight(static_cast<unsigned>(m_lines.size()));
    // Cleared last, because a rebuild during the geometry changes above would set it again. The
    // next OnResized then lays out anew even at an unchanged size.
    m_laidOut = false;
}

bool MultiText::OnLeftMouseDown(Point, int)
{
    Clicked.Emit();
    return true;
}

bool MultiText::OnLeftMouseDoubleClick(Point, int)
{
    DoubleClicked.Emit();
    return true;
}

void MultiText::OnTextPropertyChanged()
{
    String text = GetValue<String>("Text").value;
    if (text == m_text)
        return;
    m_text = std::move(text);
    RebuildLines();
}

void MultiText::OnFontPropertyChanged()
{
    const checked_value<unsigned int> value = GetValue<unsigned int>("Font");
    const FontId font = value.valid ? FontId(value.value) : FontId();
    // Compares with the font in use, not the property's former value, since SetFont changes the
    // one without the other. An invalid property value means the unset font.
    if (font == m_font)
        return;
    m_font = font;
    RebuildLines();
}

void MultiText::OnJustificationChanged()
{
    const checked_value<Justification> value = GetValue<Justification>("Justification");
    // An invalid property value falls back to Left.
    const Justification j = value.valid ? value.value : Justification::Left;
    if (j == m_justification)
        return;
    m_justification = j;
    RebuildLines();
}

} // namespace UI
