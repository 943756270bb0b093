#include "glass/core/PropertyTypes.h"

namespace Glass {

using Private::String;

std::string BoolPropertyType::serialize(const bool& value)
{
    return Private::ToString(value).StdString();
}

std::optional<bool> BoolPropertyType::deserialize(const std::string& text)
{
    return Private::FromString<bool>(String(text));
}

std::string FloatPropertyType::serialize(const float& value)
{
    return Private::ToString(value).StdString();
}

std::optional<float> FloatPropertyType::deserialize(const std::string& text)
{
    return Private::FromString<float>(String(text));
}

std::string Float4DimPropertyType::serialize(const ValueType& value)
{
    return Private::ToString(value).StdString();
}

std::optional<Float4DimPropertyType::ValueType> Float4DimPropertyType::deserialize(const std::string& text)
{
    return Private::FromString<Private::Float4Dim>(String(text));
}

} // namespace Glass
