/*
 * Converts reference records to and from MessagePack. Each RecordFields specialization lists a
 * type's stored keys beside its members, and one list serves both directions, so reading and
 * writing cannot drift apart. ValueCodec specializations cover values that need their own form:
 * enumerations, the identity bytes and time points. The codecs reject bad input by throwing
 * msgpack::type_error, while the decoding functions at the end are noexcept and report through an
 * optional. One of them reads the whole record, the other just its metadata entry.
 */
#include "targets/TargetCurveEncoding.h"

#include "XqBase/Util/MsgpackRecord.h"

#include <cstring>
#include <span>

namespace Util::Msgpack {

// The strings are the stored keys: changing one makes existing data unreadable under the new name,
// while renaming the C++ member is harmless. Rec is a template parameter so that a const record
// being written and a mutable one being read can share the list.
template <> struct RecordFields<Plumbline::EnergyBound> {
    template <class Rec, class F> static void Visit(Rec& r, F&& field)
    {
        field("freqRange", r.freqRange);
        field("energyRange", r.energyRange);
    }
};

template <> struct RecordFields<Plumbline::TargetCurve> {
    template <class Rec, class F> static void Visit(Rec& r, F&& field)
    {
        field("frequencies", r.frequencies);
        field("magnitudesSmoothed", r.magnitudesSmoothed);
        field("magnitudesRaw", r.magnitudesRaw);
        field("magnitudesLow", r.magnitudesLow);
        field("magnitudesHigh", r.magnitudesHigh);
        field("energyBounds", r.energyBounds);
    }
};

template <> struct RecordFields<Plumbline::LoudnessRange> {
    template <class Rec, class F> static void Visit(Rec& r, F&& field)
    {
        field("min", r.min);
        field("max", r.max);
    }
};

template <> struct RecordFields<Plumbline::VocalBalanceRange> {
    template <class Rec, class F> static void Visit(Rec& r, F&& field)
    {
        field("min", r.min);
        field("max", r.max);
    }
};

template <> struct RecordFields<Plumbline::CorrelationProfile> {
    template <class Rec, class F> static void Visit(Rec& r, F&& field)
    {
        field("correlationLow", r.correlationLow);
        field("correlationHigh", r.correlationHigh);
    }
};

template <> struct RecordFields<Referencing::ImagerTarget> {
    template <class Rec, class F> static void Visit(Rec& r, F&& field) { field("midSideRatios", r.midSideRatios); }
};

template <> struct RecordFields<Referencing::ReferenceMetadata> {
    template <class Rec, class F> static void Visit(Rec& r, F&& field)
    {
        field("analyzer", r.analyzer);
        field("created", r.created);
        field("pellmarFavorited", r.pellmarFavorited);
    }
};

// Nested records and optional members are handled through their own specializations. The
// "metadata" key is also looked up by name in DecodeReferenceMetadata, so both places must agree.
template <> struct RecordFields<Referencing::ReferenceData> {
    template <class Rec, class F> static void Visit(Rec& r, F&& field)
    {
        field("targetCurve", r.targetCurve);
        field("detectedInstrument", r.detectedInstrument);
        field("detectedGenre", r.detectedGenre);
        field("impactTarget", r.impactTarget);
        field("loudnessTarget", r.loudnessTarget);
        field("loudnessPSRRange", r.loudnessPSRRange);
        field("imagerTarget", r.imagerTarget);
        field("correlationProfile", r.correlationProfile);
        field("vocalBalanceRange", r.vocalBalanceRange);
        field("useGenreForStabilizerTarget", r.useGenreForStabilizerTarget);
        field("uuid", r.uuid);
        field("metadata", r.metadata);
        field("analysisMode", r.analysisMode);
    }
};

// Only the enumeration's own values; written as the number.
template <class E> struct EnumCodec {
    static void Write(Writer& w, E value) { w.Signed(static_cast<std::int64_t>(value)); }
    static void Read(const msgpack::object& o, E& value)
    {
        // The number is read at full 64-bit width before the check, so a large one cannot wrap
        // into a valid enumerator.
        const std::optional<E> e = XqCore::EnumFromIntegralNothrow<E>(ReadInteger<std::int64_t>(o));
        if (!e) {
            throw msgpack::type_error();
        }
        value = *e;
    }
};
template <> struct ValueCodec<Referencing::InstrumentClass> : EnumCodec<Referencing::InstrumentClass> {};
template <> struct ValueCodec<Referencing::GenreClass> : EnumCodec<Referencing::GenreClass> {};

// Does not use EnumCodec: the number is carried over without being compared with the enumeration's
// named values, and only has to be readable as a 32-bit integer.
template <> struct ValueCodec<Referencing::AnalysisMode> {
    static void Write(Writer& w, Referencing::AnalysisMode value) { w.Signed(value); }
    static void Read(const msgpack::object& o, Referencing::AnalysisMode& value)
    {
        value = static_cast<Referencing::AnalysisMode>(ReadInteger<std::int32_t>(o));
    }
};

// The map {"bytes": bin of the 16 identity bytes}; a shorter str or bin fills the front.
template <> struct ValueCodec<Plumbline::TargetUuid> {
    static void Write(Writer& w, const Plumbline::TargetUuid& uuid)
    {
        w.MapHeader(1);
        w.Key("bytes");
        w.Bin(uuid.bytes.data(), uuid.bytes.size());
    }
    static void Read(const msgpack::object& o, Plumbline::TargetUuid& uuid)
    {
        KeyIndex index(o);
        // A map without this key leaves the identity as the caller passed it.
        if (const msgpack::object* value = index.Find("bytes")) {
            const std::string_view given = ReadText(*value);
            // Must come before the copy, which would otherwise write past the array.
            if (given.size() > uuid.bytes.size()) {
                throw msgpack::type_error();
            }
            // Clears what a shorter value does not reach: 4 given bytes leave the last 12 zero.
            uuid.bytes.fill(0);
            if (!given.empty()) {
                std::memcpy(uuid.bytes.data(), given.data(), given.size());
            }
        }
    }
};

// The timestamp extension (type -1) in its 32-, 64- or 96-bit form.
template <> struct ValueCodec<Referencing::TimePoint> {
    // One tick is 100 ns, hence the factor of 100 between ticks and nanoseconds below.
    static constexpr std::int64_t kTicksPerSecond = 10'000'000;
    static constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

    static void Write(Writer& w, const Referencing::TimePoint& time)
    {
        const std::int64_t ticks = time.time_since_epoch().count();
        std::int64_t seconds = ticks / kTicksPerSecond;
        std::int64_t nanos = (ticks % kTicksPerSecond) * 100;
        // Division truncates toward zero, but the format wants nanoseconds that are not negative.
        // Tick -1 first gives 0 s and -100 ns, which becomes -1 s and 999999900 ns.
        if (nanos < 0) {
            nanos += kNanosPerSecond;
            seconds -= 1;
        }
        unsigned char data[12];
        // The packed form has 34 bits for seconds and 30 for nanoseconds; nanoseconds stay below
        // 10^9, which is less than 2^30. Negative or larger seconds need the 96-bit form.
        if (seconds >= 0 && seconds < (std::int64_t{1} << 34)) {
            const std::uint64_t packed = (static_cast<std::uint64_t>(nanos) << 34) | static_cast<std::uint64_t>(seconds);
            // True only for whole seconds below 2^32, since nonzero nanoseconds set bits from 34
            // upward. The 4-byte form is then simply the seconds.
            if (packed < (std::uint64_t{1} << 32)) {
                PutBigEndian(data, packed, 4);
                w.Ext(-1, data, 4);
            } else {
                PutBigEndian(data, packed, 8);
                w.Ext(-1, data, 8);
            }
            return;
        }
        // In this form the nanoseconds come first, followed by the seconds in two's complement.
        PutBigEndian(data, static_cast<std::uint64_t>(nanos), 4);
        PutBigEndian(data + 4, static_cast<std::uint64_t>(seconds), 8);
        w.Ext(-1, data, 12);
    }

    static void Read(const msgpack::object& o, Referencing::TimePoint& time)
    {
        const std::span<const char> data = ReadExt(o, -1);
        std::int64_t seconds = 0;
        std::int64_t nanos = 0;
        bool wide = false;
        if (data.size() == 4) {
            seconds = static_cast<std::int64_t>(GetBigEndian(data.data(), 4));
        } else if (data.size() == 8) {
            const std::uint64_t packed = GetBigEndian(data.data(), 8);
            nanos = static_cast<std::int64_t>(packed >> 34);
            seconds = static_cast<std::int64_t>(packed & ((std::uint64_t{1} << 34) - 1));
        } else if (data.size() == 12) {
            nanos = static_cast<std::int64_t>(GetBigEndian(data.data(), 4));
            seconds = static_cast<std::int64_t>(GetBigEndian(data.data() + 4, 8));
            wide = true;
        } else {
            throw msgpack::type_error();
        }
        // Expresses the same time with the nanoseconds counted backward from the next second, so
        // -1 s and 999999900 ns become 0 s and -100 ns. Without it the earliest representable
        // times would fail below: their seconds, rounded down, overflow when multiplied although
        // the final sum fits.
        if (wide && seconds <= 0 && nanos != 0) {
            seconds += 1;
            nanos -= kNanosPerSecond;
        }
        // Seconds from outside may lie beyond what 100 ns ticks can count.
        std::int64_t ticks = 0;
        // The built-ins return true on overflow, so an out-of-range time is rejected rather than
        // wrapped. Anything finer than 100 ns is cut off by the division.
        if (__builtin_mul_overflow(seconds, kTicksPerSecond, &ticks) ||
            __builtin_add_overflow(ticks, nanos / 100, &ticks)) {
            throw msgpack::type_error();
        }
        time = Referencing::TimePoint(Referencing::Ticks(ticks));
    }

    static void PutBigEndian(unsigned char* out, std::uint64_t value, int bytes)
    {
        // Fills from the last byte backward, lowest bits first: 258 in 4 bytes becomes 0, 0, 1, 2.
        // Higher bits that do not fit are dropped.
        for (int i = bytes - 1; i >= 0; --i) {
            out[i] = static_cast<unsigned char>(value);
            value >>= 8;
        }
    }
    static std::uint64_t GetBigEndian(const char* in, int bytes)
    {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            // The cast matters where char is signed: a byte of 0x80 or more would otherwise extend
            // its sign and overwrite the bits already gathered.
            value = (value << 8) | static_cast<unsigned char>(in[i]);
        }
        return value;
    }
};

} // namespace Util::Msgpack

namespace Plumbline {

std::vector<std::uint8_t> EncodeTargetCurve(const Referencing::ReferenceData& record)
{
    const std::vector<char> bytes = Util::Msgpack::EncodeRecord(record);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::optional<Referencing::ReferenceData> DecodeTargetCurve(const void* data, std::size_t size) noexcept
{
    // A null pointer gives an empty span whatever the size says.
    const std::span<const char> bytes(static_cast<const char*>(data), data != nullptr ? size : 0);
    return Util::Msgpack::Decode<Referencing::ReferenceData>(
        bytes, [](const msgpack::object& o, Referencing::ReferenceData& record) {
            Util::Msgpack::ReadRecord(o, record);
        });
}

// The two optionals answer different questions: the outer one whether the bytes could be decoded,
// the inner one whether the record carries metadata.
std::optional<std::optional<Referencing::ReferenceMetadata>> DecodeReferenceMetadata(const void* data,
                                                                                     std::size_t size) noexcept
{
    const std::span<const char> bytes(static_cast<const char*>(data), data != nullptr ? size : 0);
    return Util::Msgpack::Decode<std::optional<Referencing::ReferenceMetadata>>(
        bytes, [](const msgpack::object& o, std::optional<Referencing::ReferenceMetadata>& metadata) {
            Util::Msgpack::KeyIndex index(o);
            // The other entries are not converted to their types, so a listing can get at the
            // metadata without building curves. A missing key is not an error and leaves the inner
            // optional untouched.
            if (const msgpack::object* entry = index.Find("metadata")) {
                Util::Msgpack::ReadValue(*entry, metadata);
            }
        });
}

} // namespace Plumbline
