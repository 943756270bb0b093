/*
 * Checks how a textured quad sizes its storage, splits uploads and draws, using a GL that records
 * calls instead of making them. A quad has to be resized before it draws anything, and that
 * content size is also the boundary at which uploads wrap, so the tests resize first and then
 * inspect the recorded images, sub-images, vertex writes and uniforms. Source positions are
 * checked as pointer distances from the caller's buffer.
 */
#include "glass/animation/TextureQuad.h"
#include "glass/animation/tests/SceneFixtures.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

using namespace VeruzorAruzov;
using namespace VeruzorAruzov::Internal;
using VeruzorAruzov::Internal::Testing::MakeImage;
using VeruzorAruzov::Internal::Testing::RecordingGl;

// One recorded upload: its place in the texture and where in the source it starts reading.
// Comparing all members catches a piece that lands correctly but reads the wrong pixels.
struct Piece {
    int x, y, width, height;
    std::ptrdiff_t offset; // pixels from the buffer's first pixel
    friend bool operator==(const Piece&, const Piece&) = default;
};

// The buffer has to be the one that was uploaded, since the offsets are pointer differences within
// its memory. Pieces keep the order of the calls.
std::vector<Piece> Pieces(const RecordingGl& gl, const PixelBuffer& buffer)
{
    std::vector<Piece> pieces;
    for (const auto& s : gl.subImages)
        pieces.push_back({s.x, s.y, s.width, s.height, s.pixels - buffer.pixels});
    return pieces;
}

TEST(TextureQuad, StorageIsThePowerOfTwoAboveTheContentAndKeptWhileItFits)
{
    RecordingGl gl;
    TextureQuad quad(gl, {});
    struct Step {
        PixelSize<int> content;
        PixelSize<int> storage;
        PixelPosition<float> extent;
        bool reallocates;
    };
    // The steps share one quad, so each starts from the storage the previous one left. 260x140
    // still rounds up to 512x256 and reuses it, while 512x256 after 1024x256 shrinks and
    // reallocates. An empty width gets a storage width of 1, which keeps the extent at 0/1 = 0.
    const Step steps[] = {
        {{300, 200}, {512, 256}, {0.5859375f, 0.78125f}, true},
        {{260, 140}, {512, 256}, {260.0f / 512.0f, 140.0f / 256.0f}, false},
        {{600, 200}, {1024, 256}, {600.0f / 1024.0f, 200.0f / 256.0f}, true},
        {{512, 256}, {512, 256}, {1.0f, 1.0f}, true},
        {{0, 3}, {1, 4}, {0.0f, 0.75f}, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.content.width << "x" << step.content.height);
        const auto images = gl.images.size();
        quad.Resize(step.content);
        EXPECT_EQ(quad.StorageSize(), step.storage);
        EXPECT_EQ(quad.Extent(), step.extent);
        EXPECT_EQ(gl.images.size() - images, step.reallocates ? 1u : 0u);
        // The geometry follows the content whether or not the storage changed.
        ASSERT_GE(gl.vertexWrites.size(), 2u);
        // Each resize writes positions first and texture coordinates last, so they are the two
        // newest writes.
        const auto& positions = gl.vertexWrites[gl.vertexWrites.size() - 2];
        const auto& coords = gl.vertexWrites.back();
        const auto w = static_cast<float>(step.content.width);
        const auto h = static_cast<float>(step.content.height);
        EXPECT_EQ(positions.offset, 0);
        // The corners run bottom left, top left, top right, bottom right, with y going negative
        // downwards from the top edge.
        EXPECT_EQ(positions.values, (std::vector<float>{0, -h, 0, 0, w, 0, w, -h}));
        // The coordinates follow eight position floats of four bytes each, hence 32.
        EXPECT_EQ(coords.offset, 32);
        EXPECT_EQ(coords.values, (std::vector<float>{0, step.extent.y, 0, 0, step.extent.x, 0, step.extent.x,
                                                     step.extent.y}));
    }
}

TEST(TextureQuad, UploadWrapsAtTheContentInUpToFourPieces)
{
    RecordingGl gl;
    TextureQuad quad(gl, {});
    quad.Resize({300, 200});
    auto buffer = MakeImage(100, 50);
    // The patch ends at 350 by 230 in a content of 300 by 200, so 50 columns and 30 rows wrap to
    // the start. The wrapped rows begin 20 rows into the buffer, at pixel 20 * 100.
    quad.Upload(buffer, {250, 180});
    // Pieces are narrower than the buffer, so GL has to step by the full row of 100 pixels.
    EXPECT_EQ(gl.rowLength, 100);
    EXPECT_EQ(Pieces(gl, buffer), (std::vector<Piece>{{250, 180, 50, 20, 0},
                                                       {0, 180, 50, 20, 50},
                                                       {250, 0, 50, 30, 20 * 100},
                                                       {0, 0, 50, 30, 20 * 100 + 50}}));

    gl.subImages.clear();
    auto full = MakeImage(300, 200);
    quad.Upload(full, {0, 0});
    // An exact fit must not leave empty pieces for the wrapped parts.
    EXPECT_EQ(Pieces(gl, full), (std::vector<Piece>{{0, 0, 300, 200, 0}}));
}

// Positions outside the content and buffers larger than it: every piece stays inside the
// content and reads only the caller's pixels, and no two pieces overlap.
TEST(TextureQuad, PatchesOutsideTheContentStayInsideTheirBuffer)
{
    const std::tuple<PixelSize<int>, PixelPosition<int>> cases[] = {
        {{100, 50}, {350, 10}},  {{100, 50}, {10, 250}},  {{100, 50}, {-30, -20}}, {{500, 300}, {299, 199}},
        {{500, 300}, {-400, 0}}, {{100, 50}, {-100, 0}},  {{10, 10}, {299, 199}},  {{0, 10}, {5, 5}},
    };
    for (const auto& [size, at] : cases) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " at " << at.x << "," << at.y);
        RecordingGl gl;
        TextureQuad quad(gl, {});
        quad.Resize({300, 200});
        auto buffer = MakeImage(size.width, size.height);
        // A row length beyond the width: reading past a row's end would still be inside memory.
        buffer.rowLength = size.width;
        quad.Upload(buffer, at);
        // One counter for each content pixel shows whether two pieces write to the same place.
        std::vector<int> covered(300 * 200, 0);
        for (const auto& s : gl.subImages) {
            // Dividing the offset by the row length gives the source row, and the remainder gives
            // the column.
            const std::ptrdiff_t first = s.pixels - buffer.pixels;
            EXPECT_GE(first, 0);
            EXPECT_GE(first % buffer.rowLength + s.width, 0);
            EXPECT_LE(first % buffer.rowLength + s.width, size.width);
            EXPECT_LE(first / buffer.rowLength + s.height, size.height);
            // These have to stop the test, because the loops below use the piece's bounds to index
            // the counters.
            ASSERT_GE(s.x, 0);
            ASSERT_GE(s.y, 0);
            ASSERT_LE(s.x + s.width, 300);
            ASSERT_LE(s.y + s.height, 200);
            for (int j = 0; j < s.height; ++j)
                for (int i = 0; i < s.width; ++i)
                    ++covered[(s.y + j) * 300 + s.x + i];
        }
        // At most one and not exactly one, as a patch may leave much of the content untouched.
        for (int count : covered)
            ASSERT_LE(count, 1);
    }
}

TEST(TextureQuad, DrawsOnlyOnceSizedAndReleasesItsNamesUnlessAbandoned)
{
    RecordingGl gl;
    {
        TextureQuad quad(gl, {0, 1, 2, 3});
        EXPECT_EQ(gl.live.size(), 3u);
        quad.Draw({0, 0}, {0, 0});
        EXPECT_EQ(gl.drawCalls, 0);
        quad.Resize({300, 200});
        quad.Draw({10, 20}, {128, 64});
        EXPECT_GT(gl.drawCalls, 0);
        ASSERT_EQ(gl.uniforms.size(), 2u);
        // The view origin is passed as a fraction of the storage: 128/512 and 64/256. The second
        // uniform is the extent, 300/512 and 200/256.
        EXPECT_EQ(gl.uniforms[0], (std::vector<float>{0.25f, 0.25f}));
        EXPECT_EQ(gl.uniforms[1], (std::vector<float>{0.5859375f, 0.78125f}));
    }
    EXPECT_TRUE(gl.live.empty());

    RecordingGl other;
    {
        TextureQuad quad(other, {});
        // After this the destructor must leave the GL names alone, so no deletion is recorded.
        quad.Abandon();
    }
    EXPECT_TRUE(other.deleted.empty());
}

} // namespace
