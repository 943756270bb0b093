#pragma once

#include "canvas/widgets/SimpleToolTip.h"

namespace UI {

// The tool tip of the Marigal style, which looks and sizes itself as the plain one does.
class MarigalToolTip : public SimpleToolTip {
public:
    explicit MarigalToolTip(Frame* frame) : SimpleToolTip(frame) {}
};

} // namespace UI
