#pragma once

#include "XqBase/common/String.h"
#include "canvas/widgets/ScrubText.h"

namespace UI {

class Text;

// The styled numeric readout: a scrub text with a label beside it in its parent (the auto label),
// a units label inside its right edge, palette colours for the enabled and disabled states, fonts
// chosen from the canvas's standard fonts, justification, size to content (left justified) and an
// optional abbreviation of thousands (12345 Hz reads "12.3" with "kHz"). Layouts set it up through
// its named properties. UI thread only.
class MarigalScrubText : public ScrubText {
public:
    MarigalScrubText(Frame* frame, Window* parent, const String& name);
    MarigalScrubText(Frame* frame, Window* parent, const String& name, const String& text);
    ~MarigalScrubText() override;

    void OnLayoutLoaded() override;
    void Draw(DrawContext& dc) override;
    void OnEnabledChanged(bool enabled) override;
    void OnResized() override;
    void OnPaletteChanged() override;
    void UpdateText() override;

    void UpdateSize();
    Text* GetAutoLabel() const { return m_autoLabel; }
    Text* GetUnitLabel() const { return m_unitLabel; }

private:
    void init(const String& name);
    HAlignment CurrentJustification() const;
    void AbbreviateThousands();
    // Gives the label the standard font the property names, when it has another one.
    void ApplyLabelFont(Text& label, const char* property, bool remeasure);

    std::uint32_t m_fillColor = 0;
    String m_constructionName;
    Text* m_autoLabel = nullptr;
    Text* m_unitLabel = nullptr;
    int m_labelX = 0;
    int m_labelY = 0;
    int m_unitsX = 0;
    int m_unitsY = 0;
    bool m_paletteColorForUnits = true;
    bool m_abbreviateThousands = false;
};

} // namespace UI
