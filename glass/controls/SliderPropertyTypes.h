#pragma once

#include "XqBase/common/Enum.h"
#include "controller/Properties/PropertyDeserializationResult.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/controls/PrimitiveSlider.h"

#include <optional>
#include <string>

// The value types of the slider's, the knob's and the scroll view's properties: the controller
// ("EnumOrFloatController", the parameter a slider or knob edits), the orientation and the
// slider's control direction (the primitive slider's), its label-and-readout mode, and the image
// or colour its handle and track are painted with. Names, values and numbers convert with
// XqCore::EnumName, EnumFromName and EnumFromIntegralNothrow (ASCII letters folded, the whole
// text, no number).
namespace Glass {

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
    using ValueType = Primitive::Slider::ImageOrColor;
    static std::string TypeName() { return "Image Or Color"; }
};

// The default of a Controller property: "range(0,100)" read without a key-value root, so each call
// makes a new float parameter (range 0 to 100, value and default 0) owned by the scratch.
Util::PropertyDeserializationResult DefaultControllerValue();

namespace Private {

// Enters the slider's types into the property-type table; part of RegisterControlsPropertyTypes.
// The controller type reads with the serializer's Controller::KeyValueCoding* context as its root
// (the range form needs none); a range whose maximum lies below its minimum is refused; the
// value prints back as the text it was read from, and a controller set in code has no text.
void AddSliderPropertyTypes();

} // namespace Private

} // namespace Glass
