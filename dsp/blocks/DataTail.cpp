/*
 * Keeps a run of samples per channel, with m_fill as both the number held and the next write
 * position. Setup sizes the buffers to length plus extra, Write appends, and Advance, Drop and
 * PopFront take samples from the front and move the rest down. DataTailCirc uses the same storage
 * as a ring, where m_fill wraps and samples stay in place. Save and Load turn the contents into a
 * byte record and back. Every change of buffer size must be followed by RefreshPointers, since the
 * other methods work through the cached pointers.
 */
#include "dsp/blocks/DataTail.h"

#include <algorithm>
#include <cstring>

namespace DSP {
namespace {

void PutInt(std::uint8_t* out, std::int32_t v)
{
    // Shifting unsigned values byte by byte gives the same record on any host: 258 is stored as 2,
    // 1, 0, 0.
    const std::uint32_t u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(u >> (8 * i));
    }
}

std::int32_t GetInt(const std::uint8_t* in)
{
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) {
        u |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    }
    return static_cast<std::int32_t>(u);
}

// Little-endian floats, as the record stores them.
void PutFloat(std::uint8_t* out, float f)
{
    std::uint32_t u;
    // Copies the bits; reading a float through an integer pointer would be undefined behaviour.
    std::memcpy(&u, &f, 4);
    PutInt(out, static_cast<std::int32_t>(u));
}

float GetFloat(const std::uint8_t* in)
{
    const std::uint32_t u = static_cast<std::uint32_t>(GetInt(in));
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// The records are refused above this many samples in all, so a stored header cannot ask for
// an allocation beyond 1 GiB.
constexpr std::uint64_t kMaxLoadedSamples = 1ull << 28;

} // namespace

DataTail::DataTail(std::int32_t channels, std::int32_t length)
{
    Setup(channels, 0, length, 0, true);
}

DataTail::DataTail(std::int32_t channels, std::int32_t length, std::int32_t extra)
{
    Setup(channels, 0, length, extra, true);
}

DataTail& DataTail::operator=(const DataTail& other)
{
    if (this != &other) {
        CopyFrom(other);
    }
    return *this;
}

std::uint32_t DataTail::Total() const
{
    // Added in 64 bits so that the sum cannot overflow; a negative sum counts as an empty buffer.
    const std::int64_t total = static_cast<std::int64_t>(m_length) + m_extra;
    return total > 0 ? static_cast<std::uint32_t>(total) : 0;
}

void DataTail::RefreshPointers()
{
    for (std::int32_t c = 0; c < m_channels; ++c) {
        IPP::Vector<float>& b = m_buffers[static_cast<std::size_t>(c)];
        m_pointers[static_cast<std::size_t>(c)] = b.empty() ? nullptr : b.data();
    }
}

void DataTail::Setup(std::int32_t channels, std::int32_t sampleRate, std::int32_t length, std::int32_t extra,
                     bool reset)
{
    m_channels = std::max(channels, 0);
    m_sampleRate = sampleRate;
    m_length = length;
    m_extra = extra;
    const auto count = static_cast<std::size_t>(m_channels);
    m_pointers.resize(count);
    // The list of buffers only grows. With fewer channels the surplus buffers stay allocated, and
    // loops must stop at m_channels rather than at the size of the list.
    if (m_buffers.size() < count) {
        m_buffers.resize(count);
    }
    for (std::size_t c = 0; c < count; ++c) {
        m_buffers[c].resize(Total());
    }
    RefreshPointers();
    m_offsetPointers.resize(count);
    // Without a reset m_fill keeps its old value, so callers that pass false set it themselves.
    if (reset) {
        Reset();
    }
}

std::int32_t DataTail::SetupFull(std::int32_t channels, std::int32_t sampleRate, std::int32_t length,
                                 std::int32_t extra, bool reset)
{
    Setup(channels, sampleRate, length, extra, reset);
    // Counts the whole buffer as held, whatever it contains, where a reset alone would count only
    // the extra part.
    m_fill = static_cast<std::int32_t>(Total());
    return m_fill;
}

void DataTail::ReserveChannels(std::int32_t channels, std::int32_t samples)
{
    m_channels = std::max(channels, 0);
    const auto count = static_cast<std::size_t>(m_channels);
    m_pointers.resize(count);
    if (m_buffers.size() < count) {
        m_buffers.resize(count);
    }
    for (std::size_t c = 0; c < count; ++c) {
        m_buffers[c].reserve(static_cast<std::size_t>(std::max(samples, 0)));
        if (m_buffers[c].empty()) {
            // RefreshPointers yields null for an empty buffer; one element gives each channel a
            // usable pointer.
            m_buffers[c].push_back(0.0f);
        }
    }
    m_offsetPointers.resize(count);
    RefreshPointers();
}

void DataTail::SetLength(std::int32_t length)
{
    if (static_cast<std::int64_t>(length) + m_extra < 1) {
        length = 1;
    }
    // Without extra there is nothing to carry over, so a plain reset will do.
    if (m_extra == 0) {
        Setup(m_channels, m_sampleRate, length, 0, true);
        return;
    }
    // The first m_extra samples survive a change of length. They go through a temporary because
    // the reset in Setup overwrites the buffers. If they fit the new size, Write leaves m_fill at
    // m_extra again, as after a reset.
    DataTail saved;
    saved.Setup(m_channels, m_sampleRate, m_extra, 0, false);
    saved.m_fill = 0;
    const std::uint32_t keep =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(std::max(m_extra, 0)), Total());
    saved.Write(m_pointers.data(), keep);
    Setup(m_channels, m_sampleRate, length, m_extra, true);
    m_fill = 0;
    Write(saved.m_pointers.data(), std::min(keep, Total()));
}

// Adds or removes samples at the front so that the newest ones stay at the end. With 10 held,
// going from extra 4 to 6 puts 2 zeros in front and leaves a fill of 12; going from 6 to 4 drops
// the 2 oldest and leaves 8.
void DataTail::SetExtra(std::int32_t extra)
{
    const std::int32_t oldExtra = m_extra;
    const std::uint32_t held = static_cast<std::uint32_t>(std::max(m_fill, 0));
    DataTail saved;
    saved.Setup(m_channels, m_sampleRate, static_cast<std::int32_t>(held), 0, false);
    saved.m_fill = 0;
    saved.Write(m_pointers.data(), held);
    Setup(m_channels, m_sampleRate, m_length, extra, true);
    if (extra > oldExtra) {
        m_fill = extra - oldExtra;
        Write(saved.m_pointers.data(), std::min(held, Total() - static_cast<std::uint32_t>(m_fill)));
    } else {
        const std::uint32_t dropped = static_cast<std::uint32_t>(oldExtra - extra);
        m_fill = 0;
        if (held > dropped) {
            const std::uint32_t count = std::min(held - dropped, Total());
            Write(saved.m_pointers.data(), count, dropped);
        }
    }
}

void DataTail::Reset()
{
    Reset(0.0f);
}

void DataTail::Reset(float value)
{
    // The extra part counts as already held, so the first Write lands behind a history made of
    // `value`.
    m_fill = m_extra;
    for (std::int32_t c = 0; c < m_channels; ++c) {
        IPP::Vector<float>& b = m_buffers[static_cast<std::size_t>(c)];
        std::fill(b.begin(), b.end(), value);
    }
}

void DataTail::ClearHistory()
{
    m_fill = m_extra;
    // Only the history is zeroed. Samples behind it keep their old contents but lie past m_fill,
    // where the next Write overwrites them.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(m_extra, 0)), Total());
    for (std::int32_t c = 0; c < m_channels; ++c) {
        std::fill_n(m_buffers[static_cast<std::size_t>(c)].begin(), n, 0.0f);
    }
}

// Does not check for room: the caller keeps m_fill + count within Total(). The source must not
// overlap the buffers, because memcpy does the copying.
void DataTail::Write(const float* const* source, std::uint32_t count, std::uint32_t sourceOffset)
{
    if (count == 0) {
        return;
    }
    for (std::int32_t c = 0; c < m_channels; ++c) {
        std::memcpy(m_pointers[static_cast<std::size_t>(c)] + m_fill, source[c] + sourceOffset,
                    count * sizeof(float));
    }
    m_fill += static_cast<std::int32_t>(count);
}

// Discards `consumed` samples and keeps at most m_extra of those that follow as history. With
// extra 4 and consumed 16, a fill of 20 keeps samples 16 to 19, a fill of 18 keeps 2, and a fill
// of 10 leaves the buffer empty.
void DataTail::Advance(std::int32_t consumed)
{
    if (consumed == 0) {
        return;
    }
    const std::int64_t total = Total();
    std::int64_t kept = m_fill >= static_cast<std::int64_t>(consumed) + m_extra
                            ? m_extra
                            : static_cast<std::int64_t>(m_fill) - consumed;
    // Keeps the move from reading past the end of the buffer.
    if (kept + consumed > total) {
        kept = total - consumed;
    }
    if (kept > 0) {
        for (std::int32_t c = 0; c < m_channels; ++c) {
            float* p = m_pointers[static_cast<std::size_t>(c)];
            std::memmove(p, p + consumed, static_cast<std::size_t>(kept) * sizeof(float));
        }
    }
    m_fill = static_cast<std::int32_t>(std::max<std::int64_t>(kept, 0));
}

void DataTail::Drop(std::uint32_t count)
{
    if (m_fill <= 0) {
        return;
    }
    const std::uint32_t fill = static_cast<std::uint32_t>(m_fill);
    const std::uint32_t n = std::min(count, fill);
    for (std::int32_t c = 0; c < m_channels; ++c) {
        float* p = m_pointers[static_cast<std::size_t>(c)];
        // The two ranges may overlap, which memmove allows and memcpy does not.
        std::memmove(p, p + n, (fill - n) * sizeof(float));
    }
    m_fill = static_cast<std::int32_t>(fill - n);
}

// The copy is not limited to the fill, so count must stay within Total(); beyond the fill it
// delivers whatever the buffer contains. Drop then removes no more than is held.
void DataTail::PopFront(float* const* destination, std::uint32_t count, std::uint32_t destinationOffset)
{
    for (std::int32_t c = 0; c < m_channels; ++c) {
        std::memcpy(destination[c] + destinationOffset, m_pointers[static_cast<std::size_t>(c)],
                    count * sizeof(float));
    }
    Drop(count);
}

// The returned table is a member that each call overwrites, so use one result before asking for
// the next.
float* const* DataTail::PointersAt(std::uint32_t offset)
{
    for (std::size_t c = 0; c < m_pointers.size(); ++c) {
        m_offsetPointers[c] = m_pointers[c] + offset;
    }
    return m_offsetPointers.data();
}

std::uint32_t DataTail::ChannelCapacity() const
{
    return m_buffers.empty() ? 0 : static_cast<std::uint32_t>(m_buffers[0].size());
}

void DataTail::CopyFrom(const DataTail& other)
{
    Setup(other.m_channels, other.m_sampleRate, other.m_length, other.m_extra, false);
    // Write appends at m_fill, so it must start from 0 here. Only the held samples are copied;
    // what lies behind them in this buffer is left as it was.
    m_fill = 0;
    Write(other.m_pointers.data(), static_cast<std::uint32_t>(std::max(other.m_fill, 0)));
    m_fill = other.m_fill;
}

std::uint32_t DataTail::SavedSize() const
{
    return Total() * static_cast<std::uint32_t>(m_channels) * 4 + 16;
}

// The record holds channels, sample rate, total and fill as four integers, then the samples
// channel by channel. If space is short, each channel is cut to the same length: 56 bytes for 2
// channels leave (40 / 4) / 2 = 5 samples each. Returns the bytes written, or 0 if even the header
// does not fit.
std::uint32_t DataTail::Save(std::uint8_t* out, std::uint32_t capacity) const
{
    if (capacity < 16) {
        return 0;
    }
    const std::uint32_t total = Total();
    PutInt(out, m_channels);
    PutInt(out + 4, m_sampleRate);
    PutInt(out + 8, static_cast<std::int32_t>(total));
    PutInt(out + 12, m_fill);
    // The division below needs at least one channel.
    if (m_channels == 0) {
        return 16;
    }
    const std::uint32_t perChannel =
        std::min(total, ((capacity - 16) / 4) / static_cast<std::uint32_t>(m_channels));
    std::uint8_t* p = out + 16;
    for (std::int32_t c = 0; c < m_channels; ++c) {
        const float* src = m_pointers[static_cast<std::size_t>(c)];
        for (std::uint32_t i = 0; i < perChannel; ++i, p += 4) {
            PutFloat(p, src[i]);
        }
    }
    return static_cast<std::uint32_t>(p - out);
}

std::uint32_t DataTail::Load(const std::uint8_t* in, std::uint32_t size)
{
    if (size < 16) {
        return 0;
    }
    const std::int32_t channels = GetInt(in);
    const std::int32_t sampleRate = GetInt(in + 4);
    const std::int32_t total = GetInt(in + 8);
    const std::int32_t fill = GetInt(in + 12);
    // All checks come before Setup, so a refused record returns 0 and leaves the object unchanged.
    if (channels <= 0 || channels > 65536 || total <= 0 || total > 1000000000) {
        return 0;
    }
    if (static_cast<std::uint64_t>(channels) * static_cast<std::uint64_t>(total) > kMaxLoadedSamples) {
        return 0;
    }
    const std::uint64_t stored =
        (static_cast<std::uint64_t>(size) - 16) / 4 / static_cast<std::uint64_t>(channels);
    const std::uint32_t perChannel = static_cast<std::uint32_t>(std::min<std::uint64_t>(stored, total));
    // The record has only the sum of length and extra, so the whole total becomes length. The
    // reset zeroes the samples that a shortened record does not supply.
    Setup(channels, sampleRate, total, 0, true);
    // The fill later serves as a write position, so a stored value outside the buffer must not get
    // through.
    m_fill = std::clamp(fill, 0, total);
    const std::uint8_t* p = in + 16;
    for (std::int32_t c = 0; c < channels; ++c) {
        float* dst = m_pointers[static_cast<std::size_t>(c)];
        for (std::uint32_t i = 0; i < perChannel; ++i, p += 4) {
            dst[i] = GetFloat(p);
        }
    }
    return static_cast<std::uint32_t>(p - in);
}

DataTailCirc& DataTailCirc::operator=(const DataTailCirc& other)
{
    if (this != &other) {
        CopyFrom(other);
    }
    return *this;
}

// Overwrites the oldest samples once the end is reached. With total 8, m_fill 6 and 5 new samples,
// two go to slots 6 and 7, three to slots 0 to 2, and m_fill becomes 3.
void DataTailCirc::WriteCircular(const float* const* source, std::uint32_t count, std::uint32_t sourceOffset)
{
    const std::uint32_t total = Total();
    if (total == 0 || count == 0) {
        return;
    }
    // Only the last `total` samples could survive, so the earlier ones are skipped.
    if (count > total) {
        sourceOffset += count - total;
        count = total;
    }
    const std::uint32_t position = static_cast<std::uint32_t>(std::max(m_fill, 0));
    // An exact fit leaves m_fill equal to total rather than 0. The next write then has first = 0
    // and begins at slot 0, and reads take the position modulo total.
    if (position + count <= total) {
        Write(source, count, sourceOffset);
        return;
    }
    const std::uint32_t first = total - position;
    const std::uint32_t rest = count - first;
    for (std::int32_t c = 0; c < m_channels; ++c) {
        float* p = m_pointers[static_cast<std::size_t>(c)];
        std::memcpy(p + position, source[c] + sourceOffset, first * sizeof(float));
        std::memcpy(p, source[c] + sourceOffset + first, rest * sizeof(float));
    }
    m_fill = static_cast<std::int32_t>(rest);
}

// relativeStart counts from the write position, negative for the past. With total 8, m_fill 3 and
// -5, the start is -2, which wraps to 6, and five samples come from slots 6, 7, 0, 1, 2.
void DataTailCirc::ReadCircular(float* const* destination, std::uint32_t count, std::int32_t relativeStart,
                                std::uint32_t destinationOffset, std::int32_t channel) const
{
    const std::int64_t total = Total();
    if (count == 0 || total == 0) {
        return;
    }
    std::int64_t start = (static_cast<std::int64_t>(m_fill) + relativeStart) % total;
    // In C++ the remainder of a negative number is negative or zero, so it is moved into range.
    if (start < 0) {
        start += total;
    }
    const std::int32_t first = channel < 0 ? 0 : channel;
    const std::int32_t last = channel < 0 ? m_channels : std::min(channel + 1, m_channels);
    for (std::int32_t c = first; c < last; ++c) {
        const float* src = m_pointers[static_cast<std::size_t>(c)];
        // A single channel is still written to destination[c] under its own index, not to
        // destination[0].
        float* dst = destination[c] + destinationOffset;
        std::uint32_t done = 0;
        std::int64_t at = start;
        // Goes round as often as needed, so a count above total repeats the contents.
        while (done < count) {
            const std::uint32_t n =
                static_cast<std::uint32_t>(std::min<std::int64_t>(count - done, total - at));
            std::memcpy(dst + done, src + at, n * sizeof(float));
            done += n;
            at = 0;
        }
    }
}

void DataTailCirc::ReadDelayed(float* const* destination, std::uint32_t count,
                               std::uint32_t destinationOffset, std::int32_t channel) const
{
    // The block ends m_extra samples before the write position: with extra 4 and count 3 it covers
    // the samples 7, 6 and 5 back.
    const std::int64_t relative = -static_cast<std::int64_t>(count) - m_extra;
    const std::int64_t total = std::max<std::int64_t>(Total(), 1);
    // Reducing by whole turns does not change the slot read and makes the value fit 32 bits.
    ReadCircular(destination, count, static_cast<std::int32_t>(relative % total), destinationOffset, channel);
}

void DataTailCirc::CopyFrom(const DataTailCirc& other)
{
    Setup(other.m_channels, other.m_sampleRate, other.m_length, other.m_extra, false);
    // Copies whole buffers, since after a wrap valid samples also lie behind m_fill. An empty
    // buffer has null pointers and is skipped.
    for (std::int32_t c = 0; Total() != 0 && c < m_channels; ++c) {
        std::memcpy(m_pointers[static_cast<std::size_t>(c)], other.m_pointers[static_cast<std::size_t>(c)],
                    Total() * sizeof(float));
    }
    m_fill = other.m_fill;
}

} // namespace DSP
