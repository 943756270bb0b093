/*
 * Callers reach OpenGL through this abstract class, passing the constants below as targets, modes
 * and formats. Most calls act on state set earlier: uploads go to the object last bound to their
 * target, matrix calls to the stack last chosen, and uniforms to the program in use. So the order
 * of calls matters as much as their arguments. A program is built by creating and compiling
 * shaders, attaching them, linking, and then using it.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The OpenGL 2.0 entry points (compatibility profile: the fixed-function matrix stacks and
// immediate-mode drawing included) that the animation renderer calls, behind an interface so that
// its scene runs over a recording stand-in in tests and over the system library on a thread with a
// context current. Every call is made on the thread that holds the context.
namespace XqPlatform::Gl {

// These carry the numeric values OpenGL itself defines, so an implementation can hand them on
// unchanged and callers need no GL header.
inline constexpr std::uint32_t kTexture2D = 0x0DE1;
inline constexpr std::uint32_t kBlend = 0x0BE2;
inline constexpr std::uint32_t kArrayBuffer = 0x8892;
inline constexpr std::uint32_t kElementArrayBuffer = 0x8893;
inline constexpr std::uint32_t kStaticDraw = 0x88E4;
inline constexpr std::uint32_t kDynamicDraw = 0x88E8;
inline constexpr std::uint32_t kTextureMagFilter = 0x2800;
inline constexpr std::uint32_t kTextureMinFilter = 0x2801;
inline constexpr std::uint32_t kTextureWrapS = 0x2802;
inline constexpr std::uint32_t kTextureWrapT = 0x2803;
inline constexpr std::uint32_t kLinear = 0x2601;
inline constexpr std::uint32_t kNearest = 0x2600;
inline constexpr std::uint32_t kClamp = 0x2900;
inline constexpr std::uint32_t kRgba = 0x1908;
inline constexpr std::uint32_t kBgra = 0x80E1;
inline constexpr std::uint32_t kUnsignedByte = 0x1401;
// Paired with kBgra, this reads each pixel as one 32-bit word laid out 0xAARRGGBB, so opaque red
// is 0xFFFF0000 on either byte order.
inline constexpr std::uint32_t kUnsignedInt8888Rev = 0x8367;
// Counted in pixels, not bytes, with 0 meaning the width of the upload. To send a 10-pixel-wide
// patch out of a 100-pixel-wide image, set 100, so that each row starts 100 pixels after the last.
inline constexpr std::uint32_t kUnpackRowLength = 0x0CF2;
inline constexpr std::uint32_t kPackAlignment = 0x0D05;
inline constexpr std::uint32_t kFloat = 0x1406;
inline constexpr std::uint32_t kUnsignedInt = 0x1405;
inline constexpr std::uint32_t kPoints = 0x0000;
inline constexpr std::uint32_t kLineLoop = 0x0002;
inline constexpr std::uint32_t kTriangles = 0x0004;
inline constexpr std::uint32_t kQuads = 0x0007;
inline constexpr std::uint32_t kProjection = 0x1701;
inline constexpr std::uint32_t kModelView = 0x1700;
inline constexpr std::uint32_t kColorBufferBit = 0x4000;
inline constexpr std::uint32_t kOne = 1;
// With kOne as the source factor this blends premultiplied colour: a source alpha of 0.25 adds the
// source as it is and keeps 0.75 of the destination.
inline constexpr std::uint32_t kOneMinusSrcAlpha = 0x0303;
inline constexpr std::uint32_t kVertexShader = 0x8B31;
inline constexpr std::uint32_t kFragmentShader = 0x8B30;
inline constexpr std::uint32_t kCompileStatus = 0x8B81;
inline constexpr std::uint32_t kLinkStatus = 0x8B82;
inline constexpr std::uint32_t kRenderer = 0x1F01;
inline constexpr std::uint32_t kVersion = 0x1F02;

class Api {
public:
    // Virtual, so that deleting an implementation through an Api pointer runs its own destructor.
    virtual ~Api() = default;

    // Objects.
    virtual std::uint32_t GenTexture() = 0;
    virtual void DeleteTexture(std::uint32_t texture) = 0;
    virtual std::uint32_t GenBuffer() = 0;
    virtual void DeleteBuffer(std::uint32_t buffer) = 0;

    // Buffers and textures.
    virtual void BindBuffer(std::uint32_t target, std::uint32_t buffer) = 0;
    // Allocates new storage of `size` bytes for the buffer bound to `target`, replacing what it
    // held; null `data` leaves the contents undefined.
    virtual void BufferData(std::uint32_t target, std::ptrdiff_t size, const void* data, std::uint32_t usage) = 0;
    // Overwrites part of the existing storage, so the range, in bytes, must lie within what
    // BufferData allocated.
    virtual void BufferSubData(std::uint32_t target, std::ptrdiff_t offset, std::ptrdiff_t size, const void* data) = 0;
    virtual void BindTexture(std::uint32_t target, std::uint32_t texture) = 0;
    virtual void TexParameteri(std::uint32_t target, std::uint32_t name, int value) = 0;
    virtual void TexImage2D(std::uint32_t target, int level, int internalFormat, int width, int height, int border,
                            std::uint32_t format, std::uint32_t type, const void* pixels) = 0;
    // The setting persists across uploads, so a row length left behind would skew the next one.
    virtual void PixelStorei(std::uint32_t name, int value) = 0;
    virtual void TexSubImage2D(std::uint32_t target, int level, int x, int y, int width, int height,
                               std::uint32_t format, std::uint32_t type, const void* pixels) = 0;
    // The origin is the lower left corner, so the first row written to `pixels` is the bottom one.
    virtual void ReadPixels(int x, int y, int width, int height, std::uint32_t format, std::uint32_t type,
                            void* pixels) = 0;

    // Fixed-function state; matrices are column-major, as GL takes them.
    virtual void MatrixMode(std::uint32_t mode) = 0;
    virtual void LoadIdentity() = 0;
    // Multiplies on the right of the current matrix, so the matrix given last is applied to a
    // vertex first.
    virtual void MultMatrixd(const double* matrix) = 0;
    // Each push needs a matching PopMatrix on the same stack, or later drawing inherits the wrong
    // transform.
    virtual void PushMatrix() = 0;
    virtual void PopMatrix() = 0;
    virtual void Translatef(float x, float y, float z) = 0;
    virtual void Viewport(int x, int y, int width, int height) = 0;
    virtual void ClearColor(float r, float g, float b, float a) = 0;
    virtual void Clear(std::uint32_t mask) = 0;
    virtual void Enable(std::uint32_t capability) = 0;
    virtual void Disable(std::uint32_t capability) = 0;
    virtual void BlendFunc(std::uint32_t source, std::uint32_t destination) = 0;
    virtual void Color4f(float r, float g, float b, float a) = 0;
    virtual void LineWidth(float width) = 0;
    virtual void Begin(std::uint32_t mode) = 0;
    virtual void Vertex3f(float x, float y, float z) = 0;
    virtual void End() = 0;

    // Programs.
    virtual std::uint32_t CreateShader(std::uint32_t type) = 0;
    // Sets the one source string, compiles, and answers the compile status.
    virtual bool CompileShader(std::uint32_t shader, const char* source) = 0;
    virtual void DeleteShader(std::uint32_t shader) = 0;
    virtual std::uint32_t CreateProgram() = 0;
    virtual void AttachShader(std::uint32_t program, std::uint32_t shader) = 0;
    // Links and answers the link status.
    virtual bool LinkProgram(std::uint32_t program) = 0;
    virtual void DeleteProgram(std::uint32_t program) = 0;
    virtual void UseProgram(std::uint32_t program) = 0;
    // Gives -1 when the linked program has no active attribute of that name; check before using it
    // as an index.
    virtual int GetAttribLocation(std::uint32_t program, const char* name) = 0;
    virtual int GetUniformLocation(std::uint32_t program, const char* name) = 0;
    virtual void Uniform1i(int location, int value) = 0;
    virtual void Uniform2f(int location, float x, float y) = 0;
    virtual void EnableVertexAttribArray(std::uint32_t index) = 0;
    virtual void DisableVertexAttribArray(std::uint32_t index) = 0;
    // `offset` counts bytes into the buffer bound to kArrayBuffer at the time of this call, so
    // bind that buffer first.
    virtual void VertexAttribPointer(std::uint32_t index, int size, std::uint32_t type, bool normalised, int stride,
                                     std::ptrdiff_t offset) = 0;
    // `count` is the number of indices, not of triangles: two separate triangles take 6. `offset`
    // counts bytes into the bound element array buffer.
    virtual void DrawElements(std::uint32_t mode, int count, std::uint32_t type, std::ptrdiff_t offset) = 0;

    // Queries: empty when GL answers nothing.
    virtual std::string GetString(std::uint32_t name) = 0;
    // Blocks until every issued command has finished.
    virtual void Finish() = 0;
};

} // namespace XqPlatform::Gl
