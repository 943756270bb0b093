/*
 * Turns meter results into msgpack bytes and back. The EncodeResult and DecodeResult functions
 * pass through one pair of templates, Encode and Decode, which send a DataStreamResult to the
 * record functions written out below and the other types to the generic WriteRecord and
 * ReadRecord. The stream maps carry multichannel buffers, whose samples are copied as raw memory.
 * Bytes that cannot be read come back as a default-made result, not as an error.
 */
#include "messaging/MeterResultRecords.h"

#include <bit>
#include <cstring>
#include <map>

namespace MeterResults {

namespace Mp = Util::Msgpack;

namespace {

// Samples are copied byte for byte with no swapping: 1.0f goes out as 00 00 80 3F, which a
// big-endian build would write the other way round.
static_assert(std::endian::native == std::endian::little, "sample blocks travel as little-endian floats");

template <class R> std::vector<char> Encode(const R& result)
{
    std::vector<char> out;
    Mp::Writer w(out);
    if constexpr (std::is_same_v<R, DSP::Meter::DataStreamResult>) {
        WriteDataStreamRecord(w, result);
    } else {
        Mp::WriteRecord(w, result);
    }
    w.Finish();
    return out;
}

template <class R> R Decode(array_ref<char> bytes)
{
    std::optional<R> result = Mp::Decode<R>(bytes, [](const msgpack::object& o, R& r) {
        if constexpr (std::is_same_v<R, DSP::Meter::DataStreamResult>) {
            ReadDataStreamRecord(o, r);
        } else {
            Mp::ReadRecord(o, r);
        }
    });
    // The caller cannot tell malformed bytes from a default result. The move is needed because a
    // DataStreamResult owns its buffers through unique_ptr and cannot be copied.
    if (result) {
        return std::move(*result);
    }
    return R{};
}

// Time stamps and settle counts travel as signed 64-bit values of the same bits, so that the
// unsigned counters of this side and the signed ones of a peer read each other unchanged.
std::int64_t AsSigned(std::uint64_t value)
{
    // A count of 2^64 - 1 is written as -1, and ReadCounter turns -1 back into 2^64 - 1.
    return std::bit_cast<std::int64_t>(value);
}

std::uint64_t ReadCounter(const msgpack::object& o)
{
    return std::bit_cast<std::uint64_t>(Mp::ReadInteger<std::int64_t>(o));
}

} // namespace

std::vector<char> EncodeResult(const DSP::Meter::SingleValueResult& result)
{
    return Encode(result);
}

std::vector<char> EncodeResult(const DSP::Meter::Level::LevelResult& result)
{
    return Encode(result);
}

std::vector<char> EncodeResult(const DSP::Meter::SpectrumMeter::SpectrumMeterResult& result)
{
    return Encode(result);
}

std::vector<char> EncodeResult(const SimpleStereoLevelResult& result)
{
    return Encode(result);
}

std::vector<char> EncodeResult(const DSP::Meter::DataStreamResult& result)
{
    return Encode(result);
}

template <> DSP::Meter::SingleValueResult DecodeResult(array_ref<char> bytes)
{
    return Decode<DSP::Meter::SingleValueResult>(bytes);
}

template <> DSP::Meter::Level::LevelResult DecodeResult(array_ref<char> bytes)
{
    return Decode<DSP::Meter::Level::LevelResult>(bytes);
}

template <> DSP::Meter::SpectrumMeter::SpectrumMeterResult DecodeResult(array_ref<char> bytes)
{
    return Decode<DSP::Meter::SpectrumMeter::SpectrumMeterResult>(bytes);
}

template <> SimpleStereoLevelResult DecodeResult(array_ref<char> bytes)
{
    return Decode<SimpleStereoLevelResult>(bytes);
}

template <> DSP::Meter::DataStreamResult DecodeResult(array_ref<char> bytes)
{
    return Decode<DSP::Meter::DataStreamResult>(bytes);
}

void WriteBufferRecord(Mp::Writer& w, const DSP::MultichannelBuffer& buffer)
{
    w.MapHeader(2);
    w.Key("numChannels");
    w.Signed(buffer.channelCount);
    w.Key("rawData");
    const std::size_t frameBytes = static_cast<std::size_t>(buffer.frameCount) * sizeof(float);
    // The header must state exactly the bytes the bodies add up to: 2 channels of 3 frames are 2 *
    // 12 = 24, sent as one body of 24 or as two of 12.
    w.BinHeader(frameBytes * buffer.channelCount);
    // Full channels lie end to end in samples and go out in one piece. With spare capacity each
    // channel is sent by itself without its unused tail, so the reader finds the channels packed
    // either way.
    if (buffer.frameCount == buffer.capacity) {
        w.BinBody(buffer.samples.data(), frameBytes * buffer.channelCount);
        return;
    }
    for (std::uint32_t c = 0; c < buffer.channelCount; ++c) {
        w.BinBody(buffer.channelPointers[c], frameBytes);
    }
}

std::unique_ptr<DSP::MultichannelBuffer> ReadBufferRecord(const msgpack::object& o)
{
    Mp::KeyIndex index(o);
    std::int32_t channels = 0;
    std::span<const char> raw;
    if (const msgpack::object* v = index.Find("numChannels")) {
        channels = Mp::ReadInteger<std::int32_t>(*v);
    }
    if (const msgpack::object* v = index.Find("rawData")) {
        raw = Mp::ReadBin(*v);
    }
    // A count outside what a view can hold, or a block that is not whole floats, is malformed; no
    // channels is an empty buffer, and only without samples (nothing to divide among them).
    const bool empty = channels == 0 && raw.empty();
    if (!empty && (channels < 1 || static_cast<std::uint32_t>(channels) > DSP::kMaxViewChannels)) {
        throw msgpack::type_error();
    }
    if (raw.size() % sizeof(float) != 0) {
        throw msgpack::type_error();
    }
    const std::size_t sampleCount = raw.size() / sizeof(float);
    const std::uint32_t frames = empty ? 0 : static_cast<std::uint32_t>(sampleCount / static_cast<std::uint32_t>(channels));
    std::vector<float> samples(sampleCount);
    // Copied because the block may start at an address not aligned for float. An empty block may
    // have a null pointer, which memcpy must not get even for zero bytes.
    if (sampleCount != 0) {
        std::memcpy(samples.data(), raw.data(), raw.size());
    }
    return std::make_unique<DSP::MultichannelBuffer>(static_cast<std::uint32_t>(channels), frames, std::move(samples));
}

void WriteDataStreamRecord(Mp::Writer& w, const DSP::Meter::DataStreamResult& result)
{
    // The count must match the keys below, so a missing sample time is written as nil and not left
    // out.
    w.MapHeader(4);
    w.Key("m_mapIndexToID");
    w.MapHeader(result.m_mapIndexToID.size());
    for (const auto& [streamIndex, name] : result.m_mapIndexToID) {
        w.Unsigned(streamIndex);
        w.Text(name.StdString());
    }
    w.Key("m_mapIndexToData");
    w.MapHeader(result.m_mapIndexToData.size());
    // Written in place of a null buffer, so that the entry count stays right; the reader gets an
    // empty buffer there, not a null one.
    const DSP::MultichannelBuffer none(0, 0);
    for (const auto& [streamIndex, buffer] : result.m_mapIndexToData) {
        w.Unsigned(streamIndex);
        WriteBufferRecord(w, buffer ? *buffer : none);
    }
    w.Key("uSampleTimestamp");
    if (result.sampleTime) {
        w.Signed(AsSigned(*result.sampleTime));
    } else {
        w.Nil();
    }
    w.Key("m_runningSettleCount");
    w.Signed(AsSigned(result.m_runningSettleCount));
}

// A missing key leaves its field as it was. Each map is built aside and moved in when complete, so
// an entry that throws leaves that field unchanged.
void ReadDataStreamRecord(const msgpack::object& o, DSP::Meter::DataStreamResult& result)
{
    Mp::KeyIndex index(o);
    if (const msgpack::object* v = index.Find("m_mapIndexToID")) {
        // A repeated stream index: the later entry replaces the earlier one.
        std::map<std::uint32_t, XqCore::Private::String> names;
        for (const msgpack::object_kv& kv : Mp::ReadMap(*v)) {
            names[Mp::ReadInteger<std::uint32_t>(kv.key)] = XqCore::Private::String(std::string(Mp::ReadText(kv.val)));
        }
        result.m_mapIndexToID = std::move(names);
    }
    if (const msgpack::object* v = index.Find("m_mapIndexToData")) {
        std::map<std::uint32_t, std::unique_ptr<DSP::MultichannelBuffer>> data;
        for (const msgpack::object_kv& kv : Mp::ReadMap(*v)) {
            const std::uint32_t streamIndex = Mp::ReadInteger<std::uint32_t>(kv.key);
            data[streamIndex] = ReadBufferRecord(kv.val);
        }
        result.m_mapIndexToData = std::move(data);
    }
    // Nil clears the time, while a missing key keeps the one already in result.
    if (const msgpack::object* v = index.Find("uSampleTimestamp")) {
        if (v->type == msgpack::type::NIL) {
            result.sampleTime.reset();
        } else {
            result.sampleTime = ReadCounter(*v);
        }
    }
    if (const msgpack::object* v = index.Find("m_runningSettleCount")) {
        result.m_runningSettleCount = ReadCounter(*v);
    }
}

} // namespace MeterResults
