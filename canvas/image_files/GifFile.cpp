/*
 * Converts between GIF bytes and a GifFile, which holds the screen settings and a list of blocks
 * in stream order. For writing, Encode lays out all blocks in a byte vector and sends pixels
 * through LzwEncoder; the result then goes to an open stream or replaces a file. For reading, Read
 * takes the header and walks the blocks, while ReadImage checks sizes against a budget shared by
 * all images before LzwDecoder fills the rows. The encoder and decoder must widen their codes at
 * the same point, or everything after it is misread. The last functions search loaded blocks for
 * an image to show, its colour table and its transparent index.
 */
#include "canvas/image_files/GifFile.h"

#include "XqBase/Util/File.h"
#include "canvas/draw/ImageLimits.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace UI::Gif {
namespace {

// The largest value that fits the format's widest code, 12 bits.
constexpr int kMaxCode = 4095;

// Rows in the order they are stored: interlaced images in the four GIF passes.
std::vector<int> RowOrder(int height, bool interlaced)
{
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    // With a height of 10 the passes give rows 0 8, then 4, then 2 6, then 1 3 5 7 9. Writing and
    // reading share this order, so each row appears exactly once.
    static constexpr int start[4] = {0, 4, 2, 1};
    static constexpr int step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass])
            order.push_back(y);
    return order;
}

// The encoded file is built in memory, so that it reaches the disk in one replacement.
using Bytes = std::vector<std::uint8_t>;

void PutByte(Bytes& out, int byte)
{
    out.push_back(static_cast<std::uint8_t>(byte));
}

void PutBytes(Bytes& out, const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + count);
}

// Stores the low 16 bits, low byte first, as GIF numbers are laid out.
void Put16(Bytes& out, int v)
{
    PutByte(out, v & 0xFF);
    PutByte(out, (v >> 8) & 0xFF);
}

void PutTable(Bytes& out, const GifColorTable& table)
{
    const std::size_t bytes = std::min(table.rgb.size(), static_cast<std::size_t>(table.count) * 3);
    if (bytes > 0)
        PutBytes(out, table.rgb.data(), bytes);
}

void PutSubBlocks(Bytes& out, const std::vector<GifSubBlock>& subBlocks)
{
    for (const GifSubBlock& s : subBlocks) {
        // The length has to fit one byte, so a longer sub-block is cut to its first 255 bytes. An
        // empty one is left out because a length of 0 would end the chain early.
        const std::size_t n = std::min<std::size_t>(s.data.size(), 255);
        if (n == 0)
            continue;
        PutByte(out, static_cast<int>(n));
        PutBytes(out, s.data.data(), n);
    }
    PutByte(out, 0);
}

// Compresses pixels into GIF codes by always extending the longest string already known. The
// constructor writes the code size and a clear code, Add takes one pixel at a time, and Finish
// must be called once at the end to flush what is pending. With a code size of 2, the pixels 1 1 1
// 1 become the codes 4 (clear), 1, 6, 1, 5 (end).
class LzwEncoder {
public:
    LzwEncoder(Bytes& out, int minCodeSize) : m_out(out), m_min(minCodeSize)
    {
        m_clear = 1 << m_min;
        m_end = m_clear + 1;
        // Reset sets the code width, which Output needs for the clear code below.
        Reset();
        PutByte(m_out, m_min);
        Output(m_clear);
    }

    void Add(int p)
    {
        if (m_prefix < 0) {
            m_prefix = p;
            return;
        }
        // A known string's code and the next pixel make up the key. Pixel 1 followed by 2 gives 1
        // * 256 + 2 = 258.
        const std::uint32_t key = static_cast<std::uint32_t>(m_prefix) * 256 + static_cast<std::uint32_t>(p);
        if (const int code = Find(key); code >= 0) {
            m_prefix = code;
            return;
        }
        // The string stops being extendable here: its code goes out, and the longer string is
        // stored only afterwards. Output checks the width against m_next, so storing first would
        // widen one code too early.
        Output(m_prefix);
        m_prefix = p;
        // Code 4095 is never assigned. Once 4094 is taken, the next unknown string brings a clear
        // code and an empty table, while the current pixel stays pending as the start of a new
        // string.
        if (m_next < kMaxCode) {
            Store(key, m_next);
            ++m_next;
        } else {
            Output(m_clear);
            Reset();
        }
    }

    void Finish()
    {
        if (m_prefix >= 0)
            Output(m_prefix);
        Output(m_end);
        // Output leaves at most 7 bits behind; they go out as one last byte padded with zeros.
        while (m_bitCount > 0) {
            EmitCodeByte(m_bits & 0xFF);
            m_bits >>= 8;
            m_bitCount = std::max(0, m_bitCount - 8);
        }
        if (m_count > 0) {
            PutByte(m_out, m_count);
            PutBytes(m_out, m_buffer.data(), static_cast<std::size_t>(m_count));
        }
        PutByte(m_out, 0);
    }

private:
    void Reset()
    {
        // With a code size of 2, clear is 4, end is 5, the first free code is 6, and codes start 3
        // bits wide with a limit of 8.
        m_next = m_end + 1;
        m_width = m_min + 1;
        m_limit = 1 << m_width;
        m_hash.fill(0xFFFFFFFFu);
    }

    static int Home(std::uint32_t key) { return static_cast<int>((key ^ (key >> 12)) & 0x1FFF); }

    int Find(std::uint32_t key) const
    {
        // Probes onward from the home slot and wraps at 8192. Fewer than 4096 codes are ever
        // stored between resets, so an empty slot always ends the search.
        for (int slot = Home(key);; slot = (slot + 1) & 0x1FFF) {
            const std::uint32_t e = m_hash[static_cast<std::size_t>(slot)];
            if (e == 0xFFFFFFFFu)
                return -1;
            if ((e >> 12) == key)
                return static_cast<int>(e & 0xFFF);
        }
    }

    void Store(std::uint32_t key, int code)
    {
        int slot = Home(key);
        while (m_hash[static_cast<std::size_t>(slot)] != 0xFFFFFFFFu)
            slot = (slot + 1) & 0x1FFF;
        // The key takes the upper 20 bits and the code the lower 12: key 258 with code 6 is stored
        // as 1056774. The empty mark would need code 4095, which is never stored, so no entry can
        // look empty.
        m_hash[static_cast<std::size_t>(slot)] = key * 4096 + static_cast<std::uint32_t>(code);
    }

    void Output(int code)
    {
        // Codes are packed from the lowest bit up. At most 7 bits are left from before, so with a
        // 12-bit code 19 of the 32 bits are in use.
        m_bits |= static_cast<std::uint32_t>(code) << m_bitCount;
        m_bitCount += m_width;
        while (m_bitCount >= 8) {
            EmitCodeByte(m_bits & 0xFF);
            m_bits >>= 8;
            m_bitCount -= 8;
        }
        // Widens after the code is written, once m_next reaches the limit. With a limit of 8, the
        // code written while m_next is 8 still has 3 bits and the following one has 4.
        if (m_next >= m_limit && code <= kMaxCode) {
            ++m_width;
            m_limit <<= 1;
        }
    }

    void EmitCodeByte(std::uint32_t byte)
    {
        // A full buffer is written only when another byte arrives. Finish therefore finds 1 to 255
        // bytes after any output and never writes an empty sub-block ahead of the terminator.
        if (m_count == 255) {
            PutByte(m_out, 255);
            PutBytes(m_out, m_buffer.data(), 255);
            m_count = 0;
        }
        m_buffer[static_cast<std::size_t>(m_count++)] = static_cast<std::uint8_t>(byte);
    }

    Bytes& m_out;
    int m_min;
    int m_clear = 0;
    int m_end = 0;
    int m_next = 0;
    int m_width = 0;
    int m_limit = 0;
    // Code of the string matched so far but not yet written; -1 until the first pixel arrives.
    int m_prefix = -1;
    std::uint32_t m_bits = 0;
    int m_bitCount = 0;
    int m_count = 0;
    std::array<std::uint8_t, 256> m_buffer{};
    std::array<std::uint32_t, 8192> m_hash{};
};

void PutImage(Bytes& out, const GifImage& image)
{
    Put16(out, image.left);
    Put16(out, image.top);
    Put16(out, image.width);
    Put16(out, image.height);
    int packed = (image.localTable ? 0x80 : 0) | (image.interlaced ? 0x40 : 0) | (image.sorted ? 0x20 : 0) |
                 ((image.reserved & 3) << 3);
    if (image.localTable && image.bits >= 1)
        packed |= (image.bits - 1) & 7;
    PutByte(out, packed);
    if (image.localTable)
        PutTable(out, image.table);

    // The format's smallest code size is 2, even for two-colour images. Pixels have to stay below
    // 1 << size, since larger values would collide with the clear and end codes: at size 2, a
    // pixel of 4 would read as clear.
    LzwEncoder encoder(out, std::max(2, image.bits));
    for (int y : RowOrder(image.height, image.interlaced != 0)) {
        if (static_cast<std::size_t>(y) >= image.rows.size())
            break;
        const std::vector<std::uint8_t>& row = image.rows[static_cast<std::size_t>(y)];
        const std::size_t n = std::min(row.size(), static_cast<std::size_t>(std::max(0, image.width)));
        for (std::size_t x = 0; x < n; ++x)
            encoder.Add(row[x]);
    }
    encoder.Finish();
}

// Reads bytes as the format's reader expects: past the end of the stream every byte is 0.
struct Reader {
    std::FILE* f;

    int Byte()
    {
        const int c = std::fgetc(f);
        return c == EOF ? 0 : c;
    }
    int Word()
    {
        const int lo = std::fgetc(f);
        const int hi = std::fgetc(f);
        return lo == EOF || hi == EOF ? 0 : lo | (hi << 8);
    }
    void Bytes(std::uint8_t* out, std::size_t n)
    {
        const std::size_t got = std::fread(out, 1, n, f);
        // Clears what fread did not deliver, so callers never see uninitialised bytes from a
        // truncated stream.
        std::memset(out + got, 0, n - got);
    }
    void Table(GifColorTable& table, int bits)
    {
        table.count = 1 << bits;
        table.rgb.assign(static_cast<std::size_t>(table.count) * 3, 0);
        Bytes(table.rgb.data(), table.rgb.size());
    }
    void SkipSubBlocks()
    {
        std::uint8_t skip[255];
        for (int size = Byte(); size != 0; size = Byte()) {
            if (std::feof(f))
                return;
            Bytes(skip, static_cast<std::size_t>(size));
        }
    }
};

// Expands GIF codes into rows, mirroring LzwEncoder. The caller reads the code size byte first,
// then calls DecodeRow for the rows in stored order and SkipRest once. Bits, table and leftover
// pixels carry over between rows, because a code's string may run across a row end.
class LzwDecoder {
public:
    LzwDecoder(Reader& in, int minCodeSize) : m_in(in), m_min(minCodeSize)
    {
        m_clear = 1 << m_min;
        m_end = m_clear + 1;
        Reset();
    }

    void DecodeRow(std::uint8_t* row, int width)
    {
        int x = 0;
        // Pixels that did not fit the previous row come first.
        while (m_depth > 0 && x < width)
            row[x++] = m_stack[static_cast<std::size_t>(--m_depth)];
        while (x < width) {
            // Past the end of the data only zero bits would follow, and the rows start as zeros:
            // a short file announcing a large image is not decoded pixel by pixel to its end.
            if (m_finished && m_bitCount < m_width)
                return;
            const int code = ReadCode();
            if (code == m_clear) {
                Reset();
                continue;
            }
            if (code == m_end) {
                // Returning early here or below leaves the rest of the row at the zeros it was
                // allocated with.
                return; // accepted with one pixel left (that pixel stays 0) or not: the row ends
            }
            if (code > kMaxCode)
                return;
            int first = 0;
            if (code < m_clear || (code > m_end && m_prefix[static_cast<std::size_t>(code)] != kNone)) {
                first = Expand(code);
            } else {
                // Not yet defined: only the string being defined right now may appear.
                if (code != m_next - 2 || m_last == kNone)
                    return;
                // The string is the previous one followed by its own first byte. In the codes 4,
                // 1, 6, code 6 arrives before it is defined and becomes 1 1. The stack pops in
                // reverse, so the final byte is pushed first.
                const int lastFirst = FirstByte(m_last);
                Push(static_cast<std::uint8_t>(lastFirst));
                Expand(m_last);
                first = lastFirst;
            }
            // The first code after a clear has no predecessor and defines nothing. Once 4095 is
            // passed the table stays as it is until the next clear.
            if (m_last != kNone && m_next - 2 >= 0 && m_next - 2 <= kMaxCode) {
                m_prefix[static_cast<std::size_t>(m_next - 2)] = static_cast<std::uint16_t>(m_last);
                m_suffix[static_cast<std::size_t>(m_next - 2)] = static_cast<std::uint8_t>(first);
            }
            m_last = code;
            while (m_depth > 0 && x < width)
                row[x++] = m_stack[static_cast<std::size_t>(--m_depth)];
        }
    }

    void SkipRest()
    {
        // Moves past unread sub-blocks so that Read finds the next block's introducer. When
        // m_finished is set the terminator has already been consumed, and skipping would eat into
        // the following block.
        if (!m_finished)
            m_in.SkipSubBlocks();
    }

private:
    // Lies above every 12-bit code, so it can stand for both an undefined entry and a missing
    // previous code.
    static constexpr std::uint16_t kNone = 4098;

    void Reset()
    {
        m_next = m_clear + 2;
        m_width = m_min + 1;
        m_limit = 1 << m_width;
        m_last = kNone;
        m_prefix.fill(kNone);
    }

    void Push(std::uint8_t v)
    {
        if (m_depth < static_cast<int>(m_stack.size()))
            m_stack[static_cast<std::size_t>(m_depth++)] = v;
    }

    // Pushes the code's string (last byte first) and returns its first byte.
    int Expand(int code)
    {
        int steps = 0;
        // Each prefix leads to a shorter string until a plain pixel value is reached. The step
        // limit bounds the walk whatever the table holds.
        while (code > m_end && code <= kMaxCode && steps < kMaxCode) {
            Push(m_suffix[static_cast<std::size_t>(code)]);
            code = m_prefix[static_cast<std::size_t>(code)];
            ++steps;
        }
        const int first = code < m_clear ? code : 0;
        Push(static_cast<std::uint8_t>(first));
        return first;
    }

    int FirstByte(int code) const
    {
        int steps = 0;
        while (code > m_end && code <= kMaxCode && steps < kMaxCode) {
            code = m_prefix[static_cast<std::size_t>(code)];
            ++steps;
        }
        return code < m_clear ? code : 0;
    }

    int NextByte()
    {
        if (m_pos < m_len)
            return m_buffer[static_cast<std::size_t>(m_pos++)];
        if (m_finished)
            return 0;
        // Sub-block boundaries can fall inside a code, so the refill happens here, out of sight of
        // ReadCode. A zero length or the end of the file sets m_finished, and from then on zeros
        // are returned.
        const int size = m_in.Byte();
        if (size == 0 || std::feof(m_in.f)) {
            m_finished = true;
            return 0;
        }
        m_in.Bytes(m_buffer.data(), static_cast<std::size_t>(size));
        m_len = size;
        m_pos = 0;
        return m_buffer[static_cast<std::size_t>(m_pos++)];
    }

    int ReadCode()
    {
        while (m_bitCount < m_width) {
            m_bits |= static_cast<std::uint32_t>(NextByte()) << m_bitCount;
            m_bitCount += 8;
        }
        const int code = static_cast<int>(m_bits & ((1u << m_width) - 1));
        m_bits >>= m_width;
        m_bitCount -= m_width;
        ++m_next;
        // The count runs one ahead of the encoder's, hence > where the encoder has >=. At code
        // size 2, the third code after a clear makes m_next 9, past the limit of 8, and the fourth
        // is read with 4 bits. The width stays at 12 once it gets there.
        if (m_next > m_limit && m_width < 12) {
            ++m_width;
            m_limit <<= 1;
        }
        return code;
    }

    Reader& m_in;
    int m_min;
    int m_clear = 0;
    int m_end = 0;
    int m_next = 0;
    int m_width = 0;
    int m_limit = 0;
    int m_last = kNone;
    int m_depth = 0;
    std::uint32_t m_bits = 0;
    int m_bitCount = 0;
    bool m_finished = false;
    int m_pos = 0;
    int m_len = 0;
    std::array<std::uint8_t, 256> m_buffer{};
    // Holds the longest push for one code: up to 4095 suffixes, the first byte, and the extra byte
    // of a not yet defined code. The stack is empty before each new code is read.
    std::array<std::uint8_t, 4100> m_stack{};
    std::array<std::uint8_t, 4096> m_suffix{};
    std::array<std::uint16_t, 4096> m_prefix{};
};

bool ReadImage(Reader& in, GifImage& image, std::int64_t& byteBudget)
{
    image.left = in.Word();
    image.top = in.Word();
    image.width = in.Word();
    image.height = in.Word();
    const int packed = in.Byte();
    image.localTable = (packed >> 7) & 1;
    image.interlaced = (packed >> 6) & 1;
    image.sorted = (packed >> 5) & 1;
    image.reserved = (packed >> 3) & 3;
    // Without a local table, image.bits is not taken from the stream.
    if (image.localTable) {
        image.bits = (packed & 7) + 1;
        in.Table(image.table, image.bits);
    }
    const int minCodeSize = in.Byte();
    // Outside files: the rows are allocated from the header, so both are checked first. Each row
    // costs its vector as well as its pixels, so an image of empty rows still spends the budget.
    const std::int64_t bytes =
        (static_cast<std::int64_t>(image.width) + static_cast<std::int64_t>(sizeof(image.rows[0]))) * image.height;
    // An image with a zero side is checked as if that side were 1, so emptiness alone does not
    // refuse it.
    const bool sidesAllowed = IsDecodableImageSize(std::max(image.width, 1), std::max(image.height, 1), 1);
    // A code size of 11 starts with 12-bit codes, the widest there are. Where a vector takes 24
    // bytes, an image of 100 × 50 costs (100 + 24) * 50 = 6200 bytes of the budget.
    if (minCodeSize > 11 || !sidesAllowed || bytes > byteBudget)
        return false;
    byteBudget -= bytes;
    image.rows.assign(static_cast<std::size_t>(image.height),
                      std::vector<std::uint8_t>(static_cast<std::size_t>(image.width), 0));
    LzwDecoder decoder(in, minCodeSize);
    for (int y : RowOrder(image.height, image.interlaced != 0))
        decoder.DecodeRow(image.rows[static_cast<std::size_t>(y)].data(), image.width);
    decoder.SkipRest();
    return true;
}

// Returns false only when ReadImage refuses an image; the blocks read before it stay in file. A
// stream without the GIF signature returns true with no blocks, so callers that care must check
// the signature themselves.
bool Read(std::FILE* stream, GifFile& file, bool firstImageOnly)
{
    Reader in{stream};
    std::memset(file.signature, 0, sizeof file.signature);
    for (int i = 0; i < 6; ++i)
        file.signature[i] = static_cast<char>(in.Byte());
    if (std::strncmp(file.signature, "GIF", 3) != 0)
        return true;

    GifScreen& s = file.screen;
    s.width = in.Word();
    s.height = in.Word();
    const int packed = in.Byte();
    s.globalTable = (packed >> 7) & 1;
    s.colorResolution = ((packed >> 4) & 7) + 1;
    s.sorted = (packed >> 3) & 1;
    s.globalBits = (packed & 7) + 1;
    s.background = in.Byte();
    s.aspect = in.Byte();
    if (s.globalTable)
        in.Table(s.table, s.globalBits);

    // One budget covers the whole file, so many small images are limited just as one large image
    // is.
    std::int64_t budget = static_cast<std::int64_t>(kMaxDecodedImageBytes);
    for (;;) {
        const int introducer = in.Byte();
        if (introducer == kGifImageBlock) {
            GifBlock block;
            block.type = kGifImageBlock;
            block.image = std::make_unique<GifImage>();
            if (!ReadImage(in, *block.image, budget))
                return false;
            file.blocks.push_back(std::move(block));
            if (firstImageOnly)
                return true;
        } else if (introducer == kGifExtensionBlock) {
            // Application extensions arrive here as well, with their identifier as the first
            // sub-block. Encode writes that form back as the same bytes as an appExtension.
            GifBlock block;
            block.type = kGifExtensionBlock;
            block.extension = std::make_unique<GifExtension>();
            block.extension->label = in.Byte();
            for (int size = in.Byte(); size != 0 && !std::feof(stream); size = in.Byte()) {
                GifSubBlock sub;
                sub.data.resize(static_cast<std::size_t>(size));
                in.Bytes(sub.data.data(), sub.data.size());
                block.extension->subBlocks.push_back(std::move(sub));
            }
            file.blocks.push_back(std::move(block));
        } else {
            // The trailer, an unknown introducer, and the 0 that Byte gives at the end of the
            // stream all end the file normally.
            return true;
        }
    }
}

} // namespace

std::unique_ptr<GifFile> GifNewFile()
{
    auto file = std::make_unique<GifFile>();
    // The seventh byte is the terminating zero, which Encode relies on to find the signature's
    // length.
    std::memcpy(file->signature, "GIF89a", 7);
    return file;
}

namespace {

Bytes Encode(const GifFile& file)
{
    Bytes out;
    PutBytes(out, file.signature, strnlen(file.signature, sizeof file.signature));
    const GifScreen& s = file.screen;
    Put16(out, s.width);
    Put16(out, s.height);
    // Resolution and table size are stored less one. Eight bits for both with a global table give
    // 0x80 | 0x70 | 7 = 0xF7.
    int packed = (s.globalTable ? 0x80 : 0) | (((s.colorResolution - 1) & 7) << 4) | (s.sorted ? 0x08 : 0);
    if (s.globalBits >= 1)
        packed |= (s.globalBits - 1) & 7;
    PutByte(out, packed);
    PutByte(out, s.background & 0xFF);
    PutByte(out, s.aspect & 0xFF);
    if (s.globalTable)
        PutTable(out, s.table);

    for (const GifBlock& block : file.blocks) {
        // The block type doubles as the introducer byte that Read compares against, so its
        // constants must keep the format's values.
        PutByte(out, block.type & 0xFF);
        if (block.image)
            PutImage(out, *block.image);
        if (block.extension) {
            PutByte(out, block.extension->label & 0xFF);
            PutSubBlocks(out, block.extension->subBlocks);
        }
        if (const GifAppExtension* app = block.appExtension.get()) {
            PutByte(out, app->label & 0xFF);
            PutByte(out, static_cast<int>(app->identifier.size() & 0xFF));
            PutBytes(out, app->identifier.data(), app->identifier.size() & 0xFF);
            PutSubBlocks(out, app->subBlocks);
        }
    }
    PutByte(out, 0x3B);
    return out;
}

} // namespace

void GifWriteStream(std::FILE* f, const GifFile& file)
{
    const Bytes bytes = Encode(file);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
}

// With a null file the replacement has no content.
void GifWriteFile(const std::string& path, const GifFile* file)
{
    // Replaced whole: a full disk or a crash leaves the previous file as it was.
    const Bytes bytes = file ? Encode(*file) : Bytes();
    (void)Util::File::ReplaceFile(FilePath(XqCore::Private::String(path)),
                                  [&](Util::File& out) { return out.Write(bytes); });
}

bool GifReadStream(std::FILE* stream, GifFile& file) { return Read(stream, file, false); }

// Blocks ahead of the image, such as its control extension, are kept; nothing after the image is
// read.
bool GifReadFirstImage(std::FILE* stream, GifFile& file) { return Read(stream, file, true); }

std::unique_ptr<GifFile> GifReadFile(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return nullptr;
    auto file = std::make_unique<GifFile>();
    const bool accepted = GifReadStream(f, *file);
    std::fclose(f);
    // GifReadStream accepts a stream that is not a GIF, so the signature is tested again here.
    if (!accepted || std::strncmp(file->signature, "GIF", 3) != 0)
        return nullptr;
    return file;
}

// The block number counts from 1. The block must be a graphic control extension with a single
// 4-byte sub-block whose lowest flag bit is set; otherwise index is left untouched.
bool GifTransparentIndex(const GifFile& file, int block, int& index)
{
    if (block < 1 || block > static_cast<int>(file.blocks.size()))
        return false;
    const GifExtension* e = file.blocks[static_cast<std::size_t>(block - 1)].extension.get();
    if (!e || e->label != 0xF9 || e->subBlocks.size() != 1)
        return false;
    const std::vector<std::uint8_t>& d = e->subBlocks[0].data;
    if (d.size() != 4 || !(d[0] & 1))
        return false;
    index = d[3];
    return true;
}

// Prefers the first image with its own colour table, even over an earlier one without. Only if
// there is none does the first image with the global table count. The pointers in shown refer into
// file, so file must outlive them and keep its blocks unchanged.
bool GifFirstImage(const GifFile& file, GifShownImage& shown)
{
    shown = {};
    int found = -1;
    for (std::size_t i = 0; i < file.blocks.size() && found < 0; ++i)
        if (const GifImage* image = file.blocks[i].image.get(); image && image->localTable) {
            shown.image = image;
            shown.table = &image->table;
            found = static_cast<int>(i);
        }
    if (found < 0 && file.screen.globalTable)
        for (std::size_t i = 0; i < file.blocks.size() && found < 0; ++i)
            if (const GifImage* image = file.blocks[i].image.get()) {
                shown.image = image;
                shown.table = &file.screen.table;
                found = static_cast<int>(i);
            }
    if (found < 0)
        return false;
    // found counts from 0 and the callee from 1, so this asks about the block just before the
    // image. With loop, control and image at 0, 1 and 2, found is 2 and the control at 1 is
    // examined. An image at 0 has no block before it and gets false.
    shown.transparent = GifTransparentIndex(file, found, shown.transparentIndex);
    return true;
}

} // namespace UI::Gif
