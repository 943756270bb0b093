/*
 * Stands in for GL so that tests can run without a context: a call is ignored, counted or appended
 * to a list that the test inspects afterwards. The bound texture and the row length set by earlier
 * calls are copied into later upload entries, so an entry can be read alone but depends on call
 * order. The helper at the end builds images whose release a test can observe.
 */
#pragma once

#include "glass/animation/AnimationGl.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace VeruzorAruzov::Internal::Testing {

// Keeps the calls that change GL state; names are handed out from 1 and never reused.
class RecordingGl : public AnimationGl {
public:
    struct SubImage {
        std::uint32_t texture;
        int x, y, width, height, rowLength;
        // The caller's pointer, not a copy: compare it freely, but read through it only while the
        // image's memory is alive.
        const std::uint32_t* pixels;
    };
    struct Image {
        std::uint32_t texture;
        int width, height;
    };

    // Textures and buffers draw from one counter, so a name in `live` or `deleted` belongs to
    // exactly one object. The comma expression inserts the new name, then returns it.
    std::uint32_t GenTexture() override { return live.insert(++next).first, next; }
    // Recorded even when the name is not live, so a double delete shows up as a repeated entry.
    void DeleteTexture(std::uint32_t texture) override { deleted.push_back(texture), live.erase(texture); }
    std::uint32_t GenBuffer() override { return live.insert(++next).first, next; }
    void DeleteBuffer(std::uint32_t buffer) override { deleted.push_back(buffer), live.erase(buffer); }
    void BindBuffer(std::uint32_t, std::uint32_t) override {}
    void BufferData(std::uint32_t, std::ptrdiff_t, const void*, std::uint32_t) override {}
    void BufferSubData(std::uint32_t, std::ptrdiff_t offset, std::ptrdiff_t size, const void* data) override
    {
        // `size` is in bytes, so 32 bytes become 8 floats. The values are copied, as the caller's
        // array may be gone when the test looks.
        const auto* floats = static_cast<const float*>(data);
        vertexWrites.push_back({offset, std::vector<float>(floats, floats + size / sizeof(float))});
    }
    void BindTexture(std::uint32_t, std::uint32_t texture) override { bound = texture; }
    void TexParameteri(std::uint32_t, std::uint32_t, int) override {}
    void TexImage2D(std::uint32_t, int, int, int width, int height, int, std::uint32_t, std::uint32_t,
                    const void*) override
    {
        images.push_back({bound, width, height});
    }
    // The parameter's name is ignored: whichever one is set, its value becomes the row length of
    // the next uploads.
    void PixelStorei(std::uint32_t, int value) override { rowLength = value; }
    void TexSubImage2D(std::uint32_t, int, int x, int y, int width, int height, std::uint32_t, std::uint32_t,
                       const void* pixels) override
    {
        subImages.push_back({bound, x, y, width, height, rowLength, static_cast<const std::uint32_t*>(pixels)});
    }
    // Despite its name, the counter also rises for matrix, state and attribute calls, so zero
    // means that none of these was made.
    void PushMatrix() override { ++drawCalls; }
    void PopMatrix() override { ++drawCalls; }
    void Translatef(float, float, float) override { ++drawCalls; }
    void Enable(std::uint32_t) override { ++drawCalls; }
    void Disable(std::uint32_t) override { ++drawCalls; }
    void Uniform2f(int, float x, float y) override { uniforms.push_back({x, y}); }
    void EnableVertexAttribArray(std::uint32_t) override { ++drawCalls; }
    void DisableVertexAttribArray(std::uint32_t) override { ++drawCalls; }
    void VertexAttribPointer(std::uint32_t, int, std::uint32_t, bool, int, std::ptrdiff_t) override { ++drawCalls; }
    void DrawElements(std::uint32_t, int, std::uint32_t, std::ptrdiff_t) override { ++drawCalls; }

    struct VertexWrite {
        std::ptrdiff_t offset;
        std::vector<float> values;
    };
    std::uint32_t next = 0;
    std::uint32_t bound = 0;
    int rowLength = 0;
    int drawCalls = 0;
    std::set<std::uint32_t> live;
    std::vector<std::uint32_t> deleted;
    std::vector<Image> images;
    std::vector<SubImage> subImages;
    std::vector<VertexWrite> vertexWrites;
    std::vector<std::vector<float>> uniforms;
};

} // namespace VeruzorAruzov::Internal::Testing

#include "canvas/draw/VeruzorAruzovInterface.h"

#include <memory>

namespace VeruzorAruzov::Internal::Testing {

// An image whose memory lives as long as the returned buffer's owner (or the `memory` kept here).
inline PixelBuffer MakeImage(int width, int height, std::uint32_t fill = 0xFF000000u,
                             std::weak_ptr<std::vector<std::uint32_t>>* memory = nullptr)
{
    auto pixels = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(width * height), fill);
    // A weak reference does not keep the pixels alive, so it expires once the last owner lets go.
    if (memory)
        *memory = pixels;
    PixelBuffer buffer;
    buffer.pixels = pixels->data();
    buffer.size = {width, height};
    buffer.rowLength = width;
    // Shares ownership of the vector that `pixels` points into; without it the memory would be
    // freed on return.
    buffer.owner = pixels;
    return buffer;
}

} // namespace VeruzorAruzov::Internal::Testing
