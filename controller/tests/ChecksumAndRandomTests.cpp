#include "controller/Clipboard.h"
#include "controller/Crc16.h"
#include "controller/SimpleRandom.h"

#include <boost/crc.hpp>
#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(Crc16, ArcCheckValueAndTableEntries)
{
    const char text[] = "123456789";
    EXPECT_EQ(0xBB3D, Util::Crc16(text, 9));
    EXPECT_EQ(0xC0C1, Util::Crc16Table()[1]);
    EXPECT_EQ(0xA001, Util::Crc16Table()[128]);
    EXPECT_EQ(0, Util::Crc16(nullptr, 5));
}

TEST(Crc16, RandomBuffersMatchBoostCrc)
{
    std::mt19937 rng(3);
    for (int n : {0, 1, 2, 3, 17, 255, 256, 1000, 4099}) {
        std::vector<std::uint8_t> bytes(n);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(rng());
        boost::crc_16_type oracle;
        oracle.process_bytes(bytes.data(), bytes.size());
        EXPECT_EQ(oracle.checksum(), Util::Crc16(bytes.data(), bytes.size())) << n;
        // Running form, split anywhere, gives the same.
        const std::size_t half = bytes.size() / 2;
        std::uint16_t crc = Util::Crc16Update(0, bytes.data(), half);
        for (std::size_t i = half; i < bytes.size(); ++i)
            crc = Util::Crc16Update(crc, bytes[i]);
        EXPECT_EQ(oracle.checksum(), crc) << n;
    }
}

TEST(SimpleRandom, ClassicSequenceFromSeedOne)
{
    Util::SimpleRandom r(1u);
    std::vector<std::uint32_t> got;
    for (int i = 0; i < 5; ++i)
        got.push_back(r.NextInt());
    EXPECT_EQ((std::vector<std::uint32_t>{41, 18467, 6334, 26500, 19169}), got);
    EXPECT_EQ(1u, r.GetInitialSeed());
    r.Reseed(1u);
    EXPECT_FLOAT_EQ(41.0f * 3.0518509e-05f, r.NextFloat());
    Util::SimpleRandom timed;
    EXPECT_EQ(timed.GetSeed(), timed.GetInitialSeed());
}

TEST(Clipboard, ValuesAndTextRoundTripWithLimits)
{
    const std::uint32_t format = Util::RegisterClipboardFormat("Veltrane Control Value");
    EXPECT_EQ(format, Util::RegisterClipboardFormat("Veltrane Control Value"));
    const std::uint8_t bytes[] = {1, 2, 3, 4};
    Util::SetClipboardData(nullptr, format, bytes, "0.5 dB");
    EXPECT_TRUE(Util::IsClipboardFormatAvailable(format));

    std::vector<std::uint8_t> out{9};
    Util::GetClipboardData(nullptr, format, out, 3);
    EXPECT_EQ(std::vector<std::uint8_t>{9}, out) << "over the limit leaves the list unchanged";
    Util::GetClipboardData(nullptr, format, out, 4);
    EXPECT_EQ((std::vector<std::uint8_t>{1, 2, 3, 4}), out);

    EXPECT_EQ(XqCore::Private::String("0.5 dB"), Util::GetClipboardText(nullptr, 100));
    EXPECT_EQ(XqCore::Private::String(""), Util::GetClipboardText(nullptr, 3));

    Util::SetClipboardData(nullptr, std::nullopt, bytes, "");
    EXPECT_FALSE(Util::IsClipboardFormatAvailable(format)) << "setting empties the clipboard first";
    EXPECT_EQ(XqCore::Private::String(""), Util::GetClipboardText(nullptr, 100));
}

} // namespace
