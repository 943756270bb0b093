/*
 * Declares the slice of OpenGL needed to fill textures and buffers and to draw indexed triangles
 * from them, as one abstract class plus the enum values its calls take. Callers generate names,
 * bind them, upload data, then describe the vertex attributes and draw. As in GL itself, uploads,
 * attribute set-up and draws act on whatever is bound at that moment, so binding comes first.
 * Names are plain integers with no owner: whoever generated one has to delete it.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// The OpenGL 2.0 entry points the animation renderer calls, behind an interface so that the scene
// and the texture quads run over a recording stand-in in tests and over the real library on the
// render thread. Every call is made on the render thread with the context current.
namespace VeruzorAruzov::Internal {

namespace Gl {
inline constexpr std::uint32_t kTexture2D = 0x0DE1;
inline constexpr std::uint32_t kArrayBuffer = 0x8892;
inline constexpr std::uint32_t kElementArrayBuffer = 0x8893;
inline constexpr std::uint32_t kStaticDraw = 0x88E4;
inline constexpr std::uint32_t kDynamicDraw = 0x88E8;
inline constexpr std::uint32_t kTextureMagFilter = 0x2800;
inline constexpr std::uint32_t kTextureMinFilter = 0x2801;
inline constexpr std::uint32_t kTextureWrapS = 0x2802;
inline constexpr std::uint32_t kTextureWrapT = 0x2803;
inline constexpr std::uint32_t kLinear = 0x2601;
inline constexpr std::uint32_t kClamp = 0x2900;
inline constexpr std::uint32_t kRgba = 0x1908;
inline constexpr std::uint32_t kBgra = 0x80E1;
inline constexpr std::uint32_t kUnsignedByte = 0x1401;
// Together with kBgra this reads each pixel as one 32-bit word 0xAARRGGBB, whatever the byte order
// of the machine.
inline constexpr std::uint32_t kUnsignedInt8888Rev = 0x8367;
// Counted in pixels, not bytes; 0 means that rows are packed at the width of the upload.
inline constexpr std::uint32_t kUnpackRowLength = 0x0CF2;
inline constexpr std::uint32_t kFloat = 0x1406;
inline constexpr std::uint32_t kUnsignedInt = 0x1405;
inline constexpr std::uint32_t kTriangles = 0x0004;
} // namespace Gl

class AnimationGl {
public:
    virtual ~AnimationGl() = default;

    virtual std::uint32_t GenTexture() = 0;
    virtual void DeleteTexture(std::uint32_t texture) = 0;
    virtual std::uint32_t GenBuffer() = 0;
    virtual void DeleteBuffer(std::uint32_t buffer) = 0;

    virtual void BindBuffer(std::uint32_t target, std::uint32_t buffer) = 0;
    virtual void BufferData(std::uint32_t target, std::ptrdiff_t size, const void* data, std::uint32_t usage) = 0;
    // The range must lie within the store that BufferData allocated for the bound buffer; this
    // call cannot enlarge it.
    virtual void BufferSubData(std::uint32_t target, std::ptrdiff_t offset, std::ptrdiff_t size, const void* data) = 0;

    virtual void BindTexture(std::uint32_t target, std::uint32_t texture) = 0;
    virtual void TexParameteri(std::uint32_t target, std::uint32_t name, int value) = 0;
    virtual void TexImage2D(std::uint32_t target, int level, int internalFormat, int width, int height, int border,
                            std::uint32_t format, std::uint32_t type, const void* pixels) = 0;
    // The setting stays in force for later uploads until it is changed again.
    virtual void PixelStorei(std::uint32_t name, int value) = 0;
    virtual void TexSubImage2D(std::uint32_t target, int level, int x, int y, int width, int height,
                               std::uint32_t format, std::uint32_t type, const void* pixels) = 0;

    virtual void PushMatrix() = 0;
    virtual void PopMatrix() = 0;
    virtual void Translatef(float x, float y, float z) = 0;
    virtual void Enable(std::uint32_t capability) = 0;
    virtual void Disable(std::uint32_t capability) = 0;
    virtual void Uniform2f(int location, float x, float y) = 0;
    virtual void EnableVertexAttribArray(std::uint32_t index) = 0;
    virtual void DisableVertexAttribArray(std::uint32_t index) = 0;
    // `offset` counts bytes into the buffer bound to kArrayBuffer at the time of the call.
    virtual void VertexAttribPointer(std::uint32_t index, int size, std::uint32_t type, bool normalised, int stride,
                                     std::ptrdiff_t offset) = 0;
    // `count` is the number of indices, not of triangles: a quad made of two triangles passes 6.
    // `offset` is in bytes into the bound kElementArrayBuffer.
    virtual void DrawElements(std::uint32_t mode, int count, std::uint32_t type, std::ptrdiff_t offset) = 0;
};

} // namespace VeruzorAruzov::Internal
