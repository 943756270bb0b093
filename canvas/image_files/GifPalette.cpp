/*
 * Reduces a float RGB image to a palette and one index byte per pixel. The work runs in a fixed
 * order over one table of 256 colour triples: alpha is snapped to two values, distinct colours are
 * counted, and the table ends up holding either those colours or cluster centres. Its leading used
 * entries are rounded and become the palette against which pixels are matched. The planes double
 * as working storage for the diffused error, and are overwritten with table colours at the end.
 */
#include "canvas/image_files/GifPalette.h"

#include "XqBase/Math/ClusteringSupport.h"
#include "XqBase/Math/KMeans.h"
#include "canvas/draw/Bitmap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace UI::Gif {
namespace {

constexpr int kSlots = 256;
// With an A plane the palette stops at 255 entries, so this index cannot collide with an opaque
// colour.
constexpr std::uint32_t kTransparent = 255;

struct ColourKey {
    std::uint32_t r, g, b;
    bool operator==(const ColourKey&) const = default;
};

struct ColourHash {
    std::size_t operator()(const ColourKey& k) const
    {
        return (static_cast<std::size_t>(k.r) * 0x9E3779B1u) ^ (static_cast<std::size_t>(k.g) * 0x85EBCA77u) ^
               (static_cast<std::size_t>(k.b) * 0xC2B2AE3Du);
    }
};

// Keying on the bit pattern makes equality exact: 10.0 and 10.5 are two colours, and a NaN equals
// itself.
std::uint32_t Bits(float v)
{
    v += 0.0f; // -0 and +0 are the same colour
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// Unfilled slots hold -2000 and fail this test; the first component stands for the whole triple.
bool Used(const double* slot) { return slot[0] > -1000.0 && slot[0] < 1000.0; }

float Clamp255(float v) { return std::clamp(v, 0.0f, 255.0f); }

// Nearest of the first `count` entries by squared RGB distance, the lowest index on ties.
int Nearest(const double* slots, int count, double r, double g, double b, bool stopAtExact, double& distance)
{
    int best = 0;
    // An empty table leaves this infinite and returns index 0.
    distance = INFINITY;
    for (int i = 0; i < count; ++i) {
        const double* s = slots + i * 3;
        const double d = (r - s[0]) * (r - s[0]) + (g - s[1]) * (g - s[1]) + (b - s[2]) * (b - s[2]);
        if (d < distance) {
            distance = d;
            best = i;
            // Nothing later can beat a distance of 0 and ties keep the lower index, so stopping
            // here saves time without changing the result.
            if (stopAtExact && d == 0.0)
                break;
        }
    }
    return best;
}

} // namespace

void BuildPalette(UI::Bmp::Bitmap& image, float threshold, std::uint8_t* palette, std::uint8_t* indices,
                  int* paletteLength, int attempts, void* progressContext, bool (*progress)(void*, float))
{
    const int w = static_cast<int>(image.width);
    const int h = static_cast<int>(image.height);
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    const bool hasA = image.HasAlpha() && image.A.size() >= n && n > 0;
    float* R = image.R.data();
    float* G = image.G.data();
    float* B = image.B.data();

    // 254.6 becomes 255, while 254 and 128 both become 0. The exact comparison in `opaque` relies
    // on this.
    if (hasA)
        for (std::size_t i = 0; i < n; ++i)
            image.A[i] = std::fabs(image.A[i] - 255.0f) <= 0.5f ? 255.0f : 0.0f;
    auto opaque = [&](std::size_t i) { return !hasA || image.A[i] == 255.0f; };

    // Colours hidden under transparent pixels stay out, so they do not pull the cluster centres.
    std::vector<double> samples;
    for (std::size_t i = 0; i < n; ++i)
        if (opaque(i))
            samples.insert(samples.end(), {double(R[i]), double(G[i]), double(B[i])});

    // Both of the clustering's generators, so that equal images give equal palettes.
    Util::SeedRuntimeRandom(25);
    Util::SeedRandomIndex(25);

    std::array<double, kSlots * 3> slots;
    slots.fill(-2000.0);
    std::unordered_map<ColourKey, int, ColourHash> distinct;
    // Stops at the 257th distinct colour, which enters the map but gets no slot.
    for (std::size_t i = 0; i < n && distinct.size() <= kSlots; ++i) {
        const ColourKey key{Bits(R[i]), Bits(G[i]), Bits(B[i])};
        if (distinct.emplace(key, static_cast<int>(distinct.size())).second && distinct.size() <= kSlots) {
            double* s = &slots[(distinct.size() - 1) * 3];
            s[0] = R[i];
            s[1] = G[i];
            s[2] = B[i];
        }
    }
    if (distinct.size() <= kSlots) {
        threshold = 0.0f; // exact colours: nothing to diffuse
    } else {
        // Clears the colours counted so far, so that slots past the k centres read as unused.
        slots.fill(-2000.0);
        const int pointCount = static_cast<int>(samples.size() / 3);
        // Fewer opaque pixels than centres would leave the clustering nothing to split.
        const int k = std::min(hasA ? kSlots - 1 : kSlots, pointCount);
        if (k > 0) {
            // An int exception may leave partly written centres; resetting them makes the palette
            // length come out as 0.
            try {
                RunKMeansPlusPlus(pointCount, k, 3, samples.data(), attempts, slots.data(), nullptr, 0, progress,
                                  progressContext);
            } catch (int) {
                std::fill(slots.begin(), slots.begin() + k * 3, -2000.0);
            }
        }
    }

    const int limit = hasA ? kSlots - 1 : kSlots;
    int length = 0;
    while (length < limit && Used(&slots[static_cast<std::size_t>(length) * 3]))
        ++length;
    // Rounding precedes the matching, so errors are measured against the colours that reach the
    // palette.
    for (int i = 0; i < length * 3; ++i)
        slots[static_cast<std::size_t>(i)] = std::clamp(std::nearbyint(slots[static_cast<std::size_t>(i)]), 0.0, 255.0);

    std::vector<std::uint32_t> assignment(n, 0);
    // Overwriting the planes also discards error that neighbours have spread onto this pixel.
    auto makeTransparent = [&](std::size_t i) {
        R[i] = static_cast<float>(slots[0]);
        G[i] = static_cast<float>(slots[1]);
        B[i] = static_cast<float>(slots[2]);
        assignment[i] = kTransparent;
    };

    if (threshold == 0.0f || length == 0) {
        for (std::size_t i = 0; i < n; ++i) {
            if (!opaque(i)) {
                makeTransparent(i);
                continue;
            }
            double d;
            assignment[i] = static_cast<std::uint32_t>(Nearest(slots.data(), length, R[i], G[i], B[i], true, d));
        }
    } else {
        const float T = threshold;
        // The squared distance at which each channel is off by T: 192 for a threshold of 8.
        const float t2 = 3.0f * T * T;
        for (int y = 0; y < h; ++y) {
            const int dir = y % 2 == 0 ? -1 : 1; // even rows right to left
            for (int step = 0; step < w; ++step) {
                const int x = dir < 0 ? w - 1 - step : step;
                const std::size_t i = static_cast<std::size_t>(y) * w + x;
                if (!opaque(i)) {
                    makeTransparent(i);
                    continue;
                }
                R[i] = Clamp255(R[i]);
                G[i] = Clamp255(G[i]);
                B[i] = Clamp255(B[i]);
                double dd;
                const int entry = Nearest(slots.data(), length, R[i], G[i], B[i], false, dd);
                const float d = static_cast<float>(dd);
                // Two separate statements fix the order of the draws, which one expression would
                // leave unspecified. Their difference centres the noise on zero, and it grows with
                // the distance to the entry: d = 100 gives 2 * (r1 - r2) / 32767. The entry is not
                // searched again, so noise affects only the error passed on and the contrast
                // measured.
                const int r1 = Util::RuntimeRandom();
                const int r2 = Util::RuntimeRandom();
                const float noise = std::sqrt(d) * 0.2f * static_cast<float>(r1 - r2) / 32767.0f;
                R[i] = Clamp255(R[i] + noise);
                G[i] = Clamp255(G[i] + noise);
                B[i] = Clamp255(B[i] + noise);
                assignment[i] = static_cast<std::uint32_t>(entry);

                const double* s = &slots[static_cast<std::size_t>(entry) * 3];
                float e[3] = {R[i] - static_cast<float>(s[0]), G[i] - static_cast<float>(s[1]),
                              B[i] - static_cast<float>(s[2])};
                // Damps large errors: with t2 = 192 and d = 3072 the ratio is 1/16 and the scale
                // 0.5.
                if (!(t2 > d)) {
                    const float scale = std::pow(t2 / d, 0.25f);
                    for (float& c : e)
                        c *= scale;
                }

                // Used at the left, right and bottom edges, where the five neighbours do not all
                // exist.
                float f = 0.75f;
                if (x > 0 && x + 1 < w && y + 1 < h) {
                    const std::size_t below = i + static_cast<std::size_t>(w);
                    const std::size_t around[5] = {i - 1, i + 1, below - 1, below, below + 1};
                    float sum = 0.0f;
                    for (std::size_t j : around) {
                        const float dr = R[i] - R[j], dg = G[i] - G[j], db = B[i] - B[j];
                        sum += dr * dr + dg * dg + db * db;
                    }
                    const float C = std::sqrt(sum);
                    // With T = 8, a contrast of 20 gives u = 0.5 and f = 0.55. Flat areas pass on
                    // 95% of the error, busy ones 15%.
                    const float u = C <= T ? 0.0f : C >= 4.0f * T ? 1.0f : (C - T) / (3.0f * T);
                    f = 0.95f - 0.8f * u;
                }

                // Shares that fall outside the image are dropped, not redistributed.
                auto spread = [&](int dx, int dy, float weight) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || nx >= w || ny >= h)
                        return;
                    const std::size_t j = static_cast<std::size_t>(ny) * w + nx;
                    R[j] += weight * f * e[0];
                    G[j] += weight * f * e[1];
                    B[j] += weight * f * e[2];
                };
                // Floyd-Steinberg weights, mirrored with the row direction so that error goes to
                // pixels not yet visited.
                spread(dir, 0, 7.0f / 16.0f);
                spread(-dir, 1, 3.0f / 16.0f);
                spread(0, 1, 5.0f / 16.0f);
                spread(dir, 1, 1.0f / 16.0f);
            }
        }
    }

    // Done after the whole pass, because the contrast measure reads the working values of pixels
    // already mapped.
    for (std::size_t i = 0; i < n; ++i) {
        const double* s = &slots[static_cast<std::size_t>(assignment[i]) * 3];
        R[i] = static_cast<float>(s[0]);
        G[i] = static_cast<float>(s[1]);
        B[i] = static_cast<float>(s[2]);
    }
    if (palette)
        for (int i = 0; i < length * 3; ++i)
            palette[i] = static_cast<std::uint8_t>(std::nearbyint(slots[static_cast<std::size_t>(i)]));
    if (indices)
        for (std::size_t i = 0; i < n; ++i)
            indices[i] = static_cast<std::uint8_t>(assignment[i]);
    if (paletteLength)
        *paletteLength = length;
}

} // namespace UI::Gif
