/*
 * Paints a frequency axis as a piano keyboard. The constructor publishes the look settings as
 * properties, and a change to one copies its value into a member and asks for a repaint. Draw
 * converts the scale's range to note numbers and walks them twice in each lane, white keys first
 * and black keys second, handing the pixel edges to DrawKey, which clips them to the lane. DrawKey
 * relies on the key lengths that Draw computes beforehand. Everything goes into an offscreen
 * buffer that is blended onto the target at the end.
 */
#include "canvas/widgets/audio/PianoRollFreqRuler.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/widgets/audio/FreqRulerLabels.h"
#include "canvas/widgets/audio/FreqScale.h"

#include <algorithm>
#include <cmath>

namespace UI {

using XqCore::Private::checked_value;

namespace {

// The frequency of MIDI note 0. Twelve semitones double it, so note 69 comes out at 440 Hz.
constexpr double kNoteZeroHz = 8.175798915643707;
// Beyond these the keys are far narrower than a pixel on any axis; the bound keeps note numbers
// of ranges that start at 0 Hz (-1.2e36) inside an int.
constexpr double kNoteBound = 1200.0;

// Fractional notes are valid and matter here: Draw passes k - 0.5 and k + 0.5 to get the bounds of
// a semitone.
double NoteHz(double note) { return std::pow(2.0, note / 12.0) * kNoteZeroHz; }

// Halves move outwards, 2.5 to 3 and -2.5 to -3, unlike std::nearbyint in Draw, which by default
// takes halves to the even number.
int RoundAwayFromZero(double v) { return static_cast<int>(v >= 0.0 ? v + 0.5 : v - 0.5); }

} // namespace

PianoRollFreqRuler::PianoRollFreqRuler(Frame* frame, Window* parent, String name, AudioCanvas* audioCanvas,
                                       FreqScale* scale, Orientation orientation, int size)
    : FreqRuler(audioCanvas, frame, parent, name, orientation, scale, size, false, {})
{
    const Trackable& self = *this;
    // The handlers below store the new value before they call this, so a hidden ruler can skip the
    // request and still paint correctly once it is shown.
    auto repaint = [this] {
        if (IsShownInTree())
            Invalidate();
    };
    // The handler outlives this constructor, so it holds its own copy of repaint. The field
    // reference must name a member and the property pointer a string literal, since both are used
    // again at later changes.
    auto colour = [&](const char* property, std::uint32_t& field) {
        AddProperty(property, "Color", field);
        GetPropertyChangedSignal(String(property)).Connect(self, [this, property, &field, repaint] {
            field = PropertyHolder::GetValue<unsigned int>(String(property)).value;
            repaint();
        });
    };
    auto flag = [&](const char* property, bool& field) {
        AddProperty(property, "Bool", field);
        GetPropertyChangedSignal(String(property)).Connect(self, [this, property, &field, repaint] {
            field = PropertyHolder::GetValue<bool>(String(property)).value;
            repaint();
        });
    };
    auto proportion = [&](const char* property, float& field) {
        AddProperty(property, "Float", field);
        GetPropertyChangedSignal(String(property)).Connect(self, [this, property, &field, repaint] {
            field = PropertyHolder::GetValue<float>(String(property)).value;
            repaint();
        });
    };
    colour("White Key Color", m_whiteKeyColour);
    colour("Black Key Color", m_blackKeyColour);
    colour("Divider Color", m_dividerColour);
    AddProperty("Black Key Offset", "UInt", m_blackKeyOffset);
    GetPropertyChangedSignal(String("Black Key Offset")).Connect(self, [this, repaint] {
        m_blackKeyOffset = PropertyHolder::GetValue<unsigned int>(String("Black Key Offset")).value;
        repaint();
    });
    flag("Draw Key Frames", m_drawKeyFrames);
    flag("Draw White Keys", m_drawWhiteKeys);
    flag("Draw Octave & Edge Dividers", m_drawDividers);
    flag("Draw Octave Text", m_drawOctaveText);
    flag("Round on Key Widths (instead of rounding key edges)", m_roundOnKeyWidths);
    AddProperty("Octave Text Offset", "Point", m_octaveTextOffset);
    GetPropertyChangedSignal(String("Octave Text Offset")).Connect(self, [this, repaint] {
        m_octaveTextOffset = PropertyHolder::GetValue<Point>(String("Octave Text Offset")).value;
        repaint();
    });
    proportion("White Key Size (proportional)", m_whiteKeySize);
    proportion("Black Key Size (proportional)", m_blackKeySize);
}

PianoRollFreqRuler::~PianoRollFreqRuler() = default;

PianoRollFreqRuler::String PianoRollFreqRuler::OctaveLabel(int note)
{
    const double g = NoteHz(note);
    // Note 12, a C at about 16.35 Hz, passes the lower limit, while note 0 at about 8.18 Hz gets
    // no label.
    if (g < 15.0 || g > 20000.0)
        return String();
    String name = NoteNameForFrequency(static_cast<float>(g));
    return name.IsEmpty() ? name : name.Remove(1, 1);
}

// Lets the key code think in depth (across) and position on the axis (along) whatever the
// orientation. Both ends are inclusive: 0, 89, 10, 20 covers columns 0 to 89 and rows 10 to 20
// when vertical, and the reverse when horizontal.
Rect PianoRollFreqRuler::Oriented(int acrossLo, int acrossHi, int alongLo, int alongHi) const
{
    if (GetOrientation() == Vertical)
        return {acrossLo, acrossHi, alongLo, alongHi};
    return {alongLo, alongHi, acrossLo, acrossHi};
}

void PianoRollFreqRuler::DrawKey(DrawContext& dc, const Key& key, const Rect& lane) const
{
    const int length = key.black ? m_blackLength : m_whiteLength;
    const int offset = key.black ? static_cast<int>(m_blackKeyOffset) : 0;
    auto fill = [&](const Rect& r, std::uint32_t c) {
        // Keys at the ends of the range can reach past the lane, and without the clip they would
        // paint over its neighbour.
        const Rect clipped = r.Intersect(lane);
        if (!clipped.IsEmpty())
            dc.FillRect(clipped, DrawContext::DrawMode::Fill, c, 255);
    };
    // The body stops one pixel short of both edges, as key.a and key.b themselves belong to the
    // frame lines below.
    fill(Oriented(offset, offset + length - 1, key.a + 1, key.b - 1), key.black ? m_blackKeyColour : m_whiteKeyColour);
    if (!m_drawKeyFrames)
        return;
    fill(Oriented(offset, offset + length - 1, key.a, key.a), 0xff000000u);
    fill(Oriented(offset, offset + length - 1, key.b, key.b), 0xff000000u);
    fill(Oriented(length, length, key.a + 1, key.b - 1), 0xff000000u);
    // The line across the key's end leaves out its two corner pixels. On a black key they take the
    // key's own colour, or what was painted beneath would show there.
    if (key.black) {
        fill(Oriented(length, length, key.a, key.a), m_blackKeyColour);
        fill(Oriented(length, length, key.b, key.b), m_blackKeyColour);
    }
}

void PianoRollFreqRuler::Draw(DrawContext& target)
{
    FreqScale* scale = GetScale();
    const auto [minHz, maxHz] = scale->GetRange();
    // Written as a negation so that a NaN bound also ends the paint, which minHz > maxHz would let
    // through.
    if (!(minHz <= maxHz))
        return;
    const int width = Width(), height = Height();
    OffscreenMemoryDrawContext dc(String("Piano roll"));
    dc.Resize({width, height}, target.GetScaleFactor());
    dc.Clear();

    const bool vertical = GetOrientation() == Vertical;
    const double lo = std::clamp(MidiNoteForFrequency(minHz), -kNoteBound, kNoteBound);
    const double hi = std::clamp(MidiNoteForFrequency(maxHz), -kNoteBound, kNoteBound);
    const int depth = vertical ? width : height;
    // Kept in members because DrawKey reads them. With a depth of 100 pixels the default sizes
    // give 90 for white keys and 60 for black ones.
    m_whiteLength = RoundAwayFromZero(m_whiteKeySize * static_cast<float>(depth));
    m_blackLength = RoundAwayFromZero(m_blackKeySize * static_cast<float>(depth));

    Font* font = nullptr;
    if (Frame* frame = GetFrame(); frame && frame->GetCanvas()) {
        // A label font that is not set or not found falls back to font 0. Without a canvas the
        // pointer stays null and the octave text is skipped.
        const checked_value<unsigned int> id = GetLabelFont();
        font = frame->GetCanvas()->GetFont(id.valid ? checked_value<int>(static_cast<int>(id.value)) : checked_value<int>());
        if (!font)
            font = frame->GetCanvas()->GetFont(0);
    }

    for (int i = 0; i < scale->GetLaneCount(); ++i) {
        const auto lane = static_cast<unsigned>(i);
        const auto [first, last] = scale->GetLaneExtent(lane);
        const Rect laneRect = vertical ? Rect{0, width - 1, first, last} : Rect{first, last, 0, height - 1};
        // Black keys must come second, because they lie over the white keys, whose shapes extend
        // beneath them.
        for (int pass = 0; pass < 2; ++pass) {
            const bool blackPass = pass == 1;
            // The loop takes in keys that are partly visible: a range of 59.7 to 72.2 runs from 59
            // to 73, and DrawKey clips the surplus.
            for (int k = static_cast<int>(lo); k <= static_cast<int>(std::ceil(hi)); ++k) {
                // The clamp keeps k at -1200 or above, so the sum cannot be negative and % gives a
                // true pitch class: -1 becomes 11. Zero is C.
                const int p = (k + 1200) % 12;
                const PianoKeyShape shape = PianoKeyShapeOf(k);
                const double e1 = scale->HzToPixel(lane, NoteHz(k - 0.5)).first;
                const double e2 = scale->HzToPixel(lane, NoteHz(k + 0.5)).first;
                // Semitones narrower than two pixels are dropped, and a C dropped here loses its
                // divider and label too.
                if (std::fabs(e2 - e1) < 2.0)
                    continue;
                // The extensions are in semitones and widen the strip to the key's full shape, so
                // they are added before the conversion to pixels.
                const auto v = static_cast<float>(scale->HzToPixel(lane, NoteHz(k - 0.5 - shape.lowerExtension)).first);
                const auto w = static_cast<float>(scale->HzToPixel(lane, NoteHz(k + 0.5 + shape.upperExtension)).first);
                Key key;
                key.black = shape.black;
                key.a = static_cast<int>(std::nearbyint(v));
                // For edges at 10.4 and 20.6, rounding the edges gives 10 and 21, while rounding
                // the width of 10.2 gives 10 and 20.
                key.b = m_roundOnKeyWidths ? key.a + static_cast<int>(std::nearbyint(w - v))
                                           : static_cast<int>(std::nearbyint(w));
                // A key that is not painted in this pass still goes on to the code below, as
                // dividers and labels need the edges of C even with white keys turned off.
                if (key.black == blackPass && (blackPass || m_drawWhiteKeys))
                    DrawKey(dc, key, laneRect);
                if (p != 0)
                    continue;
                // The divider sits on the low-frequency edge of C, where the octave begins.
                if (m_drawDividers) {
                    if (vertical)
                        dc.DrawLine({0, key.a}, {width, key.a}, m_dividerColour, false, 255, 1.0f);
                    else
                        dc.DrawLine({key.a, 0}, {key.a, height}, m_dividerColour, false, 255, 1.0f);
                }
                if (m_drawOctaveText && font) {
                    const String text = OctaveLabel(k);
                    if (!text.IsEmpty()) {
                        const Point at = vertical ? Point{0, key.b - font->GetHeight()}
                                                  : Point{key.a, height - font->GetHeight()};
                        dc.DrawText(*font, {at.x + m_octaveTextOffset.x, at.y + m_octaveTextOffset.y}, text,
                                    m_dividerColour, 255);
                    }
                }
            }
        }
    }
    // The outer edges are drawn after all lanes, so no key covers them.
    if (m_drawDividers) {
        if (vertical) {
            dc.DrawLine({0, 0}, {width, 0}, m_dividerColour, false, 255, 1.0f);
            dc.DrawLine({0, height - 1}, {width - 1, height - 1}, m_dividerColour, false, 255, 1.0f);
        } else {
            dc.DrawLine({0, 0}, {0, height - 1}, m_dividerColour, false, 255, 1.0f);
            dc.DrawLine({width - 1, 0}, {width - 1, height - 1}, m_dividerColour, false, 255, 1.0f);
        }
    }
    // Blended, so the parts of the buffer no key covers show what lies beneath.
    target.DrawLayer(dc, Rect{0, width - 1, 0, height - 1}, Point{0, 0}, true, 255);
}

} // namespace UI
