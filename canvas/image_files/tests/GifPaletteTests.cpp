/*
 * Checks how BuildPalette reduces an image to a palette, both for images with few colours and for
 * ones with far too many. Quantise gives the call fresh buffers and gathers palette, indices and
 * length in a Result, while the image itself is rewritten in place, so a test that needs the
 * original pixels keeps a copy. Busy supplies the crowded images. Where the right answer is a
 * nearest-entry search, numpy computes it independently in a Python process.
 */
#include "canvas/draw/Bitmap.h"
#include "canvas/image_files/GifPalette.h"

#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace GifPaletteTests {

namespace {

using UI::Bmp::Bitmap;
using UI::Gif::BuildPalette;

struct Result {
    std::vector<std::uint8_t> palette = std::vector<std::uint8_t>(768, 0);
    std::vector<std::uint8_t> indices;
    // Stays -1 if the call stores no length, so a missing result cannot pass for an empty palette.
    int length = -1;
};

Result Quantise(Bitmap& image, float threshold, int attempts = 1)
{
    Result r;
    r.indices.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    BuildPalette(image, threshold, r.palette.data(), r.indices.data(), &r.length, attempts, nullptr, nullptr);
    return r;
}

// Many distinct colours: a smooth field with a little high-frequency texture.
Bitmap Busy(std::uint32_t w, std::uint32_t h, bool alpha)
{
    Bitmap b;
    b.Resize(w, h, alpha);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // The divisions below need w and h of at least 2. Both are integer divisions, so the
            // planes hold whole numbers from 0 to 255.
            const std::size_t i = y * w + x;
            b.R[i] = float((x * 255) / (w - 1));
            b.G[i] = float((y * 255) / (h - 1));
            b.B[i] = float((x * 7 + y * 13) % 256);
            if (alpha)
                b.A[i] = (x + y) % 5 == 0 ? 0.0f : 255.0f;
        }
    return b;
}

TEST(GifPalette, FewColoursAreKeptExactlyInFirstAppearanceOrder)
{
    Bitmap b;
    b.Resize(4, 2, true);
    // Colours 0 and 3 differ only by 30 against 30.5 in blue. They count as two colours, yet 30.5
    // rounds half to even to 30, so two palette entries end up with equal bytes.
    const float colours[5][3] = {{10, 20, 30}, {255, 0, 0}, {0.5f, 1.25f, 2}, {10, 20, 30.5f}, {0, 0, 0}};
    const int order[8] = {3, 1, 3, 0, 2, 4, 4, 1};
    const float alpha[8] = {255, 254.6f, 255, 255, 254.4f, 255, 0, 255};
    for (int i = 0; i < 8; ++i) {
        b.R[i] = colours[order[i]][0];
        b.G[i] = colours[order[i]][1];
        b.B[i] = colours[order[i]][2];
        b.A[i] = alpha[i];
    }
    const Bitmap before = b;
    const Result r = Quantise(b, 8.0f);
    ASSERT_EQ(r.length, 5);
    // First appearance: 3, 1, 0, 2, 4, with components rounded to bytes; colour 0 then rounds
    // onto entry 0 and maps there.
    EXPECT_EQ(std::vector<std::uint8_t>(r.palette.begin(), r.palette.begin() + 15),
              (std::vector<std::uint8_t>{10, 20, 30, 255, 0, 0, 10, 20, 30, 0, 1, 2, 0, 0, 0}));
    // Alpha 254.6 rounds to 255 and stays opaque, while 254.4 makes pixel 4 transparent with index
    // 255. That pixel was the sole user of colour 2, which still holds entry 3: transparent pixels
    // count towards the palette here.
    EXPECT_EQ(r.indices, (std::vector<std::uint8_t>{0, 1, 0, 0, 255, 4, 255, 1}));
    EXPECT_EQ(b.A, (std::vector<float>{255, 255, 255, 255, 0, 255, 0, 255}));
    for (int i : {0, 1, 2, 3, 5, 7}) {
        EXPECT_EQ(b.R[i], std::nearbyint(before.R[i])) << i;
        EXPECT_EQ(b.B[i], std::nearbyint(before.B[i])) << i;
    }
}

TEST(GifPalette, ManyColoursWithTransparency)
{
    Bitmap b = Busy(40, 30, true);
    const Result r = Quantise(b, 8.0f);
    ASSERT_GT(r.length, 200);
    // With transparency, index 255 is reserved for the clear pixels, which leaves 255 entries, 0
    // to 254, for colours.
    ASSERT_LE(r.length, 255);
    for (std::size_t i = 0; i < r.indices.size(); ++i) {
        if (b.A[i] == 0.0f) {
            ASSERT_EQ(r.indices[i], 255);
            // Transparent pixels are marked in the colour planes with -2000, far outside the 0 to
            // 255 range of real samples.
            ASSERT_EQ(b.R[i], -2000.0f);
            ASSERT_EQ(b.B[i], -2000.0f);
        } else {
            ASSERT_LT(r.indices[i], r.length);
            ASSERT_EQ(b.G[i], r.palette[r.indices[i] * 3 + 1]);
        }
    }
}

// Without diffusion every pixel's index is its nearest entry, checked by numpy; with diffusion
// the output is repeatable, differs from the nearest mapping, and keeps the image's average.
TEST(GifPalette, NearestMappingAndRepeatableDiffusion)
{
    const Bitmap source = Busy(64, 48, false);
    Bitmap plain = source;
    const Result r0 = Quantise(plain, 0.0f, 2);
    ASSERT_EQ(r0.length, 256);

    std::string input;
    char hex[64];
    for (std::size_t i = 0; i < source.R.size(); ++i) {
        // The samples are whole numbers up to 255, so %g prints them exactly and numpy works on
        // the same values as BuildPalette.
        std::snprintf(hex, sizeof hex, "%g %g %g\n", source.R[i], source.G[i], source.B[i]);
        input += hex;
    }
    std::string paletteText;
    for (int i = 0; i < 768; ++i)
        paletteText += std::to_string(r0.palette[i]) + " ";
    const XqTest::PythonResult py = XqTest::RunPython(
        "import sys, numpy as np\n"
        "pal = np.array(sys.argv[1].split(), float).reshape(256, 3)\n"
        "px = np.loadtxt(sys.stdin).reshape(-1, 3)\n"
        "d = ((px[:, None, :] - pal[None, :, :]) ** 2).sum(axis=2)\n"
        "print(' '.join(map(str, d.argmin(axis=1))))\n",
        {paletteText}, input);
    ASSERT_EQ(py.exitCode, 0) << py.err;
    std::vector<int> nearest;
    for (std::size_t pos = 0; pos < py.out.size();) {
        std::size_t end;
        nearest.push_back(std::stoi(py.out.substr(pos), &end));
        pos += end;
        // Skipping the separators here also consumes the newline at the end of the output.
        // Otherwise std::stoi would be given text without a number and throw.
        while (pos < py.out.size() && (py.out[pos] == ' ' || py.out[pos] == '\n'))
            ++pos;
    }
    ASSERT_EQ(nearest.size(), r0.indices.size());
    for (std::size_t i = 0; i < nearest.size(); ++i)
        ASSERT_EQ(r0.indices[i], nearest[i]) << i;

    Bitmap first = source, second = source;
    const Result a = Quantise(first, 8.0f, 2);
    const Result b = Quantise(second, 8.0f, 2);
    EXPECT_EQ(a.palette, b.palette);
    EXPECT_EQ(a.indices, b.indices);
    EXPECT_EQ(first.R, second.R);
    // The threshold changes how pixels are mapped, not which colours are chosen: 0 and 8 give the
    // same palette but different indices.
    EXPECT_EQ(a.palette, r0.palette);
    EXPECT_NE(a.indices, r0.indices);
    double sumIn = 0, sumOut = 0;
    for (std::size_t i = 0; i < source.B.size(); ++i) {
        sumIn += source.B[i];
        sumOut += first.B[i];
        ASSERT_EQ(first.B[i], a.palette[a.indices[i] * 3 + 2]);
    }
    EXPECT_NEAR(sumOut / source.B.size(), sumIn / source.B.size(), 1.0);
}

TEST(GifPalette, ProgressAfterEachAttempt)
{
    Bitmap b = Busy(30, 30, false);
    std::vector<float> seen;
    BuildPalette(b, 0.0f, nullptr, nullptr, nullptr, 4, &seen, [](void* c, float p) {
        static_cast<std::vector<float>*>(c)->push_back(p);
        return false;
    });
    // Four attempts report 0, 25, 50 and 75, so 100 is not sent. Returning false lets the
    // remaining attempts run, and the three output pointers may be null.
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 25.0f, 50.0f, 75.0f}));
}

} // namespace

} // namespace GifPaletteTests
