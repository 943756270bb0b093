#pragma once

#include "canvas/draw/VeruzorAruzovInterface.h"
#include "platform/gl/GlApi.h"

#include <array>
#include <cstdint>
#include <optional>

namespace VeruzorAruzov::Internal {

namespace Gl = XqPlatform::Gl;

// The shader's attribute and uniform locations that every quad draws with.
struct QuadLocations {
    int position = -1;
    int texCoord = -1;
    int origin = -1;
    int size = -1;
};

// One image on the GPU, held as a ring in both directions inside power-of-two storage: a client
// that scrolls writes only the exposed strip and moves the view origin; the shader wraps at the
// content's edges. Render thread only, with the context current. Single owner.
class TextureQuad {
public:
    TextureQuad(Gl::Api& gl, QuadLocations locations);
    ~TextureQuad();
    TextureQuad(const TextureQuad&) = delete;
    TextureQuad& operator=(const TextureQuad&) = delete;

    // Storage is reallocated only when its power-of-two size changes; the pixels then stay.
    void Resize(PixelSize<int> size);
    // Writes `buffer` with its top-left pixel at `at`, wrapping around the content's edges. The
    // patch is clipped to the content and to the buffer first.
    void Upload(const PixelBuffer& buffer, PixelPosition<int> at);
    // `position` in GL units, the quad hanging down from it; `viewOrigin` is the content pixel shown
    // at the top-left corner.
    void Draw(PixelPosition<float> position, PixelPosition<int> viewOrigin);
    // Deletes the GL objects unless abandoned.
    void Release();
    // For teardown without a current context: the GL objects are left to the context.
    void Abandon() { m_abandoned = true; }
    // For a program built after the quad was made.
    void SetLocations(QuadLocations locations) { m_locations = locations; }

    const std::optional<PixelSize<int>>& ContentSize() const { return m_contentSize; }
    PixelSize<int> StorageSize() const { return m_storageSize; }
    PixelPosition<float> Extent() const { return m_extent; }

private:
    Gl::Api& m_gl;
    bool m_abandoned = false;
    std::uint32_t m_texture = 0;
    std::uint32_t m_vertexBuffer = 0;
    std::uint32_t m_indexBuffer = 0;
    QuadLocations m_locations;
    std::array<float, 8> m_positions{};
    std::array<float, 8> m_texCoords{};
    std::optional<PixelSize<int>> m_contentSize;
    PixelSize<int> m_storageSize;
    PixelPosition<float> m_extent;
};

} // namespace VeruzorAruzov::Internal
