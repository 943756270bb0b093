/*
 * Converts the slider's optional image-or-colour values to and from text, builds a default
 * controller and enters both, with three further types, into the property-type table. The writer
 * and the reader are a pair: an image's text survives only in the scratch that the reader returns
 * beside the value, and the writer takes it from there.
 */
#include "glass/controls/SliderPropertyTypes.h"

#include "glass/controls/ControllerPropertyTypes.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/PropertyTypes.h"

#include <boost/variant/get.hpp>

namespace Glass {

namespace {

using OptionalImageOrColor = std::optional<ImageOrColorPropertyType::ValueType>;
using RegistrationInfo = Private::GlobalPropertyData::RegistrationInfo;
constexpr std::string_view kNone = OptionalProperty<ImageOrColorPropertyType>::kEmptyText;

// The pointer form of any_cast gives null for a value of another type, so a mismatch ends as
// boost::none, the same answer as an image without its scratch.
boost::optional<std::string> WriteImageOrColor(const boost::any& value, const boost::any& scratch)
{
    const OptionalImageOrColor* held = boost::any_cast<OptionalImageOrColor>(&value);
    if (!held)
        return boost::none;
    if (!*held)
        return std::string(kNone);
    if (const Color* color = boost::get<Color>(&**held))
        return color->ToString();
    if (const auto* kept = boost::any_cast<ImagePropertyType::scratch_type>(&scratch))
        return kept->text;
    return boost::none;
}

// The image reading comes before the colour, so a text that both could read becomes an image.
// boost::none means that neither could read it.
boost::optional<Util::PropertyDeserializationResult> ReadImageOrColor(const std::string& text,
                                                                      const boost::any& context)
{
    // A successful read that holds no value: the outer optional is set and the inner one is empty,
    // which keeps "nullopt" apart from a failed read.
    if (text == kNone)
        return Util::PropertyDeserializationResult{boost::any(), boost::any(OptionalImageOrColor())};
    const auto* loader = boost::any_cast<ImagePropertyType::ByteLoader>(&context);
    if (auto image = ImagePropertyType::deserialize(text, loader)) {
        return Util::PropertyDeserializationResult{
            boost::any(*image->scratch),
            boost::any(OptionalImageOrColor(ImageOrColorPropertyType::ValueType(std::move(image->value))))};
    }
    if (const std::optional<Color> color = Color::Parse(text)) {
        return Util::PropertyDeserializationResult{
            boost::any(), boost::any(OptionalImageOrColor(ImageOrColorPropertyType::ValueType(*color)))};
    }
    return boost::none;
}

// The context type declared here has to match the one ReadImageOrColor casts to, otherwise the
// cast yields a null loader.
RegistrationInfo ImageOrColorRegistration()
{
    RegistrationInfo info;
    info.SetToTextFunction(WriteImageOrColor)
        .SetFromTextFunction(ReadImageOrColor)
        .SetContextType<ImagePropertyType::ByteLoader>()
        .SetTypeForValueReporterConnection<OptionalImageOrColor>();
    return info;
}

using Controllers = EnumOrFloatControllerPropertyType;

} // namespace

Util::PropertyDeserializationResult DefaultControllerValue()
{
    // The null pointer is only a type tag that selects the overload, and the empty any stands for
    // having no key-value root.
    if (auto read = Private::ReadControllerProperty(static_cast<Controllers*>(nullptr), "range(0,100)", boost::any()))
        return std::move(*read);
    // Reached only if the range text does not read; the value then holds a null float parameter
    // and has no scratch.
    return {boost::any(), boost::any(Controllers::ValueType(static_cast<Controller::FloatParam*>(nullptr)))};
}

void Private::AddSliderPropertyTypes()
{
    using namespace GlobalPropertyData;
    PropertyTypeDataMap& table = GetPropertyTypeDataMap();
    (void)detail::AddEntry(table, Controllers::TypeName(),
                           [] { return ControllerRegistration(static_cast<Controllers*>(nullptr)); });
    (void)AddPropertyTypeData<PropertyType<Orientation>>();
    (void)detail::AddEntry(table, OptionalProperty<ImageOrColorPropertyType>::TypeName(), ImageOrColorRegistration);
    (void)AddPropertyTypeData<PropertyType<Primitive::SliderControlDirection>>();
    (void)AddPropertyTypeData<PropertyType<SliderProperties::LabelAndReadoutDisplayMode>>();
}

} // namespace Glass
