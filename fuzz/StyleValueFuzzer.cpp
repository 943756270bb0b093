// A style value text as layout files, style sheets and the design tools carry it, read by one
// family of the style readers (chosen at build time); what a reader accepts is written back, and
// for lengths and their lists the written text must read again.
#include "glass/style/Color.h"
#include "glass/style/FloatScale.h"
#include "glass/style/FlexValues.h"
#include "glass/style/LinearGradient.h"
#include "glass/style/TextForms.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The readers get exactly the input's bytes: a read past them is a heap overflow.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
#if defined(XQ_FUZZ_STYLE_LENGTHS)
    if (const auto length = Glass::FlexFloat::Parse(text)) {
        const std::string written = length->ToString();
        if (!written.empty() && !Glass::FlexFloat::Parse(written))
            std::abort();
    }
    if (const auto edges = Glass::FlexEdgeValues::Parse(text))
        if (!Glass::FlexEdgeValues::Parse(edges->ToString()))
            std::abort();
    if (const auto gutters = Glass::FlexGutterValues::Parse(text))
        if (!Glass::FlexGutterValues::Parse(gutters->ToString()))
            std::abort();
#elif defined(XQ_FUZZ_STYLE_COLORS)
    if (const auto color = Glass::Color::Parse(text))
        (void)color->ToString();
    if (const auto gradient = Glass::ParseLinearGradient(text))
        (void)Glass::ParseLinearGradient(gradient->ToString());
    if (const auto value = Glass::ColorOrGradient::Parse(text))
        (void)Glass::ColorOrGradient::Parse(value->ToString());
#elif defined(XQ_FUZZ_STYLE_SCALES)
    if (const auto scale = Glass::FloatScale::MakeFromString(std::string(text))) {
        (void)Glass::FloatScale::MakeFromString(scale->GetName());
        for (const float v : {-1.0f, 0.0f, 0.5f, 20.0f, 20000.0f})
            (void)(scale->ToNormalized(v, {20, 20000}) + scale->FromNormalized(v, {0, 1}));
    }
#else
    using Glass::Private::FromString;
    const Glass::Private::String s{std::string(text)};
    (void)FromString<float>(s);
    (void)FromString<int>(s);
    (void)FromString<bool>(s);
    if (const auto four = FromString<Glass::Private::Float4Dim>(s))
        (void)Glass::Private::ToString(*four);
    if (const auto point = FromString<Glass::Geometry::PointType<float>>(s))
        (void)Glass::Private::ToString(*point);
    (void)FromString<std::optional<float>>(s);
#endif
    return 0;
}
