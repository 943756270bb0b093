/*
 * Reads an image expression into a path, a tint and insets, loads the image with them, and
 * registers the reader and its printer in the property-type table. ExpressionReader tries the
 * wrapped forms before the bare path and builds each wrapped result in a local ImageParts, so a
 * failed form leaves the caller's parts as they were. deserialize runs the reader, checks the path
 * and only then calls the loader. The registered functions move values in and out of boost::any
 * around it.
 */
#include "glass/controls/ImagePropertyType.h"

#include "glass/controls/Knob.h"

#include "XqBase/Util/ResourceManager.h"
#include "glass/controls/ButtonProperties.h"
#include "glass/controls/ControllerPropertyTypes.h"
#include "glass/controls/LabelView.h"
#include "glass/controls/PopUpButton.h"
#include "glass/controls/ScrubText.h"
#include "glass/controls/SliderPropertyTypes.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/PropertyTypes.h"

#include <boost/any.hpp>

#include <climits>
#include <cstdint>
#include <mutex>

namespace Glass {
namespace {

struct ImageParts {
    std::string path;
    std::optional<Color> tint;
    std::optional<Image::ImageInsets> insets;
};

// A recursive-descent reader over the text; each form returns the end of its match or nothing,
// so a failed alternative gives way to the next one at the same start.
class ExpressionReader {
public:
    explicit ExpressionReader(std::string_view text) : m_text(text) {}

    // Path comes last because it takes any text up to a comma, wrapped forms included. With
    // "tint(a.png)" Tint finds no comma after its image and fails, and Path then takes the whole
    // of "tint(a.png)" as a resource path.
    std::optional<std::size_t> Expression(std::size_t at, ImageParts& parts) const
    {
        if (auto end = Ninepart(at, parts))
            return end;
        if (auto end = Tint(at, parts))
            return end;
        return Path(at, parts);
    }

private:
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
    static bool IsWordChar(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }

    std::size_t SkipBlanks(std::size_t at) const
    {
        while (at < m_text.size() && IsBlank(m_text[at]))
            ++at;
        return at;
    }

    // Skips blanks before the literal but not after it, and returns the position just behind the
    // match. At the end of the text substr gives an empty view, which matches nothing.
    std::optional<std::size_t> Literal(std::size_t at, std::string_view literal) const
    {
        at = SkipBlanks(at);
        if (m_text.substr(at).starts_with(literal))
            return at + literal.size();
        return std::nullopt;
    }

    // Leading blanks are dropped, but blanks before the comma stay part of the path, and so does a
    // closing bracket. An empty path fails. The whole of parts is replaced, tint and insets
    // included.
    std::optional<std::size_t> Path(std::size_t at, ImageParts& parts) const
    {
        at = SkipBlanks(at);
        std::size_t end = m_text.find(',', at);
        if (end == std::string_view::npos)
            end = m_text.size();
        if (end == at)
            return std::nullopt;
        parts = ImageParts{std::string(m_text.substr(at, end - at)), std::nullopt, std::nullopt};
        return end;
    }

    // Forms nest from the inside out: in "tint(tint(a.png, red), blue)" the outer word is written
    // last and wins. Insets from an inner ninepart stay, since only the tint is replaced. The
    // colour is one run of ASCII letters and digits, so a '#' in front of it makes the form fail.
    std::optional<std::size_t> Tint(std::size_t at, ImageParts& parts) const
    {
        auto pos = Literal(at, "tint(");
        if (!pos)
            return std::nullopt;
        ImageParts inner;
        pos = Expression(*pos, inner);
        if (!pos || !(pos = Literal(*pos, ",")))
            return std::nullopt;
        std::size_t word = SkipBlanks(*pos);
        std::size_t end = word;
        while (end < m_text.size() && IsWordChar(m_text[end]))
            ++end;
        if (end == word || !(pos = Literal(end, ")")))
            return std::nullopt;
        // An unreadable colour word removes any inner tint rather than failing.
        inner.tint = Color::Parse(m_text.substr(word, end - word));
        parts = std::move(inner);
        return pos;
    }

    std::optional<std::size_t> Ninepart(std::size_t at, ImageParts& parts) const
    {
        auto pos = Literal(at, "ninepart(");
        if (!pos)
            return std::nullopt;
        ImageParts inner;
        auto afterImage = Tint(*pos, inner);
        if (!afterImage)
            afterImage = Path(*pos, inner);
        if (!afterImage || !(pos = Literal(*afterImage, ",")))
            return std::nullopt;
        std::size_t cursor = SkipBlanks(*pos);
        std::int32_t values[4];
        for (int i = 0; i < 4; ++i) {
            if (i != 0) {
                // Numbers are parted by exactly one blank. In "ninepart(a.png, 4 4 8 8)" each step
                // passes one blank and reads a number; a second blank would reach Integer, which
                // skips none, and fail the form.
                if (cursor >= m_text.size() || !IsBlank(m_text[cursor]))
                    return std::nullopt;
                ++cursor;
            }
            const auto end = Integer(cursor, values[i]);
            if (!end)
                return std::nullopt;
            cursor = *end;
        }
        if (!(pos = Literal(cursor, ")")))
            return std::nullopt;
        inner.insets = Image::ImageInsets{values[0], values[1], values[2], values[3]};
        parts = std::move(inner);
        return pos;
    }

    std::optional<std::size_t> Integer(std::size_t at, std::int32_t& value) const
    {
        bool negative = false;
        if (at < m_text.size() && (m_text[at] == '+' || m_text[at] == '-'))
            negative = m_text[at++] == '-';
        const std::size_t digits = at;
        // Held in 64 bits and checked after each digit, so a long run of digits cannot overflow
        // it. The limit is one above INT32_MAX to let -2147483648 through; the range check below
        // then refuses 2147483648 without a minus.
        std::int64_t magnitude = 0;
        while (at < m_text.size() && m_text[at] >= '0' && m_text[at] <= '9') {
            magnitude = magnitude * 10 + (m_text[at] - '0');
            if (magnitude > std::int64_t{INT32_MAX} + 1)
                return std::nullopt;
            ++at;
        }
        if (at == digits)
            return std::nullopt;
        const std::int64_t signedValue = negative ? -magnitude : magnitude;
        if (signedValue > INT32_MAX || signedValue < INT32_MIN)
            return std::nullopt;
        value = static_cast<std::int32_t>(signedValue);
        return at;
    }

    // A view only: the text must outlive the reader.
    std::string_view m_text;
};

using OptionalImage = std::optional<Image>;
using OptionalImageScratch = std::optional<ImagePropertyType::scratch_type>;

Private::GlobalPropertyData::RegistrationInfo ImageRegistration(bool optional)
{
    Private::GlobalPropertyData::RegistrationInfo info;
    info.SetContextType<ImagePropertyType::ByteLoader>();
    // The pointer form of any_cast gives null for another type, so a value of the wrong type
    // yields none, while an image without scratch text yields an empty string.
    info.SetToTextFunction([optional](const boost::any& value,
                                      const boost::any& scratch) -> boost::optional<std::string> {
        const Image* image = nullptr;
        if (optional) {
            const OptionalImage* held = boost::any_cast<OptionalImage>(&value);
            if (!held)
                return boost::none;
            if (!*held)
                return std::string(OptionalProperty<ImagePropertyType>::kEmptyText);
            image = &**held;
        } else if (!(image = boost::any_cast<Image>(&value))) {
            return boost::none;
        }
        const auto* kept = boost::any_cast<ImagePropertyType::scratch_type>(&scratch);
        return kept ? kept->text : std::string();
    });
    info.SetFromTextFunction([optional](const std::string& text, const boost::any& context)
                                 -> boost::optional<Util::PropertyDeserializationResult> {
        // Tested before the loader is looked up, so "nullopt" reads without any context.
        if (optional && text == OptionalProperty<ImagePropertyType>::kEmptyText)
            return Util::PropertyDeserializationResult{boost::any(), boost::any(OptionalImage())};
        const auto* loader = boost::any_cast<ImagePropertyType::ByteLoader>(&context);
        auto read = ImagePropertyType::deserialize(text, loader);
        if (!read)
            return boost::none;
        boost::any value = optional ? boost::any(OptionalImage(std::move(read->value))) : boost::any(std::move(read->value));
        return Util::PropertyDeserializationResult{boost::any(*read->scratch), std::move(value)};
    });
    if (optional)
        info.SetTypeForValueReporterConnection<OptionalImage>();
    else
        info.SetTypeForValueReporterConnection<Image>();
    return info;
}

} // namespace

std::optional<ScratchSpaceAndValue<ImagePropertyType::scratch_type, Image>>
ImagePropertyType::deserialize(std::string_view text, const ByteLoader* loader) noexcept
{
    // The function is noexcept, so an exception that got out of the loader or an allocation would
    // end the program; here it counts as a failed read.
    try {
        if (text.empty() || !loader)
            return std::nullopt;
        ImageParts parts;
        if (!ExpressionReader(text).Expression(0, parts))
            return std::nullopt;
        // Works on the path taken out of the expression, so a refused path never reaches the
        // loader.
        if (!Util::IsSafeResourcePath(parts.path))
            return std::nullopt;
        std::optional<Image> image = Image::MakeOptional(Resource::Path{parts.path}, ImageLoadMode::Lazy, *loader);
        if (!image)
            return std::nullopt;
        image->insets = parts.insets;
        image->tint = parts.tint;
        return ScratchSpaceAndValue<scratch_type, Image>{scratch_type{std::string(text)}, std::move(*image)};
    } catch (...) {
        return std::nullopt;
    }
}

void RegisterControlsPropertyTypes()
{
    static std::once_flag once;
    // If a step throws, the flag stays unset and the next call runs the list again from the top.
    std::call_once(once, [] {
        RegisterCorePropertyTypes();
        auto& table = Private::GlobalPropertyData::GetPropertyTypeDataMap();
        Private::GlobalPropertyData::detail::AddEntry(table, ImagePropertyType::TypeName(),
                                                      [] { return ImageRegistration(false); });
        Private::GlobalPropertyData::detail::AddEntry(table, OptionalProperty<ImagePropertyType>::TypeName(),
                                                      [] { return ImageRegistration(true); });
        Private::AddSliderPropertyTypes();
        AddButtonPropertyTypes();
        Private::AddLabelPropertyTypes();
        Private::AddScrubTextPropertyTypes();
        Private::AddKnobPropertyTypes();
        Private::AddPopUpButtonPropertyTypes();
        Private::AddOptionalControllerPropertyTypes();
    });
}

} // namespace Glass
