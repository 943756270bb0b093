#pragma once

#include "glass/style/Geometry.h"

#include <array>
#include <memory>
#include <utility>

namespace Glass {
class View;
}
namespace Rodedo {
class EQBandController;
}

// Where the heads-up display floats beside the node it edits: one of six placements about an
// anchor (above or below; centred, left or right), kept with hysteresis while the node moves, slid
// away from the container's edges, clamped inside it, and moved sideways further from the node for
// a wide (low-Q) band. Codes 1 to 6 are above centred, above left, above right, below centred,
// below left, below right; 7 to 12 the same in the variant form. Pure functions and one view
// update; UI thread for the latter.
namespace UI {

struct HUDPlacement {
    using Point = Glass::Geometry::PointType<float>;
    using Size = Glass::Geometry::SizeType<float>;
    // The display's style values S0 to S21.
    using Style = std::array<float, 22>;

    unsigned int placement = 1;
    Point anchor{0.0f, 0.0f};
    // x: the horizontal reference of the centred codes; y: bounds code 1's extra slide.
    Point reference{0.0f, 0.0f};
    Size container{0.0f, 0.0f};
    Size box{0.0f, 0.0f};
    float gapX = 0.0f;
    float gapY = 0.0f;
    Style style{};
    bool variant = false;
};

// 1 to 6 for codes 1 to 12; any other value is its own base.
unsigned int HUDPlacementBase(unsigned int code);
// (gapX, gapY) for the band: the base gaps, and sideways further for a low Q unless the band's Q
// is disabled. A Q range of equal ends counts as q = 0.
std::pair<float, float> ComputeHUDGaps(const Rodedo::EQBandController* band, const HUDPlacement::Style& style);
// The code the record's anchor calls for, from its current code.
unsigned int ChooseHUDPlacement(const HUDPlacement& record);
// The display's top-left for the code, slid and clamped.
HUDPlacement::Point ComputeHUDPosition(const HUDPlacement& record, unsigned int code);

// Fills a record from the arguments, chooses the placement, writes the new code to `placement`
// and the position to the display's left and top flex positions. False, and nothing changed, when
// the container has gone.
bool PlaceEqualizerHUD(unsigned int& placement, Glass::View& hud, const HUDPlacement::Style& style,
                       const Rodedo::EQBandController* band, HUDPlacement::Point anchor,
                       HUDPlacement::Point reference, const std::weak_ptr<Glass::View>& container,
                       HUDPlacement::Size box, bool variant);

} // namespace UI
