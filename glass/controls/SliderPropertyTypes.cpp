#include "glass/controls/SliderPropertyTypes.h"

#include "glass/core/PropertyTypeData.h"
#include "glass/core/PropertyTypes.h"

#include <boost/variant/get.hpp>

namespace Glass {

namespace {

using OptionalImageOrColor = std::optional<ImageOrColorPropertyType::ValueType>;
using RegistrationInfo = Private::GlobalPropertyData::RegistrationInfo;
constexpr std::string_view kNone = OptionalProperty<ImageOrColorPropertyType>::kEmptyText;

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

boost::optional<Util::PropertyDeserializationResult> ReadImageOrColor(const std::string& text,
                                                                      const boost::any& context)
{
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

RegistrationInfo ImageOrColorRegistration()
{
    RegistrationInfo info;
    info.SetToTextFunction(WriteImageOrColor)
        .SetFromTextFunction(ReadImageOrColor)
        .SetContextType<ImagePropertyType::ByteLoader>()
        .SetTypeForValueReporterConnection<OptionalImageOrColor>();
    return info;
}

template <class E> void AddEnumeration()
{
    XqCore::EnumInitialize<E>();
    (void)Private::GlobalPropertyData::AddPropertyTypeData(static_cast<PropertyType<E>*>(nullptr));
}

} // namespace

void Private::AddSliderPropertyTypes()
{
    AddEnumeration<Orientation>();
    (void)GlobalPropertyData::detail::AddEntry(GlobalPropertyData::GetPropertyTypeDataMap(),
                                               OptionalProperty<ImageOrColorPropertyType>::TypeName(),
                                               ImageOrColorRegistration);
    AddEnumeration<Primitive::SliderControlDirection>();
    AddEnumeration<SliderProperties::LabelAndReadoutDisplayMode>();
}

} // namespace Glass
