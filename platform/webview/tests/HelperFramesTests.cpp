/*
 * Checks the byte format that the host and its helper process exchange: a four-byte big-endian
 * length, then one msgpack map whose "t" entry names the kind. Python's msgpack reads what
 * FrameWriter builds and writes what Frame::Decode reads, so a mistake shared by both C++ sides
 * cannot hide. FrameAssembler sits between them, taking stream pieces through Add and giving back
 * bodies without the length through Next, which Decode then takes.
 */
#include "platform/webview/HelperFrames.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

namespace {

namespace WV = XqPlatform::WebView;

// Drops the four length bytes, so the frame must hold at least that many.
std::vector<char> Body(std::vector<char> frame)
{
    return std::vector<char>(frame.begin() + 4, frame.end());
}

// Takes ints because values such as 0xdf do not fit a signed char and could not stand in a braced
// list of char.
std::vector<char> Bytes(std::initializer_list<int> values)
{
    std::vector<char> out;
    for (const int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

TEST(HelperFrames, FramesReadBackAsPythonsMsgpackWritesThem)
{
    // The count given to FrameWriter leaves out the kind: four fields here make a map of five
    // entries. The body's size of 3 is explicit because a plain C string would end at its zero
    // byte.
    const std::vector<char> frame = WV::FrameWriter("resourceReply", 4)
                                        .Unsigned("id", 300)
                                        .Text("headers", "Content-Type: text/html")
                                        .Boolean("ok", true)
                                        .Bin("body", std::span<const char>("a\0b", 3))
                                        .Finish();
    // An independent reader of the wire form: the length, then the map.
    const std::string data(frame.begin(), frame.end());
    // Sorting makes the result independent of the order of the entries, and repr keeps text and
    // binary apart: only "body" may print with a b prefix.
    const auto python = XqTest::RunPython(
        "import sys, msgpack, struct\nd = sys.stdin.buffer.read()\nn = struct.unpack('>I', d[:4])[0]\n"
        "assert n == len(d) - 4\nm = msgpack.unpackb(d[4:], raw=False)\n"
        "print(sorted((k, repr(v)) for k, v in m.items()))",
        {}, data);
    ASSERT_EQ(python.exitCode, 0) << python.err;
    EXPECT_EQ(python.out,
              "[('body', \"b'a\\\\x00b'\"), ('headers', \"'Content-Type: text/html'\"), ('id', '300'), "
              "('ok', 'True'), ('t', \"'resourceReply'\")]\n");

    // packb writes no length in front, which is just what Decode expects.
    const auto written = XqTest::RunPython("import sys, msgpack, struct\nb = msgpack.packb({'t': 'title', "
                                           "'title': 'T\\u00e9', 'n': 7, 'l': ['a', 'b']})\n"
                                           "sys.stdout.buffer.write(b)");
    ASSERT_EQ(written.exitCode, 0) << written.err;
    const auto decoded = WV::Frame::Decode(std::vector<char>(written.out.begin(), written.out.end()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Kind(), "title");
    EXPECT_EQ(decoded->Text("title"), "T\xc3\xa9");
    EXPECT_EQ(decoded->Unsigned("n"), 7u);
    EXPECT_EQ(decoded->Texts("l"), (std::vector<std::string>{"a", "b"}));
    // Fields of another type than asked read as absent.
    EXPECT_FALSE(decoded->Text("n"));
    EXPECT_FALSE(decoded->Unsigned("title"));
    EXPECT_FALSE(decoded->Boolean("missing"));
}

TEST(HelperFrames, HostileFramesAreRefusedWithoutLargeAllocations)
{
    // The closing 0 is the innermost element, so these bytes are complete msgpack and not merely
    // cut short.
    std::vector<char> deep(100, static_cast<char>(0x91)); // 100 nested one-element arrays
    deep.push_back(0);
    const std::vector<std::vector<char>> hostile = {
        Bytes({0xdf, 0xff, 0xff, 0xff, 0xff}),                  // a map announcing 2^32 - 1 entries
        Bytes({0xdd, 0xff, 0xff, 0xff, 0xff}),                  // an array likewise
        Bytes({0x81, 0xa1, 't', 0xdb, 0xff, 0xff, 0xff, 0xf0}), // a text longer than the frame
        deep,
        Bytes({0x81, 0x01, 0xa1, 'x'}),      // a key that is not text
        Bytes({0x81, 0xa1, 't', 0x05}),      // a kind that is not text
        Bytes({0x92, 0xa1, 't', 0xa1, 'x'}), // not a map
        {},
    };
    for (const auto& body : hostile) {
        // Reserving room for an announced 2^32 - 1 entries would take gigabytes, so a bound of 64
        // KiB shows that announced sizes are not believed.
        XqTest::AllocationCounter counter;
        EXPECT_FALSE(WV::Frame::Decode(body));
        EXPECT_LT(counter.Largest(), 64u * 1024);
    }

    // A length beyond the bound breaks the stream before anything of that size is made.
    WV::FrameAssembler assembler;
    XqTest::AllocationCounter counter;
    EXPECT_FALSE(assembler.Add(Bytes({0xff, 0xff, 0xff, 0xf0, 1, 2, 3})));
    EXPECT_FALSE(assembler.Next());
    EXPECT_LT(counter.Largest(), 64u * 1024);
}

TEST(HelperFrames, TheAssemblerCutsAStreamIntoFrames)
{
    // 70000 is above 65535, so the text needs msgpack's 32-bit length form.
    const std::vector<char> a = WV::FrameWriter("a", 1).Text("x", std::string(70000, 'q')).Finish();
    const std::vector<char> b = WV::FrameWriter("b", 0).Finish();
    std::vector<char> stream = a;
    stream.insert(stream.end(), b.begin(), b.end());
    WV::FrameAssembler assembler;
    std::vector<std::string> kinds;
    // Byte runs that split lengths and bodies anywhere.
    for (std::size_t at = 0; at < stream.size();) {
        // The pieces alternate between 3 and 4099 bytes, because 3 + 4099 = 4102 is a multiple of
        // 7. The first one therefore ends inside the length field.
        const std::size_t piece = std::min<std::size_t>(stream.size() - at, at % 7 == 0 ? 3 : 4099);
        ASSERT_TRUE(assembler.Add({stream.data() + at, piece}));
        at += piece;
        // The last piece carries the end of "a" and the whole of "b", so one Add can complete two
        // frames and Next must be asked until it has none.
        while (auto body = assembler.Next()) {
            const auto frame = WV::Frame::Decode(std::move(*body));
            ASSERT_TRUE(frame);
            kinds.emplace_back(frame->Kind());
            if (frame->Kind() == "a") {
                EXPECT_EQ(frame->Text("x")->size(), 70000u);
            }
        }
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Body(b), Bytes({0x81, 0xa1, 't', 0xa1, 'b'}));
}

} // namespace
