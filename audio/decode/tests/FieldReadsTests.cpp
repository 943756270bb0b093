/*
 * Runs lists of field readers against a real temporary file. Each test writes known bytes, opens
 * the file and hands over small callables that each read one typed value. The file position
 * carries from one callable to the next, so the order of the arguments is the order of the bytes.
 * One test ends in a failed read, the other fills a struct.
 */
#include "XqBase/Util/File.h"
#include "audio/decode/FieldReads.h"
#include "tools/testsupport/TempFolder.h"

#include "Fixtures.h"
#include <gtest/gtest.h>

namespace FieldReadsTests {

using namespace AudioFixtures;

namespace {

struct CountingFile {
    Util::File file;
    int reads = 0;
    // The returned callable keeps a pointer to this object, so the object must outlive it and stay
    // in place. The count goes up before the read, so a failed read counts too.
    template <class T> auto Field()
    {
        return [this] {
            ++reads;
            return file.ReadValue<T>();
        };
    }
};

} // namespace

TEST(FieldReads, StopAtTheFirstFailedReadWithItsError)
{
    XqTest::TempFolder temp;
    const std::string path = temp.Join("fields.bin");
    // Six bytes: the two 16-bit fields take four, which leaves two for the 32-bit third field.
    WriteFile(path, Bytes().Le16(2).Le16(1).Le16(0xABCD));
    CountingFile f{Util::File(FilePath(path))};
    ASSERT_TRUE(f.file.Open(Util::File::OpenMode::Read));
    bool called = false;
    auto result = Audio::Decode::ReadFieldsThen(
        [&](auto...) {
            called = true;
            return 0;
        },
        f.Field<std::uint16_t>(), f.Field<std::uint16_t>(), f.Field<std::uint32_t>(),
        f.Field<std::uint32_t>(), f.Field<std::uint16_t>(), f.Field<std::uint16_t>());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().GetFormattedMessage().StdString(), "Attempt to read 4 bytes, only read 2 bytes");
    EXPECT_EQ(result.error().GetCode(), 3);
    // Two good reads and the failed third; the three readers after it must not run.
    EXPECT_EQ(f.reads, 3);
    EXPECT_FALSE(called);
}

TEST(FieldReads, ValuesInFileOrderInEitherByteOrder)
{
    XqTest::TempFolder temp;
    const std::string path = temp.Join("fields.bin");
    WriteFile(path, Bytes().U8(0x02).U8(0x00).U8(0x00).U8(0x02).Le32(0x01020304).U8(7));
    Util::File file{FilePath(path)};
    ASSERT_TRUE(file.Open(Util::File::OpenMode::Read));
    auto le16 = [&] { return file.ReadValue<std::uint16_t>(); };
    auto be16 = [&] {
        // The order set here stays on the file, so be32, which sets none, also reads big-endian:
        // bytes 04 03 02 01 give 0x04030201.
        file.SetByteOrder(Util::File::BigEndian);
        return file.ReadValue<std::uint16_t>();
    };
    auto be32 = [&] { return file.ReadValue<std::uint32_t>(); };
    auto u8 = [&] { return file.ReadValue<std::uint8_t>(); };
    struct Record {
        std::uint16_t a, b;
        std::uint32_t c;
        std::uint8_t d;
        // No reader is passed for this member, so its default must survive.
        int untouched = 42;
    };
    auto record = Audio::Decode::ReadFieldsAs<Record>(le16, be16, be32, u8);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record.value().a, 2);
    EXPECT_EQ(record.value().b, 2);
    EXPECT_EQ(record.value().c, 0x04030201u);
    EXPECT_EQ(record.value().d, 7);
    EXPECT_EQ(record.value().untouched, 42);
}

} // namespace FieldReadsTests
