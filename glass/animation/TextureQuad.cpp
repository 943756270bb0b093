/*
 * Keeps one image in a GL texture, treats the used part of that texture as a ring, and draws it as
 * a rectangle. Resize has to come first: it sets the content size, fills the vertex buffer and
 * allocates the texture storage that Upload writes and Draw samples. Before that, and again after
 * Release, Upload and Draw return without effect. The content occupies one corner of storage that
 * may be larger, so texture coordinates run up to the content's share of the storage.
 */
#include "glass/animation/TextureQuad.h"

#include <algorithm>

namespace VeruzorAruzov::Internal {

namespace {

// The corners are bottom-left, top-left, top-right, bottom-right, in the order Resize writes them.
// Both triangles share the diagonal from 0 to 2 and wind counter-clockwise.
constexpr std::array<std::uint32_t, 6> kIndices{0, 2, 1, 0, 3, 2};

// Rounds up to a power of two: 300 gives 512 and 256 stays 256. Zero or a negative extent gives 1,
// so Resize never divides by zero.
unsigned StorageExtent(int content)
{
    unsigned storage = 1;
    while (storage < static_cast<unsigned>(std::max(content, 0)))
        storage *= 2;
    return storage;
}

} // namespace

TextureQuad::TextureQuad(Gl::Api& gl, QuadLocations locations) : m_gl(gl), m_locations(locations)
{
    m_texture = m_gl.GenTexture();
    m_vertexBuffer = m_gl.GenBuffer();
    m_indexBuffer = m_gl.GenBuffer();
    m_gl.BindBuffer(Gl::kElementArrayBuffer, m_indexBuffer);
    m_gl.BufferData(Gl::kElementArrayBuffer, sizeof(kIndices), kIndices.data(), Gl::kStaticDraw);
    m_gl.BindBuffer(Gl::kElementArrayBuffer, 0);
    m_gl.BindBuffer(Gl::kArrayBuffer, m_vertexBuffer);
    // Only reserves the room, positions first and texture coordinates after them; Resize fills in
    // both.
    m_gl.BufferData(Gl::kArrayBuffer, sizeof(m_positions) + sizeof(m_texCoords), nullptr, Gl::kDynamicDraw);
    m_gl.BindBuffer(Gl::kArrayBuffer, 0);
}

TextureQuad::~TextureQuad()
{
    Release();
}

void TextureQuad::Resize(PixelSize<int> size)
{
    if (m_texture == 0)
        return;
    const unsigned storageW = StorageExtent(size.width);
    const unsigned storageH = StorageExtent(size.height);
    if (!m_contentSize) {
        m_contentSize = PixelSize<int>{};
        m_storageSize = {};
        m_extent = {};
    }
    // Content of 300x200 lies in 512x256 storage, so a change to 400x250 keeps the texture. On the
    // first call the storage size is still 0, which StorageExtent never returns, so that call
    // always allocates.
    const bool reallocate = static_cast<unsigned>(m_storageSize.width) != storageW ||
                            static_cast<unsigned>(m_storageSize.height) != storageH;
    m_contentSize = size;
    m_extent = {static_cast<float>(size.width) / static_cast<float>(storageW),
                static_cast<float>(size.height) / static_cast<float>(storageH)};

    const auto w = static_cast<float>(size.width);
    const auto h = static_cast<float>(size.height);
    // The top edge is at y = 0 and the bottom at -h, because the quad hangs down from its
    // position. Texture coordinate 0 belongs to the top edge, so content row 0 appears at the top.
    m_positions = {0.0f, -h, 0.0f, 0.0f, w, 0.0f, w, -h};
    m_texCoords = {0.0f, m_extent.y, 0.0f, 0.0f, m_extent.x, 0.0f, m_extent.x, m_extent.y};
    m_gl.BindBuffer(Gl::kArrayBuffer, m_vertexBuffer);
    m_gl.BufferSubData(Gl::kArrayBuffer, 0, sizeof(m_positions), m_positions.data());
    m_gl.BufferSubData(Gl::kArrayBuffer, sizeof(m_positions), sizeof(m_texCoords), m_texCoords.data());
    m_gl.BindBuffer(Gl::kArrayBuffer, 0);

    if (!reallocate)
        return;
    m_storageSize = {static_cast<int>(storageW), static_cast<int>(storageH)};
    m_gl.BindTexture(Gl::kTexture2D, m_texture);
    m_gl.TexParameteri(Gl::kTexture2D, Gl::kTextureMagFilter, Gl::kLinear);
    m_gl.TexParameteri(Gl::kTexture2D, Gl::kTextureMinFilter, Gl::kLinear);
    m_gl.TexParameteri(Gl::kTexture2D, Gl::kTextureWrapS, Gl::kClamp);
    m_gl.TexParameteri(Gl::kTexture2D, Gl::kTextureWrapT, Gl::kClamp);
    // The null pointer allocates without filling: the texels are undefined until Upload writes
    // them.
    m_gl.TexImage2D(Gl::kTexture2D, 0, Gl::kRgba, m_storageSize.width, m_storageSize.height, 0, Gl::kRgba,
                    Gl::kUnsignedByte, nullptr);
}

void TextureQuad::Upload(const PixelBuffer& buffer, PixelPosition<int> at)
{
    if (!m_contentSize || buffer.pixels == nullptr)
        return;
    const int contentW = m_contentSize->width;
    const int contentH = m_contentSize->height;
    // Clip to the content: columns and rows left of or above it are skipped, anything beyond one
    // content size is not written, so the wrapped pieces never overlap or read past the buffer.
    int skipX = std::max(0, -at.x);
    int skipY = std::max(0, -at.y);
    const int x = at.x + skipX;
    const int y = at.y + skipY;
    if (x >= contentW || y >= contentH)
        return;
    const int w = std::min(buffer.size.width - skipX, contentW);
    const int h = std::min(buffer.size.height - skipY, contentH);
    if (w <= 0 || h <= 0)
        return;
    const std::uint32_t* first = buffer.pixels + static_cast<std::ptrdiff_t>(skipY) * buffer.rowLength + skipX;

    // In content 100 wide, a patch 30 wide at x = 80 splits into w1 = 20 at column 80 and w2 = 10
    // at column 0. Heights split the same way, so a patch over a corner becomes four pieces.
    const int w1 = std::min(w, contentW - x);
    const int w2 = w - w1;
    const int h1 = std::min(h, contentH - y);
    const int h2 = h - h1;
    m_gl.BindTexture(Gl::kTexture2D, m_texture);
    // A piece can be narrower than the source rows; the row length makes GL step by whole source
    // rows between its lines.
    m_gl.PixelStorei(Gl::kUnpackRowLength, buffer.rowLength);
    const auto piece = [&](int px, int py, int pw, int ph, int column, int row) {
        if (pw > 0 && ph > 0)
            m_gl.TexSubImage2D(Gl::kTexture2D, 0, px, py, pw, ph, Gl::kBgra, Gl::kUnsignedInt8888Rev,
                               first + static_cast<std::ptrdiff_t>(row) * buffer.rowLength + column);
    };
    piece(x, y, w1, h1, 0, 0);
    piece(0, y, w2, h1, w1, 0);
    piece(x, 0, w1, h2, 0, h1);
    piece(0, 0, w2, h2, w1, h1);
}

void TextureQuad::Draw(PixelPosition<float> position, PixelPosition<int> viewOrigin)
{
    if (!m_contentSize)
        return;
    m_gl.PushMatrix();
    m_gl.Translatef(position.x, position.y, 0.0f);
    m_gl.Enable(Gl::kTexture2D);
    m_gl.BindBuffer(Gl::kArrayBuffer, m_vertexBuffer);
    m_gl.BindBuffer(Gl::kElementArrayBuffer, m_indexBuffer);
    // Origin and size are both fractions of the storage, not of the content: a view origin of 64
    // in storage 512 wide becomes 0.125.
    m_gl.Uniform2f(m_locations.origin, static_cast<float>(viewOrigin.x) / static_cast<float>(m_storageSize.width),
                   static_cast<float>(viewOrigin.y) / static_cast<float>(m_storageSize.height));
    m_gl.Uniform2f(m_locations.size, m_extent.x, m_extent.y);
    const auto positionIndex = static_cast<std::uint32_t>(m_locations.position);
    const auto texCoordIndex = static_cast<std::uint32_t>(m_locations.texCoord);
    m_gl.EnableVertexAttribArray(positionIndex);
    m_gl.EnableVertexAttribArray(texCoordIndex);
    m_gl.VertexAttribPointer(positionIndex, 2, Gl::kFloat, false, 0, 0);
    m_gl.VertexAttribPointer(texCoordIndex, 2, Gl::kFloat, false, 0, sizeof(m_positions));
    m_gl.BindTexture(Gl::kTexture2D, m_texture);
    m_gl.DrawElements(Gl::kTriangles, 6, Gl::kUnsignedInt, 0);
    m_gl.DisableVertexAttribArray(positionIndex);
    m_gl.DisableVertexAttribArray(texCoordIndex);
    m_gl.BindBuffer(Gl::kArrayBuffer, 0);
    m_gl.BindBuffer(Gl::kElementArrayBuffer, 0);
    m_gl.Disable(Gl::kTexture2D);
    m_gl.PopMatrix();
}

void TextureQuad::Release()
{
    // Zeroed names make a second call harmless, such as the destructor's after an explicit
    // Release, and also turn a later Resize into a no-op.
    if (!m_abandoned && m_texture != 0) {
        m_gl.DeleteTexture(m_texture);
        m_gl.DeleteBuffer(m_vertexBuffer);
        m_gl.DeleteBuffer(m_indexBuffer);
    }
    m_texture = m_vertexBuffer = m_indexBuffer = 0;
    m_contentSize.reset();
}

} // namespace VeruzorAruzov::Internal
