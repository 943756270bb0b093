/*
 * Converts property values to and from text. Bool, float and four-number values go through the
 * shared ToString and FromString helpers, while integers and list texts are parsed here by hand.
 * SplitVectorText only cuts a list into element texts; VectorProperty then reads each one with its
 * element type's reader. Failure is reported as an empty optional.
 */
#include "glass/core/PropertyTypes.h"

#include <algorithm>
#include <cctype>
#include <charconv>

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

std::optional<int> IntPropertyType::deserialize(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return 0;
    std::string_view number(text);
    number = number.substr(first, number.find_last_not_of(' ') - first + 1);
    // The cast matters because isxdigit is undefined for negative char values.
    const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    int base = 10;
    if (number.starts_with("0x") || number.starts_with("0X")) {
        number.remove_prefix(2);
        // Without a prefix, at least one letter is needed to choose base 16: "1f" reads as 31, but
        // "12" stays decimal 12.
        base = 16;
    } else if (std::all_of(number.begin(), number.end(), isHex) &&
               !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        base = 16;
    }
    // Rejects a bare "0x" and also "0x-1", whose minus sign from_chars would otherwise accept.
    if (base == 16 && (number.empty() || !std::all_of(number.begin(), number.end(), isHex)))
        return std::nullopt;
    // from_chars accepts a leading minus but no plus.
    if (base == 10 && number.starts_with('+'))
        number.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value, base);
    // The error check catches overflow, so "0xFFFFFFFF" fails instead of wrapping to -1; the end
    // check refuses leftovers such as "12px".
    if (error != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    return value;
}

std::string Float4DimPropertyType::serialize(const ValueType& value)
{
    return Private::ToString(value).StdString();
}

std::optional<Float4DimPropertyType::ValueType> Float4DimPropertyType::deserialize(const std::string& text)
{
    return Private::FromString<Private::Float4Dim>(String(text));
}

std::optional<std::vector<std::string>> Private::SplitVectorText(std::string_view text)
{
    constexpr std::string_view kOpen = "vector(";
    const std::size_t open = text.find(kOpen);
    if (open == std::string_view::npos)
        return std::nullopt;
    // Text before the opening joins the first element: "a vector(b)" leaves "a b)".
    std::string rest(text.substr(0, open));
    rest += text.substr(open + kOpen.size());
    const std::size_t close = rest.find(')');
    if (close == std::string::npos)
        return std::nullopt;
    rest.resize(close);

    std::vector<std::string> items;
    // Must come before the split, which would turn an empty remainder into one empty element.
    if (rest.empty())
        return items;
    std::vector<std::string> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t comma = rest.find(',', start);
        pieces.push_back(rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // The inner loop advances i as well, so a joined piece is not visited again. The text "a\,b,
    // c" splits into "a\", "b" and " c" and yields "a,b" and "c". Only the first piece of an item
    // loses a blank, so "a\, b" gives "a, b". A backslash ending the last piece stays.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::string item = std::move(pieces[i]);
        if (item.starts_with(' '))
            item.erase(0, 1);
        while (item.ends_with('\\') && i + 1 < pieces.size()) {
            item.back() = ',';
            item += pieces[++i];
        }
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace Glass
