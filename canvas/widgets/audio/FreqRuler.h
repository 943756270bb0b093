#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/core/Window.h"
#include "canvas/widgets/Orientation.h"
#include "canvas/widgets/audio/AudioCanvas.h"
#include "controller/Signal.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace UI {

class FreqScale;
class Text;

struct FreqRulerLabel {
    XqCore::Private::String text;
    int position = 0; // the label's tick, window pixels along the axis
    std::shared_ptr<Text> window;
};

// Labels a frequency axis in hertz along one edge of a display: one text window per chosen
// frequency, major and minor ticks, an optional background and border. It is also where the user
// pans (drag, with timer-driven scrolling beyond the ends) and zooms (wheel) the shared scale, and
// restores its default range (Alt-click, double-click); every view on the scale follows. Vertical
// rulers label each of the scale's lanes, frequency rising upwards. UI thread only.
class FreqRuler : public Window, public AudioCanvasWindow {
public:
    // The scale is not owned and must outlive the ruler. `thickness` fixes the height (horizontal)
    // or width (vertical); the bool has no effect here.
    FreqRuler(AudioCanvas* audioCanvas, Frame* frame, Window* parent, const String& name, Orientation orientation,
              FreqScale* scale, int thickness, bool unused,
              const XqCore::Private::checked_value<unsigned int>& font);
    ~FreqRuler() override;

    void Draw(DrawContext& dc) override;
    void OnResized() override;
    void OnPaletteChanged() override;
    void OnTimer(unsigned id) override;
    bool OnLeftMouseDown(Point p, int modifiers) override;
    bool OnLeftMouseUp(Point p, int modifiers) override;
    bool OnLeftMouseDoubleClick(Point p, int modifiers) override;
    bool OnRightMouseDown(Point p, int modifiers) override;
    bool OnRightMouseUp(Point p, int modifiers) override;
    bool OnMouseMove(Point p, int modifiers) override;
    bool OnMouseWheelSteps(Point p, int delta, int modifiers) override;
    // Called at the end of every rebuild that made labels; for derived rulers.
    virtual void OnLabelsRebuilt() {}

    void RebuildLabels();
    void SetKiloLabels(bool kilo);
    // Vertical rulers only.
    void SetLabelsBesideTicks(bool beside);
    // The unit label keeps the font it was made with.
    void SetLabelFont(const XqCore::Private::checked_value<unsigned int>& font);
    String FormatFrequency(float hz, int decimals) const;
    void ApplyLabelColor();
    XqCore::Private::checked_value<unsigned int> LaneAtPosition(int coordinate) const;
    void ResetZoom();
    void ZoomToPixels(int first, int last);

    Orientation GetOrientation() const { return m_orientation; }
    FreqScale* GetScale() const { return m_scale; }
    const std::vector<FreqRulerLabel>& GetLabels() const { return m_labels; }
    const std::vector<int>& GetMajorTicks() const { return m_majorTicks; }
    const std::vector<int>& GetMinorTicks() const { return m_minorTicks; }
    Text* GetUnitLabel() const { return m_unitLabel; }
    const XqCore::Private::checked_value<unsigned int>& GetLabelFont() const { return m_font; }
    bool IsDragging() const { return m_dragActive; }
    // Looks that styled rulers read; the plain ruler keeps the shadow colour and offset only.
    bool HasLabelShadow() const { return m_labelShadow; }
    void SetLabelShadow(bool shadow) { m_labelShadow = shadow; }
    // Off: a press neither pans nor captures the pointer; the other gestures stay.
    void SetDragEnabled(bool enabled) { m_dragEnabled = enabled; }
    bool IsDragEnabled() const { return m_dragEnabled; }
    std::uint32_t GetLabelShadowColour() const { return m_shadowColour; }
    void SetLabelShadowColour(std::uint32_t colour) { m_shadowColour = colour; }
    Point GetLabelShadowOffset() const { return m_shadowOffset; }
    bool HasFixedColours() const { return m_fixedColours; }
    void SetFixedColours(bool fixed) { m_fixedColours = fixed; }
    bool HasEdgeLine() const { return m_edgeLine; }
    void SetEdgeLine(bool edge) { m_edgeLine = edge; }

    Signal<> RightClicked;
    Signal<> LabelsRebuilding;

private:
    bool IsHorizontal() const { return m_orientation == Horizontal; }
    int Extent() const { return IsHorizontal() ? Width() : Height(); }
    bool IsCaptured() const;
    void stopScrollTimer();
    void ResetToDefaultRange();
    void ApplyShadow(Text& text) const;

    Orientation m_orientation;
    FreqScale* m_scale;
    Text* m_unitLabel = nullptr;
    std::vector<FreqRulerLabel> m_labels;
    std::vector<int> m_majorTicks;
    std::vector<int> m_minorTicks;
    XqCore::Private::checked_value<int> m_laidOutExtent;
    std::uint32_t m_shadowColour = 0xff000000u;
    bool m_pointerOutside = false;
    unsigned m_scrollTimer = 0; // the canvas's window timer while a drag may scroll
    bool m_labelShadow = true;
    bool m_kiloLabels = false;
    bool m_labelsBesideTicks = false;
    bool m_drawTicks = true;
    int m_labelYOffset = 0;
    XqCore::Private::checked_value<unsigned int> m_font;
    bool m_dragActive = false;
    bool m_dragEnabled = true;
    XqCore::Private::checked_value<int> m_anchor;
    Point m_shadowOffset{1, 1};
    bool m_fixedColours = false;
    bool m_edgeLine = false;
};

} // namespace UI
