/*
 * Works out where the heads-up display goes for one node and writes the result to its flex
 * position. PlaceEqualizerHUD gathers a record, takes the gaps from the band's Q, lets
 * ChooseHUDPlacement pick a code and ComputeHUDPosition turn that code into coordinates. The code
 * is carried from call to call through the caller's variable, and the thresholds shift with it, so
 * a node resting near a boundary does not make the display flip back and forth.
 */
#include "editor/eq/HUDPlacement.h"

#include "editor/rodedo/EQBandController.h"
#include "glass/core/Flex.h"
#include "glass/core/View.h"
#include "glass/style/FloatScale.h"

#include <algorithm>

namespace UI {

namespace {

// S9 at lo and below, falling linearly to 0 at hi.
float Ramp(float v, float lo, float hi, float slide)
{
    // Equal ends would divide by zero below.
    if (lo == hi)
        return slide;
    return slide * (1.0f - (std::clamp(v, std::min(lo, hi), std::max(lo, hi)) - lo) / (hi - lo));
}

// Limited to [low, high]; the upper limit wins when they cross.
float Limit(float v, float low, float high)
{
    return std::min(std::max(v, low), high);
}

} // namespace

unsigned int HUDPlacementBase(unsigned int code)
{
    return code >= 7 && code <= 12 ? code - 6 : code;
}

std::pair<float, float> ComputeHUDGaps(const Rodedo::EQBandController* band, const HUDPlacement::Style& s)
{
    float gapX = s[9] + s[10];
    const float gapY = s[9] + s[11];
    if (band && !band->IsQDisabled()) {
        const value_range<float> range = band->GetQRange();
        const float q = range.max > range.min
                            ? std::clamp(Glass::FloatScale::ExpScale(10.0f).ToNormalized(band->GetQ(), range), 0.0f, 1.0f)
                            : 0.0f;
        const float span = s[13] < s[12] ? 0.0f : s[13] - s[12];
        // The gap shrinks as Q rises: with s[12] = 20, s[13] = 60, s[14] = 4 and s[9] = 10, q =
        // 0.25 gives 20 + 30 + 14 = 64, and q = 1 gives 34.
        const float w = s[12] + (1.0f - q) * span + s[14] + s[9];
        gapX = std::max(gapX, w);
    }
    return {gapX, gapY};
}

unsigned int ChooseHUDPlacement(const HUDPlacement& r)
{
    const HUDPlacement::Style& s = r.style;
    const unsigned int b = HUDPlacementBase(r.placement);
    const float x = r.anchor.x, y = r.anchor.y;
    // The limit is higher while the display is already at the side. With s[5] = 10, height 100,
    // gapY = 20, s[9] = 15 and s[4] = 5, a centred display moves to the side once y drops below
    // 110 and returns only at 130 or more.
    float top = s[5] + r.box.height + r.gapY;
    if (b != 2 && b != 3)
        top -= s[9] + s[4];
    float bottom = r.container.height - (r.box.height + s[7] + r.gapY);
    if (b != 5 && b != 6)
        bottom += s[9] + s[4];
    float upper = s[15] + r.reference.y + r.gapY;
    if (b >= 4 && b <= 6)
        upper -= s[9] + s[16];
    // A centred display picks its side by the reference. One already at a side keeps it until the
    // anchor leaves too little room there.
    float side = r.reference.x;
    if (b == 2 || b == 5)
        side = s[6] + r.box.width + r.gapX - s[4];
    else if (b == 3 || b == 6)
        side = r.container.width - (r.box.width + s[8] + r.gapX) + s[9] + s[4];
    unsigned int base;
    // The top test comes first, so it decides when a short container satisfies both.
    if (top > y)
        base = side > x ? 3 : 2;
    else if (bottom < y)
        base = side > x ? 6 : 5;
    else
        base = upper > y ? 1 : 4;
    return r.variant ? base + 6 : base;
}

HUDPlacement::Point ComputeHUDPosition(const HUDPlacement& r, unsigned int code)
{
    const HUDPlacement::Style& s = r.style;
    const unsigned int b = HUDPlacementBase(code);
    const float w = r.box.width, h = r.box.height;
    float px = r.anchor.x - s[0], py = r.anchor.y - s[2];
    if (b == 1 || b == 4)
        px -= w / 2.0f;
    else if (b == 2 || b == 5)
        px -= r.gapX + w;
    else if (b == 3 || b == 6)
        px += r.gapX;
    if (b >= 1 && b <= 3)
        py -= r.gapY + h;
    else if (b >= 4 && b <= 6)
        py += r.gapY;
    if (code >= 7 && code <= 12) {
        if (b == 2 || b == 3)
            py -= s[20];
        else if (b == 5 || b == 6)
            py += s[20];
    }
    const float allowance = s[9] + s[4];
    bool slideSides = true;
    if (b >= 1 && b <= 3) {
        const float hi = h + r.gapY + s[5];
        // Nearing the top edge pushes the display down gradually: with hi = 130, allowance 20 and
        // s[9] = 15, an anchor at y = 120 adds 7.5.
        py += Ramp(r.anchor.y, hi - allowance, hi, s[9]);
        if (b == 1) {
            const float extra = s[15] + s[16];
            const float height = s[15] + r.gapY;
            // The extra lift is zero while the anchor is at or above the reference and complete
            // once it is `height` below: with height 30 and extra 12, an anchor 15 below lifts by
            // 6.
            const float t = std::clamp(height + r.reference.y - r.anchor.y, 0.0f, std::max(height, 0.0f));
            py -= height == 0.0f ? extra : extra * (1.0f - t / height);
            slideSides = false;
        }
    } else if (b >= 4 && b <= 6) {
        const float hi = h + r.gapY + s[7];
        py -= Ramp(r.container.height - r.anchor.y, hi - allowance, hi, s[9]);
    }
    if (slideSides) {
        if (b == 3 || b == 6) {
            const float hi = r.gapX + w + s[8];
            px -= Ramp(r.container.width - r.anchor.x, hi - allowance, hi, s[9]);
        } else if (b == 2 || b == 5) {
            const float hi = r.gapX + w + s[6];
            px += Ramp(r.anchor.x, hi - allowance, hi, s[9]);
        }
    }
    // True exactly when the lower limit lies below the upper one; a container too narrow for the
    // box leaves px unclamped. The height test works the same way.
    if (r.container.width > s[6] + s[8] - 2.0f * s[4] + w)
        px = Limit(px, s[6] - s[4] - s[0], r.container.width - s[8] + s[4] - w - s[0]);
    if (r.container.height > s[5] + s[7] - 2.0f * s[4] + h)
        py = Limit(py, s[5] - s[4] - s[2], r.container.height - s[7] + s[4] - h - s[2]);
    return {px, py};
}

bool PlaceEqualizerHUD(unsigned int& placement, Glass::View& hud, const HUDPlacement::Style& style,
                       const Rodedo::EQBandController* band, HUDPlacement::Point anchor,
                       HUDPlacement::Point reference, const std::weak_ptr<Glass::View>& container,
                       HUDPlacement::Size box, bool variant)
{
    const std::shared_ptr<Glass::View> host = container.lock();
    if (!host)
        return false;
    HUDPlacement r;
    // The previous code must go in before choosing, since the thresholds depend on it.
    r.placement = placement;
    r.anchor = anchor;
    r.reference = reference;
    r.container = {host->GetFrame().Width(), host->GetFrame().Height()};
    r.box = box;
    r.style = style;
    r.variant = variant;
    std::tie(r.gapX, r.gapY) = ComputeHUDGaps(band, style);
    const unsigned int code = ChooseHUDPlacement(r);
    const HUDPlacement::Point at = ComputeHUDPosition(r, code);
    placement = code;
    hud.GetFlex().SetPosition(Glass::FlexEdge::Left, at.x);
    hud.GetFlex().SetPosition(Glass::FlexEdge::Top, at.y);
    return true;
}

} // namespace UI
