#include "canvas/core/Cursor.h"

namespace UI {

namespace {
const char* const kShapeNames[Cursor::kShapeCount] = {
    "Arrow",
    "Hourglass",
    "Hand",
    "Arrow All",
    "Arrow NE-SW",
    "Arrow N-S",
    "Arrow NW-SE",
    "Arrow W-E",
    "Blank",
    "I-Beam",
    "H-Beam",
    "Cross",
    "Zoom In",
    "Zoom Out",
    "Custom I-Beam",
    "Custom H-Beam",
    "Custom Cross",
    "Hand Grab Open",
    "Hand Grab Closed",
    "Lasso",
    "Magic Wand",
    "Custom",
};
} // namespace

array_ref<const char*> Cursor::ShapeNames()
{
    return array_ref<const char*>(kShapeNames, kShapeCount);
}

} // namespace UI
