#pragma once

#include "glass/core/ScratchSpaceAndValue.h"
#include "glass/draw/Image.h"

#include <optional>
#include <string>
#include <string_view>

// The text form of image-valued properties, the image expression: a resource path, optionally
// inside "tint(" expression "," colour ")" and "ninepart(" tint-or-path "," l t r b ")". The
// expression matches a prefix of the text; what follows is ignored for the value but kept in the
// scratch text, which is what the value prints back as. Pure functions, any thread (as safe as
// the loader and the image cache).
namespace Glass {

struct ImagePropertyType {
    using ValueType = Image;
    // Bytes of a path; an empty range is a missing file.
    using ByteLoader = Image::Loader;

    struct scratch_type {
        std::string text;
    };

    static std::string TypeName() { return "Glass::Image"; }
    // Empty for an empty text, a null loader, text that starts with no expression, or an image
    // that does not load (a path with "..", a leading '/', a backslash or NUL never does).
    // Never throws.
    static std::optional<ScratchSpaceAndValue<scratch_type, Image>> deserialize(std::string_view text,
                                                                                const ByteLoader* loader) noexcept;
    // The scratch text; no text for an image made by code.
    static std::string serialize(const std::optional<scratch_type>& scratch) { return scratch ? scratch->text : ""; }
};

// glass/controls' registration function: "Glass::Image", "Optional: Glass::Image" and the
// slider's types join the property-type table after glass/core's (later calls do nothing). The optional form reads
// "nullopt" as no image and takes its byte loader from the serializer's context of type
// ImagePropertyType::ByteLoader; without one every image text fails.
void RegisterControlsPropertyTypes();

} // namespace Glass
