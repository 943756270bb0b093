#pragma once

#include "glass/draw/Typeface.h"
#include "glass/draw/TypefaceConstants.h"

namespace UI {

// The product's face, Roboto Regular from the archive, at the size in points.
inline Glass::Typeface MakeDefaultTypeface(float size)
{
    return Glass::Typeface(Glass::FontResource{Glass::Typefaces::kRobotoRegularResource}, size);
}

} // namespace UI
