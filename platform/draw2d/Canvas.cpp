#include "platform/draw2d/Canvas.h"

#include "platform/draw2d/Font.h"
#include "platform/draw2d/Image.h"
#include "platform/memory/PageAllocator.h"
#include "platform/module/DynamicLibrary.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <list>
#include <new>
#include <unordered_map>
#include <utility>

namespace Draw2D {

void KeepDrawingLibrariesLoaded() noexcept
{
    XqPlatform::Module::KeepLoadedForProcess("libcairo.so.2");
    XqPlatform::Module::KeepLoadedForProcess("libpixman-1.so.0");
}


namespace {

// A non-owning reference to the lambda that lays a path on a context: no allocation per call.
struct Builder {
    const void* object;
    void (*build)(const void*, cairo_t*);
    void operator()(cairo_t* cr) const { build(object, cr); }
};

template <class F> Builder MakeBuilder(const F& f)
{
    return {&f, [](const void* o, cairo_t* cr) { (*static_cast<const F*>(o))(cr); }};
}

bool Finite(float v)
{
    return std::isfinite(v);
}

bool Finite(Point p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

cairo_t* Cr(void* p)
{
    return static_cast<cairo_t*>(p);
}

cairo_matrix_t ToCairo(const Matrix& m)
{
    cairo_matrix_t c;
    cairo_matrix_init(&c, m.xx, m.yx, m.xy, m.yy, m.x0, m.y0);
    return c;
}

void SetColour(cairo_t* cr, std::uint32_t argb, double alphaScale)
{
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          ((argb >> 24) & 0xFF) / 255.0 * alphaScale);
}

// The paint's colour or gradient as the source; false when the gradient cannot be drawn.
bool SetSource(cairo_t* cr, const Paint& paint)
{
    if (!paint.gradient) {
        SetColour(cr, paint.colour, 1.0);
        return true;
    }
    const LinearGradient& g = *paint.gradient;
    const double alpha = ((paint.colour >> 24) & 0xFF) / 255.0;
    if (g.colours.empty() || !Finite(g.start) || !Finite(g.end))
        return false;
    if (g.colours.size() == 1 || (g.start.x == g.end.x && g.start.y == g.end.y)) {
        SetColour(cr, g.colours.back(), alpha);
        return true;
    }
    cairo_pattern_t* pattern = cairo_pattern_create_linear(g.start.x, g.start.y, g.end.x, g.end.y);
    const std::size_t last = g.colours.size() - 1;
    const bool placed = g.positions.size() == g.colours.size() &&
                        std::all_of(g.positions.begin(), g.positions.end(), [](float p) { return std::isfinite(p); });
    double previous = 0.0;
    for (std::size_t i = 0; i <= last; ++i) {
        const std::uint32_t c = g.colours[i];
        const double offset = placed ? std::clamp(static_cast<double>(g.positions[i]), previous, 1.0)
                                     : static_cast<double>(i) / static_cast<double>(last);
        previous = offset;
        cairo_pattern_add_color_stop_rgba(pattern, offset,
                                          ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                          ((c >> 24) & 0xFF) / 255.0 * alpha);
    }
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
    return true;
}

bool DashesUsable(const std::vector<float>& dashes, float phase)
{
    if (dashes.size() < 2 || dashes.size() % 2 != 0 || !Finite(phase))
        return false;
    double sum = 0.0;
    for (float d : dashes) {
        if (!Finite(d) || d < 0.0f)
            return false;
        sum += d;
    }
    return sum > 0.0 && std::isfinite(sum);
}

// Builds the outline on `cr` and fills or strokes it with the source set there.
// `device` is the matrix of device space (a hairline is one unit of it wide).
void Cover(cairo_t* cr, const Paint& paint, const Builder& build, bool fill, const cairo_matrix_t& device)
{
    cairo_set_antialias(cr, paint.antiAlias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_new_path(cr);
    build(cr);
    if (fill) {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
        return;
    }
    cairo_set_line_cap(cr, paint.cap == Cap::Round    ? CAIRO_LINE_CAP_ROUND
                           : paint.cap == Cap::Square ? CAIRO_LINE_CAP_SQUARE
                                                      : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 4.0);
    if (DashesUsable(paint.dashes, paint.dashPhase)) {
        std::vector<double> d(paint.dashes.begin(), paint.dashes.end());
        cairo_set_dash(cr, d.data(), static_cast<int>(d.size()), paint.dashPhase);
    }
    if (paint.strokeWidth > 0.0f && Finite(paint.strokeWidth)) {
        cairo_set_line_width(cr, paint.strokeWidth);
    } else {
        // The path is already in device space: one device pixel whatever the matrix.
        cairo_set_matrix(cr, &device);
        cairo_set_line_width(cr, 1.0);
    }
    cairo_stroke(cr);
}

void CornerArc(cairo_t* cr, double cx, double cy, double rx, double ry, double a0, double a1)
{
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0.0, 0.0, 1.0, a0, a1);
    cairo_restore(cr);
}

void RRectPath(cairo_t* cr, const RRect& r)
{
    const double l = r.rect.left, t = r.rect.top, rt = r.rect.right, b = r.rect.bottom;
    const auto& ra = r.radii;
    const double pi = M_PI;
    auto corner = [&](const Point& rad, double cx, double cy, double px, double py, double a0) {
        if (rad.x > 0.0f && rad.y > 0.0f)
            CornerArc(cr, cx, cy, rad.x, rad.y, a0, a0 + pi / 2);
        else
            cairo_line_to(cr, px, py);
    };
    cairo_new_sub_path(cr);
    corner(ra[0], l + ra[0].x, t + ra[0].y, l, t, pi);
    corner(ra[1], rt - ra[1].x, t + ra[1].y, rt, t, -pi / 2);
    corner(ra[2], rt - ra[2].x, b - ra[2].y, rt, b, 0.0);
    corner(ra[3], l + ra[3].x, b - ra[3].y, l, b, pi / 2);
    cairo_close_path(cr);
}

// The last table asked for on this thread: strokes of one look ask for the same one again.
const std::array<std::uint8_t, 256>& CachedGammaTable(float gamma)
{
    thread_local float cachedGamma = 1.0f;
    thread_local std::array<std::uint8_t, 256> cached = GammaTable(1.0f);
    if (gamma != cachedGamma) {
        cached = GammaTable(gamma);
        cachedGamma = gamma;
    }
    return cached;
}

// Device pixels [u1, u2) × [v1, v2) of a shape's box.
struct Band {
    int u1 = 0, v1 = 0, u2 = 0, v2 = 0;
};

// Samples per device pixel of anti-aliased coverage masks.
constexpr int kMaskRows = 4;
constexpr int kMaskColumns = 2;

// Device pixels of a shape's box that its outline can reach, as tiles of 16 pixels per row.
// A stroke reaches only tiles near its segments; a fill's coverage in a row lies between the
// leftmost and rightmost segment that crosses the row, so that span is marked whole. Mask rows are
// cleared, averaged and mapped only in marked tiles; the rest of the box has no coverage.
constexpr int kTileShift = 4;

struct TouchedTiles {
    int width = 0, height = 0, words = 0;
    std::vector<std::uint64_t> bits;

    bool Test(int y, int tile) const
    {
        return (bits[static_cast<std::size_t>(y * words + (tile >> 6))] >> (tile & 63)) & 1u;
    }
    void Mark(int y, int t1, int t2) // tiles t1..t2 inclusive
    {
        std::uint64_t* row = bits.data() + static_cast<std::ptrdiff_t>(y) * words;
        for (int t = t1; t <= t2; ++t)
            row[t >> 6] |= std::uint64_t{1} << (t & 63);
    }
    // Runs of marked tiles of row y as device pixel ranges [from, to) within the box.
    template <class F> void ForEachRun(int y, F f) const
    {
        const int tiles = (width + (1 << kTileShift) - 1) >> kTileShift;
        int t = 0;
        while (t < tiles) {
            while (t < tiles && !Test(y, t))
                ++t;
            const int start = t;
            while (t < tiles && Test(y, t))
                ++t;
            if (t > start)
                f(start << kTileShift, std::min(width, t << kTileShift));
        }
    }
};

// Marks the tiles within `pad` device pixels of every segment of the flattened path (user space,
// mapped by `toDevice` into the box). False when the path cannot be read; nothing is then known.
bool MarkTouched(cairo_t* cr, const Matrix& toDevice, double pad, bool fill, TouchedTiles& touched)
{
    cairo_path_t* path = cairo_copy_path_flat(cr);
    if (!path || path->status != CAIRO_STATUS_SUCCESS) {
        cairo_path_destroy(path);
        return false;
    }
    const int tiles = (touched.width + (1 << kTileShift) - 1) >> kTileShift;
    touched.words = (tiles + 63) / 64;
    touched.bits.assign(static_cast<std::size_t>(touched.words) * static_cast<std::size_t>(touched.height), 0);
    bool finite = true;
    const auto segment = [&](Point a, Point b) {
        if (!Finite(a) || !Finite(b)) {
            finite = false;
            return;
        }
        const double x1 = std::min(a.x, b.x) - pad, x2 = std::max(a.x, b.x) + pad;
        const double y1 = std::min(a.y, b.y) - pad, y2 = std::max(a.y, b.y) + pad;
        // A fill's edge beside the box still bounds the covered span of its rows: it marks the
        // nearest tile.
        if (y2 < 0.0 || y1 >= touched.height || (!fill && (x2 < 0.0 || x1 >= touched.width)))
            return;
        const double right = touched.width - 1;
        const int tx1 = static_cast<int>(std::clamp(std::floor(x1), 0.0, right)) >> kTileShift;
        const int tx2 = static_cast<int>(std::clamp(std::floor(x2), 0.0, right)) >> kTileShift;
        const int ty1 = static_cast<int>(std::max(0.0, std::floor(y1)));
        const int ty2 = static_cast<int>(std::min<double>(touched.height - 1, std::floor(y2)));
        for (int y = ty1; y <= ty2; ++y)
            touched.Mark(y, tx1, tx2);
    };
    Point start{}, last{};
    bool open = false;
    const auto closeFigure = [&] {
        if (open && fill)
            segment(last, start);
    };
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t& d = path->data[i];
        switch (d.header.type) {
        case CAIRO_PATH_MOVE_TO:
            closeFigure();
            start = last = toDevice.Map({float(path->data[i + 1].point.x), float(path->data[i + 1].point.y)});
            segment(start, start);
            open = true;
            break;
        case CAIRO_PATH_LINE_TO: {
            const Point p = toDevice.Map({float(path->data[i + 1].point.x), float(path->data[i + 1].point.y)});
            segment(last, p);
            last = p;
            break;
        }
        case CAIRO_PATH_CLOSE_PATH:
            segment(last, start);
            last = start;
            break;
        default: // no curves in a flattened path
            finite = false;
            break;
        }
    }
    closeFigure();
    cairo_path_destroy(path);
    if (!finite)
        return false;
    if (fill)
        for (int y = 0; y < touched.height; ++y) {
            int first = -1, lastTile = -1;
            for (int t = 0; t < tiles; ++t)
                if (touched.Test(y, t)) {
                    if (first < 0)
                        first = t;
                    lastTile = t;
                }
            if (first >= 0)
                touched.Mark(y, first, lastTile);
        }
    return true;
}

// The coverage of the bands, each device pixel averaged from rows × columns samples of Cairo's
// coverage and mapped through the table, into `data` (A8, `stride` bytes a row).
void RasteriseMask(const Paint& paint, const Builder& build, bool fill, const Matrix& toMask, int width, int height,
                   int stride, int rows, int columns, const std::array<Band, 4>& bands, bool split,
                   const std::array<std::uint8_t, 256>& table, const TouchedTiles* touched, unsigned char* data)
{
    // The device pixel ranges of row y within band n that may hold coverage.
    const auto forEachRange = [touched](const Band& n, int y, auto f) {
        if (!touched) {
            f(n.u1, n.u2);
            return;
        }
        touched->ForEachRun(y, [&](int from, int to) {
            from = std::max(from, n.u1), to = std::min(to, n.u2);
            if (to > from)
                f(from, to);
        });
    };
    // Reused from shape to shape: fresh surfaces cost a page-faulted, cleared allocation each. The
    // fine mask is left uninitialised so that pages of a settled middle are never touched.
    // The fine mask of a shape as large as a window (8 bytes a device pixel) is mapped for that
    // shape alone and unmapped after it: kept, its touched pages stayed with the thread (a host's
    // GUI thread) after every editor had closed.
    struct FineMask {
        unsigned char* data = nullptr;
        std::size_t capacity = 0;
        ~FineMask() { XqPlatform::Memory::FreeLarge(data, capacity); }
        bool Reserve(std::size_t size)
        {
            if (capacity >= size)
                return true;
            XqPlatform::Memory::FreeLarge(std::exchange(data, nullptr), std::exchange(capacity, 0));
            data = static_cast<unsigned char*>(XqPlatform::Memory::AllocateLarge(size));
            capacity = data ? size : 0;
            return data != nullptr;
        }
    };
    constexpr std::size_t kKeptFineMaskBytes = std::size_t{1} << 20;
    thread_local FineMask kept;
    thread_local std::vector<std::uint16_t> sums;
    const int tallStride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width * columns);
    const std::size_t tallSize = static_cast<std::size_t>(tallStride) * static_cast<std::size_t>(height * rows);
    FineMask large;
    FineMask& fine = tallSize <= kKeptFineMaskBytes ? kept : large;
    if (!fine.Reserve(tallSize))
        throw std::bad_alloc();
    unsigned char* tallPixels = fine.data;
    for (const Band& n : bands)
        if (n.u2 > n.u1)
            for (int y = n.v1; y < n.v2; ++y)
                forEachRange(n, y, [&](int from, int to) {
                    for (int k = 0; k < rows; ++k)
                        std::memset(tallPixels + static_cast<std::ptrdiff_t>(y * rows + k) * tallStride + from * columns,
                                    0, static_cast<std::size_t>((to - from) * columns));
                });
    cairo_surface_t* tall =
        cairo_image_surface_create_for_data(tallPixels, CAIRO_FORMAT_A8, width * columns, height * rows, tallStride);
    cairo_t* mcr = cairo_create(tall);
    cairo_set_tolerance(mcr, 0.02);
    if (split) {
        cairo_set_antialias(mcr, CAIRO_ANTIALIAS_NONE);
        for (const Band& n : bands)
            if (n.u2 > n.u1 && n.v2 > n.v1)
                cairo_rectangle(mcr, n.u1 * columns, n.v1 * rows, (n.u2 - n.u1) * columns, (n.v2 - n.v1) * rows);
        cairo_clip(mcr);
    }
    const cairo_matrix_t m = ToCairo(toMask);
    const cairo_matrix_t d = ToCairo(Matrix::Scale(columns, rows));
    cairo_set_matrix(mcr, &m);
    cairo_set_source_rgba(mcr, 0, 0, 0, 1);
    Cover(mcr, paint, build, fill, d);
    cairo_destroy(mcr);
    cairo_surface_finish(tall);
    cairo_surface_destroy(tall);

    for (const Band& n : bands) {
        const int bw = n.u2 - n.u1;
        if (bw <= 0)
            continue;
        sums.resize(static_cast<std::size_t>(bw));
        std::uint16_t* sum = sums.data();
        // Without a gamma the table is the identity: the averages are stored as they are.
        static const std::array<std::uint8_t, 256> identity = GammaTable(1.0f);
        const bool plain = table == identity;
        for (int y = n.v1; y < n.v2; ++y) {
            unsigned char* outRow = data + static_cast<std::ptrdiff_t>(y) * stride;
            if (touched)
                std::memset(outRow + n.u1, table[0], static_cast<std::size_t>(bw));
            forEachRange(n, y, [&](int from, int to) {
                const int count = to - from;
                std::fill_n(sum, count, std::uint16_t{0});
                for (int k = 0; k < rows; ++k) {
                    const unsigned char* row =
                        tallPixels + static_cast<std::ptrdiff_t>(y * rows + k) * tallStride + from * columns;
                    if (columns == kMaskColumns)
                        for (int x = 0; x < count; ++x)
                            sum[x] = static_cast<std::uint16_t>(sum[x] + row[2 * x] + row[2 * x + 1]);
                    else
                        for (int x = 0; x < count; ++x)
                            sum[x] = static_cast<std::uint16_t>(sum[x] + row[x]);
                }
                unsigned char* out = outRow + from;
                if (rows == kMaskRows && plain)
                    for (int x = 0; x < count; ++x)
                        out[x] = static_cast<unsigned char>((sum[x] + kMaskRows * kMaskColumns / 2) /
                                                            (kMaskRows * kMaskColumns));
                else if (rows == kMaskRows)
                    for (int x = 0; x < count; ++x)
                        out[x] = table[static_cast<std::size_t>((sum[x] + kMaskRows * kMaskColumns / 2) /
                                                                (kMaskRows * kMaskColumns))];
                else
                    for (int x = 0; x < count; ++x)
                        out[x] = table[sum[x]];
            });
        }
    }
}

// Everything a rounded rectangle's coverage mask depends on, compared bit for bit: the path in
// user space, the mask's matrix, its size and settled middle, and the paint's coverage fields.
// The colour is not part of it; the mask's place on the canvas is only through the matrix.
struct MaskKey {
    double matrix[6];
    std::int32_t size[2];
    std::int32_t settled[4];
    std::int32_t samples[2];
    float rect[4];
    float radii[8];
    float strokeWidth;
    float gamma;
    std::uint8_t stroke, antiAlias, cap, hasGamma;
    std::uint8_t unused[4]; // no padding, so that the bytes compared are all set
};
static_assert(sizeof(MaskKey) == 144);

struct MaskEntry {
    MaskKey key;
    std::uint64_t hash;
    std::vector<unsigned char> mask;
};

// The masks of recent rounded rectangles on this thread, most recent first: views of one look
// and views repainted at an unchanged size lay the same coverage again.
struct MaskCache {
    static constexpr std::size_t kDefaultCapacity = std::size_t{8} << 20;
    static constexpr std::size_t kMaxEntries = 256;
    std::list<MaskEntry> entries;
    std::size_t bytes = 0;
    std::size_t capacity = kDefaultCapacity;

    static std::uint64_t Hash(const MaskKey& key)
    {
        std::uint64_t h = 1469598103934665603ull;
        const auto* b = reinterpret_cast<const unsigned char*>(&key);
        for (std::size_t i = 0; i < sizeof key; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
        return h;
    }
    const unsigned char* Find(const MaskKey& key, std::uint64_t hash)
    {
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->hash == hash && std::memcmp(&it->key, &key, sizeof key) == 0) {
                entries.splice(entries.begin(), entries, it);
                return entries.front().mask.data();
            }
        return nullptr;
    }
    // One mask may take a quarter of the room, so a large one does not push out all the rest.
    bool Keeps(std::size_t size) const { return size <= capacity / 4; }
    void Add(const MaskKey& key, std::uint64_t hash, const unsigned char* mask, std::size_t size)
    {
        if (!Keeps(size))
            return;
        entries.push_front(MaskEntry{key, hash, std::vector<unsigned char>(mask, mask + size)});
        bytes += size;
        Trim();
    }
    void Trim()
    {
        while (!entries.empty() && (bytes > capacity || entries.size() > kMaxEntries)) {
            bytes -= entries.back().mask.size();
            entries.pop_back();
        }
    }
};

MaskCache& ThreadMaskCache()
{
    thread_local MaskCache cache;
    return cache;
}

// Text. Cairo's image surfaces lay each glyph at the nearest whole pixel, so the fractional
// advances of unhinted text would become uneven gaps; glyphs are laid here from coverage masks
// rasterised at the quarter pixel of their pen position, the way each glyph's outline falls there.
constexpr int kGlyphPhases = 4;
// Glyphs larger than this (device pixels per em) are filled as outlines, not kept as masks.
constexpr double kMaxMaskedGlyphSize = 256.0;

// Unhinted outlines at unrounded advances, grey anti-aliasing. The caller destroys them.
cairo_font_options_t* GlyphOptions()
{
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    return options;
}

// A glyph in device space: its index and pen position.
struct GlyphPlace {
    std::uint32_t index;
    float x, y;
};

std::vector<GlyphPlace>& ThreadGlyphPlaces()
{
    thread_local std::vector<GlyphPlace> places;
    return places;
}

struct GlyphKey {
    std::uint64_t face;
    double sx, sy;
    std::uint32_t index;
    std::uint32_t phase;
    bool operator==(const GlyphKey& o) const
    {
        return face == o.face && index == o.index && phase == o.phase && std::memcmp(&sx, &o.sx, sizeof sx) == 0 &&
               std::memcmp(&sy, &o.sy, sizeof sy) == 0;
    }
};

struct GlyphKeyHash {
    std::size_t operator()(const GlyphKey& k) const
    {
        std::uint64_t a, b;
        std::memcpy(&a, &k.sx, sizeof a);
        std::memcpy(&b, &k.sy, sizeof b);
        std::uint64_t h = k.face * 0x9E3779B97F4A7C15ull;
        for (const std::uint64_t v : {a, b, (std::uint64_t{k.index} << 8) | k.phase})
            h = (h ^ v) * 0x100000001B3ull + (h >> 29);
        return static_cast<std::size_t>(h);
    }
};

// Coverage of one glyph, its top-left pixel relative to the whole pixel left of its pen and to
// its baseline row; empty for a glyph without ink.
struct GlyphMask {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<unsigned char> coverage; // width × height, rows packed
};

// The masks this thread has drawn; dropped all at once when they take too much room.
struct GlyphMaskCache {
    static constexpr std::size_t kMaxBytes = std::size_t{4} << 20;
    static constexpr std::size_t kMaxEntries = 8192;
    std::unordered_map<GlyphKey, GlyphMask, GlyphKeyHash> masks;
    std::size_t bytes = 0;
};

GlyphMaskCache& ThreadGlyphMasks()
{
    thread_local GlyphMaskCache cache;
    return cache;
}

GlyphMask RasteriseGlyph(cairo_scaled_font_t* font, std::uint32_t index, int phase)
{
    GlyphMask mask;
    cairo_glyph_t glyph{index, static_cast<double>(phase) / kGlyphPhases, 0.0};
    cairo_text_extents_t ink;
    cairo_scaled_font_glyph_extents(font, &glyph, 1, &ink);
    if (!(ink.width > 0.0) || !(ink.height > 0.0) || !std::isfinite(ink.x_bearing) || !std::isfinite(ink.y_bearing))
        return mask;
    // A pixel of room on each side for the anti-aliased edges.
    mask.left = static_cast<int>(std::floor(glyph.x + ink.x_bearing)) - 1;
    mask.top = static_cast<int>(std::floor(ink.y_bearing)) - 1;
    mask.width = static_cast<int>(std::ceil(glyph.x + ink.x_bearing + ink.width)) + 1 - mask.left;
    mask.height = static_cast<int>(std::ceil(ink.y_bearing + ink.height)) + 1 - mask.top;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, mask.width);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(mask.height), 0);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_A8, mask.width, mask.height, stride);
    cairo_t* mcr = cairo_create(surface);
    cairo_set_scaled_font(mcr, font);
    cairo_set_tolerance(mcr, 0.02);
    cairo_set_antialias(mcr, CAIRO_ANTIALIAS_GRAY);
    glyph.x -= mask.left;
    glyph.y -= mask.top;
    cairo_glyph_path(mcr, &glyph, 1);
    cairo_set_source_rgba(mcr, 0, 0, 0, 1);
    cairo_fill(mcr);
    cairo_destroy(mcr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    mask.coverage.resize(static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.height));
    for (int y = 0; y < mask.height; ++y)
        std::memcpy(mask.coverage.data() + static_cast<std::ptrdiff_t>(y) * mask.width,
                    pixels.data() + static_cast<std::ptrdiff_t>(y) * stride, static_cast<std::size_t>(mask.width));
    return mask;
}

// Lays the glyphs with the source set on `cr`: their masks are added into one coverage mask of the
// run (as Cairo adds the glyphs of a run), laid once, within the canvas's `width` × `height`.
void LayGlyphMasks(cairo_t* cr, cairo_font_face_t* face, std::uint64_t serial, double sx, double sy,
                   const std::vector<GlyphPlace>& places, int width, int height)
{
    GlyphMaskCache& cache = ThreadGlyphMasks();
    // Dropped between runs only: the masks of a run are referred to until it is laid.
    if (cache.bytes > GlyphMaskCache::kMaxBytes || cache.masks.size() >= GlyphMaskCache::kMaxEntries) {
        cache.masks.clear();
        cache.bytes = 0;
    }
    cairo_scaled_font_t* font = nullptr;
    struct Laid {
        const GlyphMask* mask;
        int x, y;
    };
    thread_local std::vector<Laid> laid;
    laid.clear();
    int x1 = width, y1 = height, x2 = 0, y2 = 0;
    for (const GlyphPlace& p : places) {
        const double quarters = std::round(static_cast<double>(p.x) * kGlyphPhases);
        const double whole = std::floor(quarters / kGlyphPhases);
        const double row = std::round(static_cast<double>(p.y));
        if (std::abs(whole) > 1e6 || std::abs(row) > 1e6)
            continue;
        const GlyphKey key{serial, sx, sy, p.index, static_cast<std::uint32_t>(quarters - whole * kGlyphPhases)};
        auto found = cache.masks.find(key);
        if (found == cache.masks.end()) {
            if (!font) {
                cairo_matrix_t size, identity;
                cairo_matrix_init_scale(&size, sx, sy);
                cairo_matrix_init_identity(&identity);
                cairo_font_options_t* options = GlyphOptions();
                font = cairo_scaled_font_create(face, &size, &identity, options);
                cairo_font_options_destroy(options);
                if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS)
                    break;
            }
            GlyphMask mask = RasteriseGlyph(font, p.index, static_cast<int>(key.phase));
            cache.bytes += mask.coverage.size() + sizeof(GlyphMask) + sizeof(GlyphKey);
            found = cache.masks.emplace(key, std::move(mask)).first;
        }
        const GlyphMask& mask = found->second;
        if (mask.width <= 0)
            continue;
        const int x = static_cast<int>(whole) + mask.left, y = static_cast<int>(row) + mask.top;
        if (x >= width || y >= height || x + mask.width <= 0 || y + mask.height <= 0)
            continue;
        laid.push_back({&mask, x, y});
        x1 = std::min(x1, std::max(x, 0));
        y1 = std::min(y1, std::max(y, 0));
        x2 = std::max(x2, std::min(x + mask.width, width));
        y2 = std::max(y2, std::min(y + mask.height, height));
    }
    if (font)
        cairo_scaled_font_destroy(font);
    if (laid.empty() || x2 <= x1 || y2 <= y1)
        return;
    const int w = x2 - x1, h = y2 - y1;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
    thread_local std::vector<unsigned char> run;
    run.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h), 0);
    for (const Laid& l : laid) {
        const int c0 = std::max(0, x1 - l.x), c1 = std::min(l.mask->width, x2 - l.x);
        for (int r = std::max(0, y1 - l.y); r < l.mask->height && l.y + r < y2; ++r) {
            const unsigned char* from = l.mask->coverage.data() + static_cast<std::ptrdiff_t>(r) * l.mask->width;
            unsigned char* to = run.data() + static_cast<std::ptrdiff_t>(l.y + r - y1) * stride + (l.x - x1);
            for (int c = c0; c < c1; ++c)
                to[c] = static_cast<unsigned char>(std::min(255, to[c] + from[c]));
        }
    }
    cairo_surface_t* mask = cairo_image_surface_create_for_data(run.data(), CAIRO_FORMAT_A8, w, h, stride);
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, mask, x1, y1);
    cairo_surface_finish(mask);
    cairo_surface_destroy(mask);
}

} // namespace

void SetMaskCacheCapacity(std::size_t bytes) noexcept
{
    MaskCache& cache = ThreadMaskCache();
    cache.capacity = bytes;
    cache.Trim();
}

void ReleaseThreadCaches() noexcept
{
    MaskCache& masks = ThreadMaskCache();
    masks.entries.clear();
    masks.bytes = 0;
    GlyphMaskCache& glyphs = ThreadGlyphMasks();
    // Swapped rather than cleared, so that the table's buckets go too.
    decltype(glyphs.masks)().swap(glyphs.masks);
    glyphs.bytes = 0;
}

bool Rect::IsDrawable() const
{
    return Finite(left) && Finite(top) && Finite(right) && Finite(bottom) && right > left && bottom > top;
}

Matrix Matrix::Concat(const Matrix& inner) const
{
    // (this ∘ inner)(p) = this(inner(p)).
    Matrix r;
    r.xx = xx * inner.xx + xy * inner.yx;
    r.yx = yx * inner.xx + yy * inner.yx;
    r.xy = xx * inner.xy + xy * inner.yy;
    r.yy = yx * inner.xy + yy * inner.yy;
    r.x0 = xx * inner.x0 + xy * inner.y0 + x0;
    r.y0 = yx * inner.x0 + yy * inner.y0 + y0;
    return r;
}

Point Matrix::Map(Point p) const
{
    return {static_cast<float>(xx * p.x + xy * p.y + x0), static_cast<float>(yx * p.x + yy * p.y + y0)};
}

Matrix Matrix::Inverted() const
{
    if (!IsUsable())
        return {};
    const double det = xx * yy - xy * yx;
    Matrix r;
    r.xx = yy / det;
    r.xy = -xy / det;
    r.yx = -yx / det;
    r.yy = xx / det;
    r.x0 = -(r.xx * x0 + r.xy * y0);
    r.y0 = -(r.yx * x0 + r.yy * y0);
    return r;
}

bool Matrix::IsUsable() const
{
    const double det = xx * yy - xy * yx;
    return std::isfinite(xx) && std::isfinite(yx) && std::isfinite(xy) && std::isfinite(yy) && std::isfinite(x0) &&
           std::isfinite(y0) && std::isfinite(det) && std::fabs(det) > 1e-12;
}

RRect RRect::FromRectXY(const Rect& rect, float rx, float ry)
{
    return FromRectRadii(rect, {Point{rx, ry}, Point{rx, ry}, Point{rx, ry}, Point{rx, ry}});
}

RRect RRect::FromRectRadii(const Rect& rect, const std::array<Point, 4>& radii)
{
    RRect r{rect, radii};
    for (Point& p : r.radii)
        if (!(p.x > 0.0f) || !(p.y > 0.0f) || !Finite(p.x) || !Finite(p.y))
            p = {0.0f, 0.0f};
    const double w = rect.Width(), h = rect.Height();
    double scale = 1.0;
    auto fit = [&](double side, double a, double b) {
        if (a + b > side && a + b > 0.0)
            scale = std::min(scale, side / (a + b));
    };
    fit(w, r.radii[0].x, r.radii[1].x);
    fit(h, r.radii[1].y, r.radii[2].y);
    fit(w, r.radii[2].x, r.radii[3].x);
    fit(h, r.radii[3].y, r.radii[0].y);
    if (scale < 1.0)
        for (Point& p : r.radii)
            p = {static_cast<float>(p.x * scale), static_cast<float>(p.y * scale)};
    return r;
}

void Path::MoveTo(Point p)
{
    m_finite = m_finite && Finite(p);
    m_verbs.push_back(Verb::Move);
    m_points.push_back(p);
}

void Path::LineTo(Point p)
{
    m_finite = m_finite && Finite(p);
    m_verbs.push_back(Verb::Line);
    m_points.push_back(p);
}

void Path::CubicTo(Point c1, Point c2, Point end)
{
    m_finite = m_finite && Finite(c1) && Finite(c2) && Finite(end);
    m_verbs.push_back(Verb::Cubic);
    m_points.insert(m_points.end(), {c1, c2, end});
}

void Path::Close()
{
    m_verbs.push_back(Verb::Close);
}

void Path::AddArc(const Rect& oval, float startDegrees, float sweepDegrees)
{
    if (!std::isfinite(startDegrees) || !std::isfinite(sweepDegrees) || sweepDegrees == 0.0f ||
        !(oval.right > oval.left) || !(oval.bottom > oval.top))
        return;
    constexpr double kPi = 3.14159265358979323846;
    const double cx = (static_cast<double>(oval.left) + oval.right) / 2;
    const double cy = (static_cast<double>(oval.top) + oval.bottom) / 2;
    const double rx = (static_cast<double>(oval.right) - oval.left) / 2;
    const double ry = (static_cast<double>(oval.bottom) - oval.top) / 2;
    const bool fullTurn = std::fabs(sweepDegrees) >= 360.0f;
    const bool closes = fullTurn && std::fmod(static_cast<double>(startDegrees), 90.0) == 0.0;
    const double sweep = std::clamp(static_cast<double>(sweepDegrees), -360.0, 360.0) * kPi / 180;
    const double start = static_cast<double>(startDegrees) * kPi / 180;
    // Quarter turns at most: a cubic with handles 4/3 tan(angle / 4) long follows each closely.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
    const double step = sweep / pieces;
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto at = [&](double a) {
        return Point{static_cast<float>(cx + rx * std::cos(a)), static_cast<float>(cy + ry * std::sin(a))};
    };
    MoveTo(at(start));
    for (int i = 0; i < pieces; ++i) {
        const double a0 = start + step * i;
        const double a1 = a0 + step;
        const Point p0 = at(a0);
        const Point p1 = at(a1);
        const Point c0{static_cast<float>(p0.x - k * rx * std::sin(a0)), static_cast<float>(p0.y + k * ry * std::cos(a0))};
        const Point c1{static_cast<float>(p1.x + k * rx * std::sin(a1)), static_cast<float>(p1.y - k * ry * std::cos(a1))};
        CubicTo(c0, c1, p1);
    }
    if (closes)
        Close();
}

std::array<std::uint8_t, 256> GammaTable(float gamma)
{
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const double v = std::round(255.0 * std::pow(i / 255.0, static_cast<double>(gamma)));
        table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 255.0));
    }
    return table;
}

std::unique_ptr<Canvas> Canvas::Wrap(void* pixels, int width, int height, int stride)
{
    if (!pixels || width <= 0 || height <= 0 || width > 32767 || height > 32767 ||
        stride < cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width) || stride % 4 != 0)
        return nullptr;
    std::unique_ptr<Canvas> canvas(new Canvas(pixels, width, height, stride));
    if (cairo_surface_status(static_cast<cairo_surface_t*>(canvas->m_surface)) != CAIRO_STATUS_SUCCESS ||
        cairo_status(Cr(canvas->m_cr)) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return canvas;
}

Canvas::Canvas(void* pixels, int width, int height, int stride)
    : m_pixels(static_cast<std::uint8_t*>(pixels)), m_width(width), m_height(height), m_stride(stride)
{
    // Cairo's ARGB32 is native-endian premultiplied: B, G, R, A in memory on this machine.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(m_pixels, CAIRO_FORMAT_ARGB32, width, height, stride);
    m_surface = surface;
    m_cr = cairo_create(surface);
    // Curves flattened finely enough that coverage stays within a level of the exact shape.
    cairo_set_tolerance(static_cast<cairo_t*>(m_cr), 0.02);
}

Canvas::~Canvas()
{
    cairo_surface_flush(static_cast<cairo_surface_t*>(m_surface));
    cairo_destroy(Cr(m_cr));
    cairo_surface_destroy(static_cast<cairo_surface_t*>(m_surface));
}

bool Canvas::HasFailed() const
{
    return cairo_status(Cr(m_cr)) != CAIRO_STATUS_SUCCESS;
}

bool Canvas::CanDraw() const
{
    return !m_clippedOut && m_matrix.IsUsable() && !HasFailed();
}

void Canvas::ApplyMatrix()
{
    if (m_matrix.IsUsable()) {
        const cairo_matrix_t m = ToCairo(m_matrix);
        cairo_set_matrix(Cr(m_cr), &m);
    }
}

void Canvas::Save()
{
    cairo_save(Cr(m_cr));
    m_saved.push_back({m_matrix, m_clippedOut});
}

void Canvas::Restore()
{
    if (m_saved.empty())
        return;
    cairo_restore(Cr(m_cr));
    m_matrix = m_saved.back().matrix;
    m_clippedOut = m_saved.back().clippedOut;
    m_saved.pop_back();
    ApplyMatrix();
}

void Canvas::Scale(float sx, float sy)
{
    Concat(Matrix::Scale(sx, sy));
}

void Canvas::Translate(float dx, float dy)
{
    Concat(Matrix::Translate(dx, dy));
}

void Canvas::SetMatrix(const Matrix& m)
{
    m_matrix = m;
    ApplyMatrix();
}

void Canvas::Concat(const Matrix& m)
{
    SetMatrix(m_matrix.Concat(m));
}

void Canvas::ClipRect(const Rect& rect)
{
    if (!rect.IsDrawable() || !m_matrix.IsUsable()) {
        m_clippedOut = true;
        return;
    }
    cairo_t* cr = Cr(m_cr);
    const cairo_antialias_t aa = cairo_get_antialias(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_clip(cr);
    cairo_set_antialias(cr, aa);
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    if (!(x2 > x1) || !(y2 > y1))
        m_clippedOut = true;
}

void Canvas::Clear(std::uint32_t premultipliedBGRA)
{
    cairo_surface_t* surface = static_cast<cairo_surface_t*>(m_surface);
    cairo_surface_flush(surface);
    for (int y = 0; y < m_height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(m_pixels + static_cast<std::ptrdiff_t>(y) * m_stride);
        std::fill_n(row, m_width, premultipliedBGRA);
    }
    cairo_surface_mark_dirty(surface);
}

void Canvas::Shape(const Paint& paint, const void* builderPtr, const Rect* settled, const RRect* rrect)
{
    const Builder& build = *static_cast<const Builder*>(builderPtr);
    if (!CanDraw())
        return;
    cairo_t* cr = Cr(m_cr);
    const bool fill = !paint.stroke;
    if (!paint.coverageGamma && !paint.antiAlias) {
        cairo_save(cr);
        cairo_matrix_t identity;
        cairo_matrix_init_identity(&identity);
        if (SetSource(cr, paint))
            Cover(cr, paint, build, fill, identity);
        cairo_restore(cr);
        return;
    }

    // Anti-aliased coverage goes through an A8 mask of the shape's device box, drawn at kMaskColumns
    // times the width and kMaskRows times the height and averaged back: Cairo samples only 15 rows
    // per pixel and leaves steep curve ends a few levels off, which the finer mask brings within
    // 2 levels of the exact coverage on curves (3 on shallow straight edges). The mask is then
    // mapped by the gamma table and the colour laid on through it.
    cairo_save(cr);
    cairo_new_path(cr);
    build(cr);
    double x1, y1, x2, y2;
    cairo_path_extents(cr, &x1, &y1, &x2, &y2);
    cairo_new_path(cr);
    const Point corners[4] = {m_matrix.Map({float(x1), float(y1)}), m_matrix.Map({float(x2), float(y1)}),
                              m_matrix.Map({float(x1), float(y2)}), m_matrix.Map({float(x2), float(y2)})};
    double dx1 = corners[0].x, dx2 = corners[0].x, dy1 = corners[0].y, dy2 = corners[0].y;
    for (const Point& c : corners) {
        dx1 = std::min<double>(dx1, c.x);
        dx2 = std::max<double>(dx2, c.x);
        dy1 = std::min<double>(dy1, c.y);
        dy2 = std::max<double>(dy2, c.y);
    }
    double pad = 2.0;
    if (!fill) {
        const double scale = std::sqrt(std::max(std::fabs(m_matrix.xx * m_matrix.yy - m_matrix.xy * m_matrix.yx), 0.0));
        const double w = paint.strokeWidth > 0.0f ? paint.strokeWidth * std::max({std::hypot(m_matrix.xx, m_matrix.yx),
                                                                                  std::hypot(m_matrix.xy, m_matrix.yy), scale})
                                                  : 1.0;
        pad += w * 2.0 + 2.0; // miters up to the limit, square caps
    }
    // Only pixels inside the clip are laid, so the mask covers no more: a view repainted under a
    // small dirty rectangle would otherwise rasterise the whole of each of its shapes.
    cairo_matrix_t user;
    cairo_get_matrix(cr, &user);
    cairo_identity_matrix(cr);
    double cx1, cy1, cx2, cy2;
    cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
    cairo_set_matrix(cr, &user);
    const int bx = static_cast<int>(std::max({0.0, std::floor(dx1 - pad), std::floor(cx1)}));
    const int by = static_cast<int>(std::max({0.0, std::floor(dy1 - pad), std::floor(cy1)}));
    const int ex =
        static_cast<int>(std::min<double>({double(m_width), std::ceil(dx2 + pad), std::ceil(cx2)}));
    const int ey =
        static_cast<int>(std::min<double>({double(m_height), std::ceil(dy2 + pad), std::ceil(cy2)}));
    if (ex <= bx || ey <= by || !std::isfinite(dx1) || !std::isfinite(dy2)) {
        cairo_restore(cr);
        return;
    }
    const int rows = paint.antiAlias ? kMaskRows : 1;
    const int columns = paint.antiAlias ? kMaskColumns : 1;
    static const std::array<std::uint8_t, 256> identity = GammaTable(1.0f);
    const std::array<std::uint8_t, 256>& table = paint.coverageGamma ? CachedGammaTable(*paint.coverageGamma) : identity;
    const std::uint8_t settledLevel = fill ? 255 : 0;

    // Device pixels whose coverage is settled need no mask rows: only the bands round them are
    // rasterised. The box keeps a pixel of margin from the settled rectangle's edges.
    int sx1 = bx, sy1 = by, sx2 = bx, sy2 = by;
    if (settled && settled->IsDrawable() && m_matrix.xy == 0.0 && m_matrix.yx == 0.0 && m_matrix.xx > 0.0 &&
        m_matrix.yy > 0.0 && table[settledLevel] == settledLevel) {
        const Point a = m_matrix.Map({settled->left, settled->top});
        const Point z = m_matrix.Map({settled->right, settled->bottom});
        sx1 = std::clamp(static_cast<int>(std::ceil(a.x + 1.0f)), bx, ex);
        sy1 = std::clamp(static_cast<int>(std::ceil(a.y + 1.0f)), by, ey);
        sx2 = std::clamp(static_cast<int>(std::floor(z.x - 1.0f)), sx1, ex);
        sy2 = std::clamp(static_cast<int>(std::floor(z.y - 1.0f)), sy1, ey);
        if (sx2 <= sx1 || sy2 <= sy1)
            sx1 = sx2 = bx, sy1 = sy2 = by;
    }

    const int width = ex - bx;
    const int height = ey - by;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
    const std::size_t maskSize = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const Matrix device = Matrix::Scale(columns, rows).Concat(Matrix::Translate(-bx, -by));
    const Matrix toMask = device.Concat(m_matrix);

    // The bands of device pixels that are rasterised, relative to the box; the rest is settled.
    const bool split = sx2 > sx1;
    std::array<Band, 4> bands{Band{0, 0, width, sy1 - by}, Band{0, sy1 - by, sx1 - bx, sy2 - by},
                              Band{sx2 - bx, sy1 - by, width, sy2 - by}, Band{0, sy2 - by, width, height}};
    if (!split)
        bands = {Band{0, 0, width, height}, Band{}, Band{}, Band{}};

    // Only the bands of a stroke are laid on through the mask. A fill's middle is laid directly
    // only when it is large: for a small one a clip of the bands costs more than the whole mask.
    constexpr long long kDirectMiddleArea = 16384;
    const bool bandsOnly =
        split && (!fill || static_cast<long long>(sx2 - sx1) * (sy2 - sy1) >= kDirectMiddleArea);

    MaskCache& cache = ThreadMaskCache();
    MaskKey key{};
    std::uint64_t hash = 0;
    const bool cacheable = rrect && cache.capacity > 0 && !DashesUsable(paint.dashes, paint.dashPhase);
    const unsigned char* cached = nullptr;
    if (cacheable) {
        const double matrix[6] = {toMask.xx, toMask.yx, toMask.xy, toMask.yy, toMask.x0, toMask.y0};
        std::memcpy(key.matrix, matrix, sizeof matrix);
        key.size[0] = width;
        key.size[1] = height;
        key.settled[0] = sx1 - bx;
        key.settled[1] = sy1 - by;
        key.settled[2] = sx2 - bx;
        key.settled[3] = sy2 - by;
        key.samples[0] = columns;
        key.samples[1] = rows;
        const float rect[4] = {rrect->rect.left, rrect->rect.top, rrect->rect.right, rrect->rect.bottom};
        std::memcpy(key.rect, rect, sizeof rect);
        for (std::size_t i = 0; i < 4; ++i) {
            key.radii[2 * i] = rrect->radii[i].x;
            key.radii[2 * i + 1] = rrect->radii[i].y;
        }
        key.stroke = fill ? 0 : 1;
        key.antiAlias = paint.antiAlias ? 1 : 0;
        if (!fill) {
            key.strokeWidth = paint.strokeWidth;
            key.cap = static_cast<std::uint8_t>(paint.cap);
        }
        if (paint.coverageGamma) {
            key.hasGamma = 1;
            key.gamma = *paint.coverageGamma;
        }
        hash = MaskCache::Hash(key);
        cached = cache.Find(key, hash);
    }

    thread_local std::vector<unsigned char> maskData;
    const unsigned char* data = cached;
    if (!data) {
        maskData.resize(maskSize);
        // A shape whose middle is not settled is cleared and averaged only where its outline reaches.
        thread_local TouchedTiles touched;
        touched.width = width;
        touched.height = height;
        bool known = false;
        if (!split) {
            cairo_new_path(cr);
            build(cr);
            known = MarkTouched(cr, Matrix::Translate(-bx, -by).Concat(m_matrix), pad, fill, touched);
            cairo_new_path(cr);
        }
        RasteriseMask(paint, build, fill, toMask, width, height, stride, rows, columns, bands, split, table,
                      known ? &touched : nullptr, maskData.data());
        // The middle is read where the whole mask is laid (a small or a gradient fill), and may be
        // read later from a kept mask.
        const bool keep = cacheable && cache.Keeps(maskSize);
        if (keep || !bandsOnly || (fill && paint.gradient))
            for (int y = sy1; y < sy2; ++y)
                std::memset(maskData.data() + static_cast<std::ptrdiff_t>(y - by) * stride + (sx1 - bx),
                            settledLevel, static_cast<std::size_t>(sx2 - sx1));
        if (keep)
            cache.Add(key, hash, maskData.data(), maskSize);
        data = maskData.data();
    }

    // Cairo only reads the mask.
    cairo_surface_t* mask = cairo_image_surface_create_for_data(const_cast<unsigned char*>(data), CAIRO_FORMAT_A8,
                                                                width, height, stride);
    if (SetSource(cr, paint)) {
        cairo_identity_matrix(cr);
        // A fill's settled middle is whole coverage: a colour is laid on there without the mask,
        // which gives the same pixels as the mask's 255.
        const bool direct = bandsOnly && fill && !paint.gradient;
        if (direct) {
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
            cairo_new_path(cr);
            cairo_rectangle(cr, sx1, sy1, sx2 - sx1, sy2 - sy1);
            cairo_fill(cr);
        }
        if (bandsOnly && (!fill || direct)) {
            // Nothing of a stroke lands in the settled middle, and a direct fill has laid it:
            // only the bands are laid on through the mask.
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
            cairo_new_path(cr);
            for (const Band& n : bands)
                if (n.u2 > n.u1 && n.v2 > n.v1)
                    cairo_rectangle(cr, bx + n.u1, by + n.v1, n.u2 - n.u1, n.v2 - n.v1);
            cairo_clip(cr);
        }
        cairo_mask_surface(cr, mask, bx, by);
    }
    cairo_surface_finish(mask);
    cairo_surface_destroy(mask);
    cairo_restore(cr);
}

void Canvas::DrawRect(const Rect& rect, const Paint& paint)
{
    if (!rect.IsDrawable())
        return;
    const auto lay = [&](cairo_t* cr) { cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height()); };
    const Builder b = MakeBuilder(lay);
    Shape(paint, &b);
}

void Canvas::DrawRRect(const RRect& rrect, const Paint& paint)
{
    if (!rrect.rect.IsDrawable())
        return;
    const RRect r = RRect::FromRectRadii(rrect.rect, rrect.radii);
    const auto lay = [&](cairo_t* cr) { RRectPath(cr, r); };
    const Builder b = MakeBuilder(lay);
    // Inside the corners' reach the outline is far off: a fill covers it all, a stroke none of it.
    float rx = 0.0f, ry = 0.0f;
    for (const Point& p : r.radii)
        rx = std::max(rx, p.x), ry = std::max(ry, p.y);
    float reach = 0.0f;
    if (paint.stroke) {
        if (!(paint.strokeWidth > 0.0f) || !Finite(paint.strokeWidth))
            return Shape(paint, &b, nullptr, &r);
        reach = paint.strokeWidth / 2.0f;
    }
    const Rect settled{r.rect.left + rx + reach, r.rect.top + ry + reach, r.rect.right - rx - reach,
                       r.rect.bottom - ry - reach};
    Shape(paint, &b, &settled, &r);
}

void Canvas::DrawOval(const Rect& oval, const Paint& paint)
{
    if (!oval.IsDrawable())
        return;
    const auto lay = [&](cairo_t* cr) {
        cairo_new_sub_path(cr);
        CornerArc(cr, (oval.left + oval.right) / 2.0, (oval.top + oval.bottom) / 2.0, oval.Width() / 2.0,
                  oval.Height() / 2.0, 0.0, 2 * M_PI);
        cairo_close_path(cr);
    };
    const Builder b = MakeBuilder(lay);
    Shape(paint, &b);
}

void Canvas::DrawPoint(Point p, const Paint& paint)
{
    if (!Finite(p) || !m_matrix.IsUsable())
        return;
    Paint fill = paint;
    fill.stroke = false;
    const float w = paint.strokeWidth;
    if (!(w > 0.0f) || !Finite(w)) {
        // The device pixel under the point, as a quadrilateral in user space (so it lands on that
        // pixel in the coverage mask too).
        const Point d = m_matrix.Map(p);
        const float px = std::floor(d.x), py = std::floor(d.y);
        const Matrix inverse = m_matrix.Inverted();
        const Point corners[4] = {inverse.Map({px, py}), inverse.Map({px + 1, py}), inverse.Map({px + 1, py + 1}),
                                  inverse.Map({px, py + 1})};
        const auto lay = [&](cairo_t* cr) {
            cairo_move_to(cr, corners[0].x, corners[0].y);
            for (int i = 1; i < 4; ++i)
                cairo_line_to(cr, corners[i].x, corners[i].y);
            cairo_close_path(cr);
        };
        const Builder b = MakeBuilder(lay);
        Shape(fill, &b);
        return;
    }
    if (paint.cap == Cap::Round) {
        DrawOval(Rect{p.x - w / 2, p.y - w / 2, p.x + w / 2, p.y + w / 2}, fill);
        return;
    }
    DrawRect(Rect{p.x - w / 2, p.y - w / 2, p.x + w / 2, p.y + w / 2}, fill);
}

void Canvas::DrawLine(Point from, Point to, const Paint& paint)
{
    if (!Finite(from) || !Finite(to))
        return;
    Paint s = paint;
    s.stroke = true;
    const auto lay = [&](cairo_t* cr) {
        cairo_move_to(cr, from.x, from.y);
        cairo_line_to(cr, to.x, to.y);
    };
    const Builder b = MakeBuilder(lay);
    Shape(s, &b);
}

void Canvas::DrawPath(const Path& path, const Paint& paint)
{
    if (path.IsEmpty() || !path.m_finite)
        return;
    const auto lay = [&](cairo_t* cr) {
        std::size_t k = 0;
        for (Path::Verb v : path.m_verbs) {
            switch (v) {
            case Path::Verb::Move:
                cairo_move_to(cr, path.m_points[k].x, path.m_points[k].y);
                ++k;
                break;
            case Path::Verb::Line:
                cairo_line_to(cr, path.m_points[k].x, path.m_points[k].y);
                ++k;
                break;
            case Path::Verb::Cubic:
                cairo_curve_to(cr, path.m_points[k].x, path.m_points[k].y, path.m_points[k + 1].x,
                               path.m_points[k + 1].y, path.m_points[k + 2].x, path.m_points[k + 2].y);
                k += 3;
                break;
            case Path::Verb::Close:
                cairo_close_path(cr);
                break;
            }
        }
    };
    const Builder b = MakeBuilder(lay);
    Shape(paint, &b);
}

namespace {

// Paints `surface` (or its sub-rectangle `source`) stretched onto `destination` with bilinear
// sampling clamped at the source's edges.
void PaintSurface(cairo_t* cr, cairo_surface_t* surface, const Rect& source, const Rect& destination, double alpha)
{
    cairo_surface_t* sub = cairo_surface_create_for_rectangle(surface, source.left, source.top, source.Width(),
                                                              source.Height());
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(sub);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, source.Width() / destination.Width(), source.Height() / destination.Height());
    cairo_matrix_translate(&m, -destination.left, -destination.top);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_save(cr);
    cairo_set_source(cr, pattern);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_new_path(cr);
    cairo_rectangle(cr, destination.left, destination.top, destination.Width(), destination.Height());
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(sub);
}

Image TintedFor(const Image& image, const Paint& paint)
{
    return paint.tint ? image.Tinted(*paint.tint) : image;
}

} // namespace

void Canvas::DrawImageRect(const Image& image, const Rect& source, const Rect& destination, const Paint& paint)
{
    if (image.IsEmpty() || !destination.IsDrawable() || !source.IsDrawable() || !CanDraw())
        return;
    // Clipped to the image; the destination shrinks in proportion.
    const Rect within{std::max(source.left, 0.0f), std::max(source.top, 0.0f),
                      std::min(source.right, static_cast<float>(image.Width())),
                      std::min(source.bottom, static_cast<float>(image.Height()))};
    if (!within.IsDrawable())
        return;
    const float sx = destination.Width() / source.Width(), sy = destination.Height() / source.Height();
    const Rect dst{destination.left + (within.left - source.left) * sx, destination.top + (within.top - source.top) * sy,
                   destination.right - (source.right - within.right) * sx,
                   destination.bottom - (source.bottom - within.bottom) * sy};
    if (!dst.IsDrawable())
        return;
    const Image drawn = TintedFor(image, paint);
    PaintSurface(Cr(m_cr), static_cast<cairo_surface_t*>(drawn.Surface()), within, dst,
                 ((paint.colour >> 24) & 0xFF) / 255.0);
}

void Canvas::DrawImageLattice(const Image& image, const std::vector<int>& xDivs, const std::vector<int>& yDivs,
                              const Rect& destination, const Paint& paint)
{
    if (image.IsEmpty() || !destination.IsDrawable() || !CanDraw())
        return;
    struct Span {
        float src0, src1, dst0, dst1;
    };
    // Intervals alternate fixed (even) and stretched (odd); fixed ones keep their size unless
    // together they do not fit, when they shrink and the stretched ones vanish.
    auto spans = [](const std::vector<int>& divs, int size, float d0, float d1) {
        std::vector<int> edges{0};
        for (int d : divs)
            edges.push_back(std::clamp(d, edges.back(), size));
        edges.push_back(size);
        float fixed = 0.0f, stretch = 0.0f;
        for (std::size_t i = 0; i + 1 < edges.size(); ++i)
            (i % 2 == 0 ? fixed : stretch) += static_cast<float>(edges[i + 1] - edges[i]);
        const float room = d1 - d0;
        const float fixedScale = fixed > room ? room / fixed : 1.0f;
        const float stretchScale = stretch > 0.0f && fixed < room ? (room - fixed) / stretch : 0.0f;
        std::vector<Span> out;
        float at = d0;
        for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
            const float len = static_cast<float>(edges[i + 1] - edges[i]);
            const float drawn = len * (i % 2 == 0 ? fixedScale : stretchScale);
            out.push_back({static_cast<float>(edges[i]), static_cast<float>(edges[i + 1]), at, at + drawn});
            at += drawn;
        }
        return out;
    };
    const Image drawn = TintedFor(image, paint);
    cairo_surface_t* surface = static_cast<cairo_surface_t*>(drawn.Surface());
    const double alpha = ((paint.colour >> 24) & 0xFF) / 255.0;
    for (const Span& row : spans(yDivs, image.Height(), destination.top, destination.bottom))
        for (const Span& col : spans(xDivs, image.Width(), destination.left, destination.right)) {
            const Rect src{col.src0, row.src0, col.src1, row.src1};
            const Rect dst{col.dst0, row.dst0, col.dst1, row.dst1};
            if (src.IsDrawable() && dst.IsDrawable())
                PaintSurface(Cr(m_cr), surface, src, dst, alpha);
        }
}

void Canvas::DrawGlyphRun(const Font& font, const ShapedRun& run, Point origin, const Paint& paint)
{
    if (!font.GetFace() || run.glyphs.empty() || !(font.Size() > 0.0f) || !Finite(origin) || !CanDraw())
        return;
    auto* face = static_cast<cairo_font_face_t*>(font.GetFace()->CairoFace());
    if (!face)
        return;
    cairo_t* cr = Cr(m_cr);
    cairo_save(cr);
    if (SetSource(cr, paint)) {
        const Matrix& m = m_matrix;
        const double sx = m.xx * font.Size(), sy = m.yy * font.Size();
        if (m.xy == 0.0 && m.yx == 0.0 && sx > 0.0 && sy > 0.0 && sx <= kMaxMaskedGlyphSize && sy <= kMaxMaskedGlyphSize) {
            std::vector<GlyphPlace>& places = ThreadGlyphPlaces();
            places.clear();
            for (const ShapedRun::Glyph& g : run.glyphs) {
                const Point p = m.Map({origin.x + g.x, origin.y + g.y});
                if (Finite(p))
                    places.push_back({g.index, p.x, p.y});
            }
            LayGlyphMasks(cr, face, font.GetFace()->Serial(), sx, sy, places, m_width, m_height);
        } else {
            // Turned, mirrored or very large text: its outlines, filled where they fall.
            cairo_set_font_face(cr, face);
            cairo_set_font_size(cr, font.Size());
            cairo_font_options_t* options = GlyphOptions();
            cairo_set_font_options(cr, options);
            cairo_font_options_destroy(options);
            std::vector<cairo_glyph_t> glyphs(run.glyphs.size());
            for (std::size_t i = 0; i < glyphs.size(); ++i)
                glyphs[i] = {run.glyphs[i].index, origin.x + run.glyphs[i].x, origin.y + run.glyphs[i].y};
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
            cairo_new_path(cr);
            cairo_glyph_path(cr, glyphs.data(), static_cast<int>(glyphs.size()));
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
}

} // namespace Draw2D
