#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"

namespace UI::Color {

// 0xAARRGGBB as RRGGBB in upper-case hexadecimal, then "." and AA when not opaque; "#" first
// when withHash is set.
XqCore::Private::String ToString(unsigned int argb, bool withHash);

// RRGGBB or RRGGBB, one separator character and AA; blanks around it and one leading "#" are
// allowed. Without alpha the colour is opaque.
XqCore::Private::checked_value<unsigned int> FromString(const XqCore::Private::String& text);

} // namespace UI::Color
