#pragma once

#include "XqBase/common/Enum.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/draw/Image.h"
#include "glass/style/Color.h"

#include <boost/variant/variant.hpp>

#include <optional>
#include <string>

// The value types of the slider's and the scroll view's properties: the orientation, the slider's
// control direction and label-and-readout mode, and the image or colour its handle and track are
// painted with. Names, values and numbers convert with XqCore::EnumName, EnumFromName and
// EnumFromIntegralNothrow (ASCII letters folded, the whole text, no number).
namespace Glass {

XQ_ENUM(Orientation, int, vertical, horizontal);

namespace Primitive {
// Inverted adds half a turn to the track angle, so the value grows the other way.
XQ_ENUM(SliderControlDirection, int, Standard, Inverted);
} // namespace Primitive

namespace SliderProperties {
// Which of the label and the value readout show, and when.
XQ_ENUM(LabelAndReadoutDisplayMode, int, Hidden, Dynamic, OnlyReadout, Both);
} // namespace SliderProperties

// An image (alternative 0) or a colour. Only its optional form is a registered type,
// "Optional: Image Or Color": "nullopt" is none; otherwise an image expression is tried first
// (it needs the serializer's ImagePropertyType::ByteLoader context, and the image keeps the text
// it was read from as its scratch, which is what it prints back as), then a colour. An image
// without that scratch has no text.
struct ImageOrColorPropertyType {
    using ValueType = boost::variant<Image, Color>;
    static std::string TypeName() { return "Image Or Color"; }
};

namespace Private {

// Enters the slider's types into the property-type table; part of RegisterControlsPropertyTypes.
void AddSliderPropertyTypes();

} // namespace Private

} // namespace Glass
