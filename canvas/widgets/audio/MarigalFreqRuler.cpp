#include "canvas/widgets/audio/MarigalFreqRuler.h"

#include "canvas/draw/DIBSection.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/audio/FreqRulerLabels.h"
#include "canvas/widgets/audio/FreqScale.h"

#include <algorithm>
#include <cmath>

namespace UI {

namespace {

const char* const kLabelAndTickColor = "Label and Tick Color";

std::uint8_t ScaledAlpha(std::uint32_t colour, std::uint8_t alpha)
{
    return static_cast<std::uint8_t>(
        std::lround(static_cast<float>(alpha) * (1.0f / 255.0f) * static_cast<float>(colour >> 24)));
}

} // namespace

MarigalFreqRuler::MarigalFreqRuler(AudioCanvas* audioCanvas, Frame* frame, Window* parent, const String& name,
                                   Orientation orientation, FreqScale* scale, int thickness)
    : FreqRuler(audioCanvas, frame, parent, name, orientation, scale, thickness, false,
                XqCore::Private::checked_value<unsigned int>(0u))
{
    AddProperty<unsigned int>(String(kLabelAndTickColor), String("Color"), PaletteColorOr("RulerTickColor", 0u));
    GetPropertyChangedSignal(String(kLabelAndTickColor)).Connect(*this, [this] { OnPaletteChanged(); });
    OnPaletteChanged();
}

MarigalFreqRuler::~MarigalFreqRuler() = default;

void MarigalFreqRuler::SetDrawFrame(bool draw)
{
    if (draw == m_drawFrame)
        return;
    m_drawFrame = draw;
    Invalidate();
}

std::uint32_t MarigalFreqRuler::TickColour() const
{
    return HasFixedColours() ? 0xFF868686u : PaletteColorOr("RulerTickColor", 0u);
}

std::uint8_t MarigalFreqRuler::TickAlpha() const
{
    return ScaledAlpha(TickColour(), GetEffectiveAlpha());
}

void MarigalFreqRuler::DrawBackground(DrawContext& dc)
{
    if (!PropertyHolder::GetValue<bool>(String("Opaque (draw background)")).ValueOr(false))
        return;
    std::uint32_t colour = 0xFF1B1B1Bu;
    std::uint8_t alpha = GetEffectiveAlpha();
    if (!HasFixedColours()) {
        colour = PaletteColorOr(m_onDialogWindow ? "RulerOnDialogWindowBackgroundColor" : "RulerBackgroundColor", 0u);
        // The palette's own alpha, not the window's.
        alpha = static_cast<std::uint8_t>(colour >> 24);
    }
    dc.FillRect(GetLocalRect(), DrawContext::DrawMode::Fill, colour, alpha);
}

void MarigalFreqRuler::Draw(DrawContext& dc)
{
    if (GetOrientation() != Horizontal)
        DrawVertical(dc);
    else
        DrawHorizontal(dc);
    if (m_drawFrame) {
        const std::uint32_t c = PropertyHolder::GetValue<unsigned int>(String(kLabelAndTickColor)).ValueOr(0u);
        dc.FillRect(GetLocalRect(), DrawContext::DrawMode::Outline, c, ScaledAlpha(c, GetEffectiveAlpha()));
    }
}

void MarigalFreqRuler::DrawHorizontal(DrawContext& dc)
{
    if (m_drawTicks) {
        const std::uint32_t colour = TickColour();
        const std::uint8_t alpha = TickAlpha();
        DrawBackground(dc);
        if (HasEdgeLine())
            dc.FillRect({0, Width() - 1, 0, 0}, DrawContext::DrawMode::Fill, colour, alpha);
        for (const int x : GetMajorTicks())
            dc.DrawLine({x, 1}, {x, 3}, colour, false, alpha, 1.0f);
        for (const int x : GetMinorTicks())
            dc.DrawLine({x, 1}, {x, 1}, colour, false, alpha, 1.0f);
    }
    Window::Draw(dc);
}

void MarigalFreqRuler::DrawVertical(DrawContext& dc)
{
    const std::uint32_t colour = TickColour();
    const std::uint8_t alpha = TickAlpha();
    const int w = Width() - 1;
    const int h = Height() - 1;
    DrawBackground(dc);
    if (HasEdgeLine())
        dc.DrawLine({0, 0}, {0, h + 1}, colour, false, alpha, 1.0f);
    FreqScale* scale = GetScale();
    if (m_pianoRoll && scale) {
        const auto [minHz, maxHz] = scale->GetRange();
        if (maxHz >= minHz)
            DrawPianoKeyboard(dc, minHz, maxHz);
    }
    if (!m_drawTicks)
        return;
    for (const int y : GetMajorTicks())
        dc.DrawLine({1, y}, {3, y}, colour, false, alpha, 1.0f);
    for (const int y : GetMinorTicks())
        dc.DrawLine({1, y}, {1, y}, colour, false, alpha, 1.0f);
    if (scale) {
        const int n = scale->GetLaneCount();
        const int gap = scale->GetLaneGap();
        const int laneLength = n > 0 ? (scale->GetPixelExtent() - (n - 1) * gap) / n : 0;
        for (int i = 1; i < n; ++i) {
            const int y = i * (laneLength + gap) - 1;
            dc.DrawLine({0, y}, {w, y}, 0xFF566068u, false, GetEffectiveAlpha(), 1.0f);
        }
    }
    Window::Draw(dc);
}

void MarigalFreqRuler::DrawPianoKeyboard(DrawContext& target, float minHz, float maxHz)
{
    using Mode = DrawContext::DrawMode;
    FreqScale* scale = GetScale();
    const int w = Width() - 1;
    const int h = Height() - 1;
    OffscreenMemoryDrawContext dc(String("Piano roll"));
    dc.Resize({w + 1, h + 1}, 1.0f);
    dc.SetClipRect({0, w, 0, h});
    dc.Clear();
    const auto buffer = dc.GetBuffer();
    if (!buffer)
        return;

    // Ranges reaching 0 Hz would give note numbers far outside an int.
    const double lowNote = std::max(-1200.0, MidiNoteForFrequency(std::max(20.0f, minHz)));
    const double highNote = std::clamp(MidiNoteForFrequency(maxHz), -1200.0, 1200.0);
    const int first = static_cast<int>(lowNote);
    const int last = static_cast<int>(std::ceil(highNote));
    const auto widthF = static_cast<float>(w + 1);
    const int whiteLength = static_cast<int>(widthF * 0.9f);
    const int blackLength = static_cast<int>(widthF * 0.6f);
    const int x0 = HasEdgeLine() ? 1 : 0;

    const int n = scale->GetLaneCount();
    const int gap = scale->GetLaneGap();
    const int laneLength = n > 0 ? (scale->GetPixelExtent() - (n - 1) * gap) / n : 0;
    for (int i = 0; i < n; ++i) {
        const auto lane = static_cast<unsigned int>(i);
        const int laneStart = i * (laneLength + gap);
        const int laneEnd = laneStart + laneLength - 1;
        auto inLane = [&](int row) { return row >= laneStart && row <= laneEnd; };
        auto position = [&](double note) {
            return static_cast<float>(scale->HzToPixel(lane, FrequencyForMidiNote(note)).first);
        };
        for (int pass = 0; pass < 3; ++pass) {
            for (int k = first; k <= last; ++k) {
                const PianoKeyShape shape = PianoKeyShapeOf(k);
                const float semitone = std::fabs(position(k + 0.5) - position(k - 0.5));
                const int pLow = static_cast<int>(std::lround(position(k - 0.5 - shape.lowerExtension)));
                const int pHigh = static_cast<int>(std::lround(position(k + 0.5 + shape.upperExtension)));
                if (pass < 2) {
                    if (shape.black != (pass == 1) || semitone < 2.0f)
                        continue;
                    const int length = shape.black ? blackLength : whiteLength;
                    const std::uint32_t colour = shape.black ? 0xFF404040u : 0xFF787878u;
                    const Rect body{x0, std::min(w, length - 1 + x0), std::max(laneStart, pHigh + 1),
                                    std::min(laneEnd, pLow - 1)};
                    dc.FillRect(body, Mode::Fill, colour, 255);
                    for (const int row : {pHigh, pLow})
                        if (inLane(row))
                            dc.FillRect({body.left, body.right, row, row}, Mode::Fill, 0xFF000000u, 255);
                    const int edge = length + x0;
                    if (edge >= 0 && edge <= w) {
                        dc.FillRect({edge, edge, body.top, body.bottom}, Mode::Fill, 0xFF000000u, 255);
                        if (shape.black)
                            for (const int row : {pHigh, pLow})
                                if (inLane(row))
                                    dc.FillRect({edge, edge, row, row}, Mode::Fill, colour, 255);
                    }
                    continue;
                }
                // Keys only a pixel or two high fade out.
                const float t = semitone <= 2.0f ? 0.0f : semitone >= 3.0f ? 1.0f : semitone - 2.0f;
                const auto a = static_cast<std::uint32_t>(std::lround(t * t * 255.0f));
                if (a == 255)
                    continue;
                const int lastColumn = std::min(w, static_cast<int>(widthF * 0.9f));
                for (int y = std::max({laneStart, pHigh, 0}); y <= std::min({laneEnd, pLow, h}); ++y)
                    for (int x = x0; x <= lastColumn; ++x) {
                        std::uint32_t& pixel = buffer->bits[y * buffer->stride + x];
                        pixel = (pixel & 0x00FFFFFFu) | a << 24;
                    }
            }
        }
    }
    target.DrawLayer(dc, {0, w, 0, h}, Point{0, 0}, true, GetEffectiveAlpha());
}

void MarigalFreqRuler::OnPaletteChanged()
{
    const std::uint32_t c = PropertyHolder::GetValue<unsigned int>(String(kLabelAndTickColor)).ValueOr(0u);
    if (Text* unit = GetUnitLabel()) {
        unit->SetColor(c);
        const auto alpha = static_cast<std::uint8_t>(c >> 24);
        if (unit->GetSubtreeAlpha() != alpha) {
            unit->SetSubtreeAlpha(alpha);
            unit->UpdateEffectiveAlpha(GetInheritedAlpha());
            unit->Invalidate();
        }
    }
    PropertyHolder::SetValue<unsigned int>(String("Label Color"), c);
    SetLabelShadowColour(PaletteColorOr("RulerLabelShadowColor", 0u));
    ApplyLabelColor();
    if (Text* unit = GetUnitLabel()) {
        if (HasLabelShadow())
            unit->SetDropShadow(XqCore::Private::checked_value<unsigned int>(GetLabelShadowColour()),
                                GetLabelShadowOffset());
        else
            unit->SetDropShadow({}, Point{1, 1});
    }
}

bool MarigalFreqRuler::OnRightMouseDown(Point, int)
{
    RightClicked.Emit();
    return true;
}

} // namespace UI
