/*
 * Checks reading, viewing and saving of NumPy arrays against files made by NumPy itself and
 * against bytes built by hand. The NumpyFiles fixture runs a Python script once, which fills a
 * temporary folder and prints one line of expected values per array; its tests load those files
 * and compare through CheckArray. The remaining tests build headers with Npy, parse them with
 * ReadNpyBytes and use MakeF4 for small float arrays. The packed format is checked byte by byte,
 * through round trips, and with damaged or contradictory records. Failures are compared by
 * message, and in many checks by error code too.
 */
#include "XqBase/Util/NumpyArchive.h"

#include "XqBase/Util/FilePath.h"
#include "XqBase/Util/detail/MemoryInputStream.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Util::NumpyArchive;
using Util::NumpyArray;
using XqCore::Private::String;

// A file that can't be opened gives an empty vector rather than an error, so a misspelt fixture
// name surfaces later as a failed load.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Gives two lower-case digits per byte, so 01 ff becomes "01ff". Empty data becomes "-", since the
// fixture lines are split at whitespace and can't carry an empty field.
std::string Hex(const void* p, std::size_t n)
{
    std::string out;
    char b[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", static_cast<const uint8_t*>(p)[i]);
        out += b;
    }
    return out.empty() ? "-" : out;
}

// One line of the fixture script's output. raw, c and f are hex strings: the stored bytes, then
// the float values in row-major and in column-major order. A "-" in c means that the array has no
// float data.
struct Expected {
    std::string file, name, descr;
    bool fortran;
    std::vector<int32_t> shape;
    std::string raw, c, f;
};

// The folder and the expected values are static because they are made once for the suite and
// shared by its tests, which only read them.
class NumpyFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new XqTest::TempFolder();
        const auto result =
            XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/python/numpy_fixtures.py", {s_folder->Path()});
        // A failed assertion only leaves this function, so s_expected stays empty if the script
        // fails; the exact counts in the tests below keep that from passing unnoticed.
        ASSERT_EQ(result.exitCode, 0) << result.err;
        std::istringstream lines(result.out);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream in(line);
            Expected e;
            std::string fortran, shape;
            in >> e.file >> e.name >> e.descr >> fortran >> shape >> e.raw >> e.c >> e.f;
            // Extraction stops at whitespace, so no field of a line may contain a space.
            e.fortran = fortran == "1";
            // A shape of "2,3" becomes {2, 3}; "-" marks a scalar and leaves the shape empty.
            if (shape != "-") {
                std::istringstream dims(shape);
                std::string d;
                while (std::getline(dims, d, ',')) {
                    e.shape.push_back(std::stoi(d));
                }
            }
            s_expected.push_back(e);
        }
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    static std::string Path(const std::string& name) { return s_folder->Join(name); }

    // The ASSERT macros in here only leave this helper. The calling test goes on with its next
    // array and still counts this one, though the failure is recorded.
    static void CheckArray(const NumpyArray& a, const Expected& e)
    {
        SCOPED_TRACE(e.file + " " + e.name);
        EXPECT_EQ(a.GetDescr().StdString(), e.descr);
        EXPECT_EQ(a.IsFortranOrder(), e.fortran);
        EXPECT_EQ(std::vector<int32_t>(a.GetShape().begin(), a.GetShape().end()), e.shape);
        EXPECT_EQ(Hex(a.GetRawData().data(), a.GetRawData().size()), e.raw);
        if (e.c == "-") {
            EXPECT_TRUE(a.GetFloatData().empty());
            return;
        }
        const auto view = a.GetFloatData();
        // WriteData accepts only a buffer of exactly the array's size, so the buffer is sized from
        // the float view.
        std::vector<float> out(view.size());
        // The flag selects the order of the output, not of the source: false gives row-major and
        // true column-major, whichever way the array is stored.
        ASSERT_TRUE(a.WriteData(out, false));
        EXPECT_EQ(Hex(out.data(), out.size() * 4), e.c);
        ASSERT_TRUE(a.WriteData(out, true));
        EXPECT_EQ(Hex(out.data(), out.size() * 4), e.f);
        // Only an array without dimensions counts as a scalar. Any other shape must give NaN, even
        // one holding a single element.
        if (e.shape.empty()) {
            float s;
            std::memcpy(&s, out.data(), 4);
            EXPECT_EQ(a.GetScalar(), s);
        } else {
            EXPECT_TRUE(std::isnan(a.GetScalar()));
        }
    }

    static XqTest::TempFolder* s_folder;
    static std::vector<Expected> s_expected;
};

XqTest::TempFolder* NumpyFiles::s_folder = nullptr;
std::vector<Expected> NumpyFiles::s_expected;

TEST_F(NumpyFiles, NpyFilesWrittenByNumpyLoadEqual)
{
    int checked = 0;
    for (const auto& e : s_expected) {
        // The length test has to come first: for a shorter name, size() - 4 would wrap around and
        // substr would throw.
        if (e.file.size() < 4 || e.file.substr(e.file.size() - 4) != ".npy") {
            continue;
        }
        std::ifstream stream(Path(e.file), std::ios::binary);
        auto array = NumpyArchive::ReadNpy(stream);
        ASSERT_TRUE(array) << e.file << ": " << array.error().GetFormattedMessage().StdString();
        CheckArray(array.value(), e);
        ++checked;
    }
    // The fixed number catches a loop that skipped everything, and must change together with the
    // .npy files the fixture script writes.
    EXPECT_EQ(checked, 13);
}

TEST_F(NumpyFiles, NpzArchivesFromMemoryFileAndStreamLoadEqual)
{
    std::map<std::string, NumpyArchive> loaded;
    for (const char* file : {"plain.npz", "compressed.npz", "positional.npz"}) {
        const auto bytes = ReadAll(Path(file));
        auto fromMemory = NumpyArchive::LoadNpzFromMemory(bytes);
        ASSERT_TRUE(fromMemory) << fromMemory.error().GetFormattedMessage().StdString();
        // Format 0 selects the .npz reader; a later test shows that 1 is refused as unknown.
        auto fromPath = NumpyArchive::Load(FilePath(String(Path(file))), 0);
        ASSERT_TRUE(fromPath);
        auto fromFile = NumpyArchive::LoadNpzFile(String(Path(file)));
        ASSERT_TRUE(fromFile);
        std::ifstream stream(Path(file), std::ios::binary);
        auto fromStream = NumpyArchive::LoadNpzFromStream(stream);
        ASSERT_TRUE(fromStream);
        EXPECT_TRUE(fromMemory.value() == fromPath.value());
        EXPECT_TRUE(fromMemory.value() == fromFile.value());
        EXPECT_TRUE(fromMemory.value() == fromStream.value());
        // The move comes after the three comparisons, because fromMemory's archive must not be
        // relied on afterwards.
        loaded.emplace(file, std::move(fromMemory).value());
    }
    int checked = 0;
    for (const auto& e : s_expected) {
        auto it = loaded.find(e.file);
        // Expected arrays that belong to other files are passed over here.
        if (it == loaded.end()) {
            continue;
        }
        auto array = it->second.Get(e.name.c_str());
        ASSERT_TRUE(array) << e.name;
        CheckArray(array.value().get(), e);
        ++checked;
    }
    EXPECT_EQ(checked, 13 + 13 + 3);
    const NumpyArchive& positional = loaded.at("positional.npz");
    EXPECT_EQ(positional.Size(), 3u);
    ASSERT_TRUE(positional.Get(1));
    // An index is turned into NumPy's name for positional arrays, so 1 means "arr_1". Comparing
    // addresses proves that both lookups reach the same stored array.
    EXPECT_EQ(&positional.Get(1).value().get(), positional.Find("arr_1"));
    auto missing = positional.Get(12);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().GetCode(), 2);
    EXPECT_EQ(missing.error().GetFormattedMessage().StdString(),
              "The archive holds no array named 'arr_12'.");
}

TEST_F(NumpyFiles, DamagedArchivesGiveNumpyErrors)
{
    // The extension test respects case and needs a name at least as long as ".npy". Each row is
    // expected to fail with code 2, whether the entry name, the header, the data or the archive is
    // at fault.
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"readme.npz", "All filenames in an .npz archive should end in '.npy', but readme.txt does not."},
        {"upper.npz", "All filenames in an .npz archive should end in '.npy', but x.NPY does not."},
        {"short_name.npz", "All filenames in an .npz archive should end in '.npy', but npy does not."},
        {"v2.npz", "Only major version 1 is supported."},
        {"empty_entry.npz", "Reached the end of the data too early."},
        {"fortran0.npz", "Expected either 'True' or 'False' for the fortran order, but found '0    '."},
        {"short_data.npz", "Reached the end of the data too early."},
        {"crc.npz", "Error reading archive entry a.npy."},
    };
    for (const auto& c : cases) {
        auto result = NumpyArchive::LoadNpzFromMemory(ReadAll(Path(c.file)));
        ASSERT_FALSE(result) << c.file;
        EXPECT_EQ(result.error().GetCategory().StdString(), "File");
        EXPECT_EQ(result.error().GetCode(), 2) << c.file;
        EXPECT_EQ(result.error().GetFormattedMessage().StdString(), c.message) << c.file;
    }
    // The older entry point keeps what it read before the failure.
    NumpyArchive partial;
    // Unlike LoadNpzFromMemory, which returns either an archive or an error, this call fills an
    // archive passed in. One array precedes the offending entry and remains.
    EXPECT_FALSE(NumpyArchive::ReadNpzFromMemory(partial, ReadAll(Path("readme.npz"))));
    EXPECT_EQ(partial.Size(), 1u);

    auto nested = NumpyArchive::LoadNpzFromMemory(ReadAll(Path("nested.npz")));
    ASSERT_TRUE(nested);
    // A folder inside the archive stays part of the array's name; only the ".npy" ending is
    // dropped.
    EXPECT_NE(nested.value().Find("weights/b"), nullptr);
    auto dup = NumpyArchive::LoadNpzFromMemory(ReadAll(Path("dup.npz")));
    ASSERT_TRUE(dup);
    ASSERT_EQ(dup.value().Size(), 1u);
    EXPECT_EQ(dup.value().Find("a")->GetShape().size(), 2u); // the first entry wins

    // Empty input and input that isn't a zip archive are told apart by their messages.
    auto empty = NumpyArchive::LoadNpzFromMemory({});
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().GetFormattedMessage().StdString(), "Error reading file data.");
    std::istringstream notZip("definitely not a zip archive");
    auto stream = NumpyArchive::LoadNpzFromStream(notZip);
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error().GetFormattedMessage().StdString(), "Failed to unzip stream");
    auto format = NumpyArchive::Load(FilePath(String(Path("plain.npz"))), 1);
    ASSERT_FALSE(format);
    // Code 0 goes with a format that isn't known, 1 with a file that can't be opened, and 2 in the
    // checks above with contents that can't be used.
    EXPECT_EQ(format.error().GetCode(), 0);
    EXPECT_EQ(format.error().GetFormattedMessage().StdString(), "Unknown file format in request");
    const FilePath missingPath(String(Path("missing.npz")));
    auto missing = NumpyArchive::LoadNpz(missingPath);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().GetCode(), 1);
    // LoadNpz reports the path in native form, so the expected text is built from the converted
    // path; LoadNpzFile below quotes the name as given.
    EXPECT_EQ(missing.error().GetFormattedMessage().StdString(),
              "Failed to read file '" + missingPath.ToNativeString().StdString() + "' into memory");
    auto missingFile = NumpyArchive::LoadNpzFile(String(Path("missing.npz")));
    ASSERT_FALSE(missingFile);
    EXPECT_EQ(missingFile.error().GetCode(), 1);
    EXPECT_EQ(missingFile.error().GetFormattedMessage().StdString(),
              "Error opening file " + Path("missing.npz") + ".");

    // Random damage anywhere in a compressed archive never crashes and never yields garbage silently.
    const auto good = ReadAll(Path("compressed.npz"));
    const auto reference = NumpyArchive::LoadNpzFromMemory(good);
    ASSERT_TRUE(reference);
    for (std::size_t i = 0; i < good.size(); i += 7) {
        // Each round starts from a fresh copy, so exactly one byte is wrong at a time. XOR with a
        // non-zero value is certain to change it.
        auto bad = good;
        bad[i] ^= 0x5A;
        auto r = NumpyArchive::LoadNpzFromMemory(bad);
        if (r) {
            // Damage where nothing is checked (time stamps, entry names) may still load, but the
            // arrays themselves are never altered.
            ASSERT_EQ(r.value().Size(), reference.value().Size()) << "byte " << i;
            for (const auto& [name, array] : r.value().GetArrays()) {
                // Arrays are matched by content and not by name, since the flipped byte may lie in
                // an entry name and leave the data intact.
                bool found = false;
                for (const auto& [refName, refArray] : reference.value().GetArrays()) {
                    found = found || array == refArray;
                }
                EXPECT_TRUE(found) << "byte " << i << " array " << name.StdString();
            }
        }
    }
    // Cuts inside the end record's last bytes lose nothing; any earlier cut loses data.
    for (std::size_t n = 0; n + 22 < good.size(); n += 97) {
        EXPECT_FALSE(NumpyArchive::LoadNpzFromMemory(std::span<const uint8_t>(good.data(), n))) << n;
    }
}

// Builds a version 1 file: six magic bytes, major and minor version, the header length as two
// bytes with the low one first, the header, then data bytes counting up from 0 and wrapping after
// 255. The header must stay below 65536 characters for its length to fit.
std::vector<uint8_t> Npy(const std::string& header, std::size_t dataBytes, uint8_t major = 1)
{
    // The pieces are joined as single characters because the minor version, and often the high
    // length byte, is zero, which would end a C string.
    std::string bytes = std::string("\x93NUMPY") + static_cast<char>(major) + '\0' +
                        static_cast<char>(header.size() & 0xFF) + static_cast<char>(header.size() >> 8) +
                        header;
    for (std::size_t i = 0; i < dataBytes; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Values are copied in the machine's own byte order, which matches the '<' types in the headers on
// a little-endian machine.
void Append(std::vector<uint8_t>& bytes, const void* p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        bytes.push_back(static_cast<const uint8_t*>(p)[i]);
    }
}

// The stream reads from the caller's vector only during this call. MakeF4 returns the array after
// its own bytes are gone, so an array must hold its data itself.
XqCore::expected<NumpyArray, Util::NumpyError> ReadNpyBytes(const std::vector<uint8_t>& bytes)
{
    Util::detail::MemoryInputStream stream(bytes);
    return NumpyArchive::ReadNpy(stream);
}

TEST(NumpyHeader, ParserTable)
{
    const std::string bad = "bad lexical cast: source type value could not be interpreted as target";
    const std::string end = "Reached the end of the header string too early.";
    // The header is held to NumPy's own layout: fixed key order, exact quotes and no tab between
    // keys, though a tab between dimensions passes. 2147483648 fails because it is one more than a
    // 32-bit dimension holds.
    struct Case {
        std::string header;
        std::string error; // empty: parses
        std::vector<int32_t> shape;
        bool fortran;
    } cases[] = {
        {"{'descr': '<f4', 'fortran_order': False, 'shape': (3,), }   \n", "", {3}, false},
        {"{'descr': '<f8', 'fortran_order': True, 'shape': (2, 3), }", "", {2, 3}, true},
        {"{'descr': '<f4', 'fortran_order': False, 'shape': (), }", "", {}, false},
        {"{'descr': '<f4', 'fortran_order': False, 'shape': (2,\t3), }", "", {2, 3}, false},
        {"{'descr':'<i4','fortran_order':False,'shape':(4,)}", "", {4}, false},
        {" {'descr': '<f4'", "Expected '{' but found ' '.", {}, false},
        {"{ 'descr': '<f4'", "Expected ''' but found ' '.", {}, false},
        {"{'fortran_order': False, 'descr': '<f4', 'shape': (3,), }",
         "Expected 'd' but found 'f'.",
         {},
         false},
        {"{'descr': '<f4', 'fortran_order': false, 'shape': (3,), }",
         "Expected either 'True' or 'False' for the fortran order, but found 'false'.",
         {},
         false},
        {"{'descr': '<f4', 'fortran_order': False, 'shape': (3L,), }", bad, {}, false},
        {"{'descr': '<f4', 'fortran_order': False, 'shape': (2147483648,), }", bad, {}, false},
        {"{'descr': '<f4', 'fortran_order': False,\t'shape': (3,), }",
         "Expected ''' but found '\t'.",
         {},
         false},
        {"{'descr': '<f4', 'fortran_order': False, 'shape': (", end, {}, false},
        {"{'descr': '<f4', 'fortran_order': wrong, 'shape': (", end, {}, false},
        {"{'descr': '<f4", end, {}, false},
        {"{'descr", end, {}, false},
        {"", end, {}, false},
        {"{'descr': '<f4', 'fortran_order': False, 'shape': (-3,), }",
         "The shape holds a negative dimension.",
         {},
         false},
    };
    for (const auto& c : cases) {
        auto h = NumpyArchive::ParseHeaderText(c.header);
        if (c.error.empty()) {
            ASSERT_TRUE(h) << c.header << ": " << h.error().GetFormattedMessage().StdString();
            EXPECT_EQ(h.value().shape, c.shape) << c.header;
            EXPECT_EQ(h.value().fortranOrder, c.fortran) << c.header;
        } else {
            ASSERT_FALSE(h) << c.header;
            EXPECT_EQ(h.error().GetFormattedMessage().StdString(), c.error) << c.header;
            // A header cut off after the word 'wrong' reports the early end and not the bad word,
            // so running out of text takes precedence over the check for True or False.
            EXPECT_EQ(h.error().GetCode(), 2);
        }
    }
}

TEST(NumpyHeader, StreamsFixedPartDataAndUnsupportedTypes)
{
    // Three floats of four bytes need the 12 data bytes given here.
    auto ok = ReadNpyBytes(Npy("{'descr': '<f4', 'fortran_order': False, 'shape': (3,), }", 12));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok.value().GetFloatData().size(), 3u);
    EXPECT_EQ(ok.value().GetVector().size(), 3u);

    auto i4 = ReadNpyBytes(Npy("{'descr': '<i4', 'fortran_order': False, 'shape': (3,), }", 12));
    ASSERT_TRUE(i4);
    // An integer array loads with its header but keeps no data. Its float view is empty, so
    // writing it to an empty buffer succeeds.
    EXPECT_TRUE(i4.value().GetRawData().empty());
    EXPECT_TRUE(i4.value().GetFloatData().empty());
    EXPECT_TRUE(i4.value().WriteData({}, true));
    EXPECT_TRUE(std::isnan(i4.value().GetScalar()));

    // The size rows differ by where they fail. 2 x 3 doubles need 48 bytes and get 47. 2147483647
    // squared still fits 64 bits, but not once multiplied by 8. 2147483647 x 2 doubles is a valid
    // size of about 34 GB, so only the missing data stops it.
    struct Case {
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {Npy("{'descr': '<f4', 'fortran_order': False, 'shape': (3,), }", 12, 2),
         "Only major version 1 is supported."},
        {{0x92, 'N', 'U', 'M', 'P', 'Y', 1, 0, 0, 0}, "Incorrect magic string."},
        {{0x93, 'N', 'U'}, "Reached the end of the data too early."},
        {Npy("{'descr': '<f8', 'fortran_order': False, 'shape': (2, 3), }", 47),
         "Reached the end of the data too early."},
        {Npy("{'descr': '<f8', 'fortran_order': False, 'shape': (2147483647, 2147483647, 2147483647, 8), }",
             16),
         "The shape holds too many elements."},
        {Npy("{'descr': '<f8', 'fortran_order': False, 'shape': (2147483647, 2147483647), }", 16),
         "The shape holds too many elements."},
        {Npy("{'descr': '<f8', 'fortran_order': False, 'shape': (2147483647, 2), }", 16),
         "Reached the end of the data too early."},
    };
    for (const auto& c : cases) {
        auto r = ReadNpyBytes(c.bytes);
        ASSERT_FALSE(r) << c.message;
        EXPECT_EQ(r.error().GetFormattedMessage().StdString(), c.message);
        EXPECT_EQ(r.error().GetCode(), 2);
    }
    // A header shorter than its stated length.
    auto shortHeader = Npy("{'descr': '<f4', 'fortran_order': False, 'shape': (3,), }", 0);
    // Byte 8 is the low byte of the header length. The header has 57 characters, so a stated 200
    // runs past the end of the input.
    shortHeader[8] = 200;
    auto r = ReadNpyBytes(shortHeader);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().GetFormattedMessage().StdString(), "Reached the end of the header string too early.");
}

// Makes a float array holding 1, 2, 3 and so on in storage order. The shape text goes between the
// parentheses as it is, so one dimension needs its comma ("5,") and an empty text makes a scalar.
// count must equal the product of the dimensions, or 1 for a scalar.
NumpyArray MakeF4(const std::string& shape, bool fortran, std::size_t count)
{
    std::vector<uint8_t> bytes =
        Npy("{'descr': '<f4', 'fortran_order': " + std::string(fortran ? "True" : "False") + ", 'shape': (" +
                shape + "), }",
            0);
    for (std::size_t i = 0; i < count; ++i) {
        const float v = static_cast<float>(i + 1);
        Append(bytes, &v, 4);
    }
    auto r = ReadNpyBytes(bytes);
    EXPECT_TRUE(r);
    return r.value();
}

TEST(NumpyArrayViews, WriteDataOrdersAndSizes)
{
    // a b c / d e f stored row-major.
    const NumpyArray m = MakeF4("2, 3", false, 6);
    std::vector<float> out(6);
    ASSERT_TRUE(m.WriteData(out, true));
    EXPECT_EQ(out, (std::vector<float>{1, 4, 2, 5, 3, 6}));
    ASSERT_TRUE(m.WriteData(out, false));
    EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    // The same matrix stored column-major, asked for in row-major order.
    const NumpyArray f = MakeF4("2, 3", true, 6);
    ASSERT_TRUE(f.WriteData(out, false));
    EXPECT_EQ(out, (std::vector<float>{1, 3, 5, 2, 4, 6}));
    std::vector<float> wrong(8, -1.0f);
    auto e = m.WriteData(wrong, true);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().GetFormattedMessage().StdString(),
              "Wrong size for WriteData(): data is 24 bytes but the input array is 32 bytes.");
    // The size is checked before anything is written, so a refused buffer keeps its old contents.
    EXPECT_EQ(wrong[0], -1.0f);

    const auto matrix = m.GetMatrix();
    EXPECT_EQ(matrix.rows, 2);
    EXPECT_EQ(matrix.columns, 3);
    EXPECT_EQ(matrix.data[5], 6.0f);
    // A matrix with a single row or a single column can be read as a vector.
    EXPECT_EQ(MakeF4("1, 4", false, 4).GetVector().size(), 4u);
    EXPECT_EQ(MakeF4("4, 1", false, 4).GetVector().size(), 4u);
    EXPECT_EQ(MakeF4("", false, 1).GetScalar(), 1.0f);
    EXPECT_TRUE(std::isnan(MakeF4("1,", false, 1).GetScalar()));
    // An array with a zero dimension loads, but its view has no address to read from.
    EXPECT_EQ(MakeF4("0,", false, 0).GetFloatData().data(), nullptr);
}

TEST(NumpyPacked, AFullDiskLeavesThePreviousArchiveWhole)
{
    XqTest::TempFolder folder;
    const String path(folder.Join("w.pack"));
    NumpyArchive small;
    small.Insert("w", MakeF4("2, 3", false, 6));
    ASSERT_TRUE(small.SavePacked(path));
    const auto before = ReadAll(path.StdString());
    NumpyArchive large;
    // 64 x 64 floats take 16384 bytes, far over the limit of 4096 set below, while the small
    // archive saved before fits easily.
    large.Insert("w", MakeF4("64, 64", false, 64 * 64));
    {
        // The block ends the limit's lifetime before the files are read back.
        const XqTest::FileSizeLimit limit(4096);
        EXPECT_FALSE(large.SavePacked(path));
        EXPECT_FALSE(large.SavePacked(String(folder.Join("new.pack"))));
    }
    EXPECT_EQ(ReadAll(path.StdString()), before);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        names.push_back(entry.path().filename().string());
    }
    // A failed save must leave neither a half-written new.pack nor any temporary file behind, and
    // the listing would show both.
    EXPECT_EQ(names, std::vector<std::string>{"w.pack"});
}

TEST(NumpyPacked, LayoutRoundTripAndValidation)
{
    XqTest::TempFolder folder;
    NumpyArchive archive;
    archive.Insert("w", MakeF4("2, 3", false, 6));
    const String path(folder.Join("w.pack"));
    ASSERT_TRUE(archive.SavePacked(path));
    const auto bytes = ReadAll(path.StdString());
    // 81 is a 4-byte tag, a 4-byte record size, a 32-byte name and a 41-byte record, which
    // consists of 17 fixed bytes and 24 bytes of floats.
    ASSERT_EQ(bytes.size(), 81u);
    // After the tag comes 0x29, or 41, the size of the record with its low byte first, then the
    // name "w" and a zero.
    EXPECT_EQ(Hex(bytes.data(), 4 + 4 + 2), "58714e4e"
                                            "29000000"
                                            "7700");
    // These are the last bytes of the name field, which is filled up with zeros.
    EXPECT_EQ(Hex(bytes.data() + 36, 4), "00000000");
    // The record begins with the type "<f4" and a zero, then 2 rows, 3 columns, the flag for
    // column-major storage and 0x18, or 24, bytes of data.
    EXPECT_EQ(Hex(bytes.data() + 40, 17), "3c6634"
                                          "00"
                                          "02000000"
                                          "03000000"
                                          "00"
                                          "18000000");
    auto back = NumpyArchive::LoadPacked(path);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back.value() == archive);
    auto fromMemory = NumpyArchive::LoadPackedFromMemory(bytes);
    ASSERT_TRUE(fromMemory);
    EXPECT_TRUE(fromMemory.value() == archive);

    // f8 keeps its float view; vectors and scalars keep their dimensions.
    std::vector<uint8_t> f8 = Npy("{'descr': '<f8', 'fortran_order': True, 'shape': (2, 2), }", 0);
    for (double v : {0.1, -2.5, 1e10, 3.0}) {
        Append(f8, &v, 8);
    }
    NumpyArchive mixed;
    mixed.Insert("f8", ReadNpyBytes(f8).value());
    mixed.Insert("vec", MakeF4("5,", false, 5));
    mixed.Insert("scalar", MakeF4("", false, 1));
    // This overwrites the first archive on disk; the damage checks below work on its copy in
    // bytes.
    ASSERT_TRUE(mixed.SavePacked(path));
    auto mixedBack = NumpyArchive::LoadPacked(path);
    ASSERT_TRUE(mixedBack);
    EXPECT_TRUE(mixedBack.value() == mixed);
    // The float view follows storage order, so index 1 is the second value appended. -2.5 is exact
    // as a float, which allows a plain comparison.
    EXPECT_EQ(mixedBack.value().Find("f8")->GetFloatData()[1], -2.5f);

    // What the record cannot hold whole is refused instead of saved lossily.
    for (const auto& [shape, count] :
         std::vector<std::pair<std::string, std::size_t>>{{"2, 3, 4", 24}, {"0, 3", 0}}) {
        // The record has room for just two dimensions, and a shape with a zero dimension is
        // refused as well.
        NumpyArchive lossy;
        lossy.Insert("x", MakeF4(shape, false, count));
        EXPECT_FALSE(lossy.SavePacked(String(folder.Join("lossy.pack")))) << shape;
    }
    NumpyArchive longName;
    // A name of 32 characters would fill the whole field and leave no zero to end it.
    longName.Insert(String(std::string(32, 'n')), MakeF4("1,", false, 1));
    EXPECT_FALSE(longName.SavePacked(String(folder.Join("long.pack"))));

    // Damaged packed data.
    auto mismatch = bytes;
    mismatch[44] = 9; // first dimension 9 no longer matches 24 data bytes
    EXPECT_FALSE(NumpyArchive::LoadPackedFromMemory(mismatch));
    // The tag alone is a valid archive without arrays, whereas no bytes at all is an error, as the
    // first cut below shows.
    const uint8_t tagOnly[] = {'X', 'q', 'N', 'N'};
    auto empty = NumpyArchive::LoadPackedFromMemory(tagOnly);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty.value().Size(), 0u);
    // The cuts fall before the tag, inside it, inside the name field and one byte before the end
    // of the data.
    for (std::size_t n : {std::size_t{0}, std::size_t{3}, std::size_t{20}, std::size_t{80}}) {
        auto r = NumpyArchive::LoadPackedFromMemory(std::span<const uint8_t>(bytes.data(), n));
        ASSERT_FALSE(r) << n;
        EXPECT_EQ(r.error().GetFormattedMessage().StdString(), "Error reading file.");
        EXPECT_EQ(r.error().GetCode(), 2);
    }
    auto missing = NumpyArchive::LoadPacked(String(folder.Join("missing.pack")));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().GetCode(), 1);
    EXPECT_EQ(missing.error().GetFormattedMessage().StdString(),
              "Error reading file " + folder.Join("missing.pack") + ".");

    // 17 bytes are just the fixed part of a record, with no data behind it.
    std::vector<uint8_t> small(17, 0);
    EXPECT_EQ(NumpyArray::Unpack(small).error().GetFormattedMessage().StdString(), "Data size is too small.");
}

// A record's shape must describe its data exactly, also when the product of the dimensions does
// not fit 64 bits; an accepted record reorders within its data.
TEST(NumpyPacked, ShapeMustDescribeTheDataWithoutWrapping)
{
    struct Row {
        const char* descr;
        uint32_t rows, columns, dataBytes;
        bool accepted;
    };
    // In the first two rows the dimensions multiply to 2^61 + 8, and 8 bytes each make 2^64 + 64,
    // which 64-bit arithmetic would reduce to the stated 64. The last row needs 96 bytes and has
    // 64, so it fails without any wrapping.
    const Row rows[] = {
        {"<f8", 2147352580u, 1073807362u, 64, false}, // the product times 8 wraps to 64
        {"<i8", 2147352580u, 1073807362u, 64, false},
        {"<f8", 2, 4, 64, true},
        {"<f4", 4, 4, 64, true},
        {"<f8", 3, 4, 64, false},
    };
    for (const Row& row : rows) {
        std::vector<uint8_t> record(17 + row.dataBytes, 0);
        // Only the three characters of the type are copied; the fourth byte stays zero from the
        // vector's initial value.
        std::memcpy(record.data(), row.descr, 3);
        for (int i = 0; i < 4; ++i) {
            // Shifting writes the low byte first on any machine: 2 rows become 02 00 00 00.
            record[4 + i] = static_cast<uint8_t>(row.rows >> (8 * i));
            record[8 + i] = static_cast<uint8_t>(row.columns >> (8 * i));
            record[13 + i] = static_cast<uint8_t>(row.dataBytes >> (8 * i));
        }
        record[12] = 1; // Fortran order, so that a row-major copy reorders
        auto array = NumpyArray::Unpack(record);
        ASSERT_EQ(static_cast<bool>(array), row.accepted) << row.descr << " " << row.rows << "x" << row.columns;
        if (!array) {
            EXPECT_EQ(array.error().GetFormattedMessage().StdString(), "Data size does not match the shape.");
            EXPECT_EQ(array.error().GetCode(), 2);
            continue;
        }
        // The size comes from the array's own float view, 8 values for the 2 x 4 row and 16 for
        // the 4 x 4 one, so the copy below walks the whole of the accepted shape.
        std::vector<float> out(array.value().GetFloatData().size());
        if (!out.empty()) {
            EXPECT_TRUE(array.value().WriteData(out, false));
        }
    }
}

} // namespace
