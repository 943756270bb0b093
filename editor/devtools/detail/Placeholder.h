#pragma once

#include "glass/core/View.h"

namespace GlassAudio::Detail {

// The frame views are made with; the flex layout replaces it before anything is drawn.
inline const Glass::View::Rect kPlaceholder(0, 0, 100, 100);

} // namespace GlassAudio::Detail
