#include "XqBase/common/Base64.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Text(const std::vector<char>& v)
{
    return std::string(v.begin(), v.end());
}

std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::optional<std::string> Decoded(const std::string& text)
{
    const auto bytes = Util::Base64Decode(text);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

} // namespace

TEST(Base64, KnownTexts)
{
    EXPECT_TRUE(Util::Base64Encode(std::string()).empty());
    ASSERT_TRUE(Util::Base64Decode(std::string()).has_value());
    EXPECT_TRUE(Util::Base64Decode(std::string())->empty());
    const std::vector<std::uint8_t> ff{255};
    EXPECT_EQ(Text(Util::Base64Encode(ff)), "/w==");
    EXPECT_EQ(Text(Util::Base64Encode(std::string("ABC"))), "QUJD");
    EXPECT_EQ(Text(Util::Base64Encode(std::string("AB"))), "QUI=");

    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"QUJD", "ABC"},   {"QUI=", "AB"},    {"QQ==", "A"},       {"QR==", "A"},
        {"QQ", {}},        {"QQ=", {}},       {"QUI", {}},         {"Q===", {}},
        {"QQ===", {}},     {"QUJD=", {}},     {"QQ==QUJD", {}},    {"Q", {}},
        {"QUJD\n", "ABC"}, {"QU\nJD", "ABC"}, {"QUJD\n\n", "ABC"}, {"\nQUJDQUJD", "ABCABC"},
        {"QUJD\r\n", {}},  {"QUJD QUJD", {}}, {"QU\tJD", {}},      {"QQ=\n=", "A"},
        {"QUJD*\n", {}},   {"=QUJ", {}},      {"QUJDQ===\n", {}},  {"AAAA", std::string(3, '\0')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decoded(c.text), c.bytes) << "'" << c.text << "'";
}

TEST(Base64, RandomBuffersAgreeWithPython)
{
    std::mt19937 random(777);
    std::vector<std::vector<std::uint8_t>> buffers;
    std::ostringstream input;
    for (int i = 0; i < 300; ++i) {
        // Lengths around the kernels' block sizes, and a few large ones.
        const std::size_t length = i < 260 ? static_cast<std::size_t>(i) : 1000 + random() % 5000;
        std::vector<std::uint8_t> b(length);
        for (auto& x : b)
            x = static_cast<std::uint8_t>(random());
        input << (b.empty() ? "-" : Hex(b)) << '\n';
        buffers.push_back(std::move(b));
    }
    const char* script = R"(
import base64, sys
for line in sys.stdin:
    h = line.strip()
    data = b"" if h == "-" else bytes.fromhex(h)
    print("t" + base64.b64encode(data).decode())
)";
    const XqTest::PythonResult py = XqTest::RunPython(script, {}, input.str());
    ASSERT_EQ(py.exitCode, 0) << py.err;
    std::istringstream answers(py.out);
    std::string line;
    for (const auto& b : buffers) {
        ASSERT_TRUE(std::getline(answers, line));
        const std::string expected = line.substr(1);
        const std::vector<char> text = Util::Base64Encode(b);
        ASSERT_EQ(Text(text), expected) << "length " << b.size();
        EXPECT_EQ(text.size(), Util::Base64EncodedSize(b.size()));
        const auto back = Util::Base64Decode(text);
        ASSERT_TRUE(back.has_value()) << "length " << b.size();
        EXPECT_EQ(*back, b);

        std::vector<char> buffer(Util::Base64EncodedSize(b.size()) + 1, '#');
        std::size_t n = 99;
        Util::Base64EncodeToBuffer(b.data(), b.size(), buffer.data(), n);
        EXPECT_EQ(std::string(buffer.data(), n), expected);
        EXPECT_EQ(buffer[n], '#');
        std::vector<std::uint8_t> bytes(Util::Base64DecodeCapacity(expected.size()));
        std::size_t m = 99;
        EXPECT_EQ(Util::Base64DecodeToBuffer(expected.data(), expected.size(), bytes.data(), m), 1);
        bytes.resize(m);
        EXPECT_EQ(bytes, b);
    }
}

TEST(Base64, SelectedKernelMatchesPortableOnMalformedText)
{
    const Util::Base64Codec& codec = Util::Base64Codec::Get();
    std::mt19937 random(99);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char noise[] = "=\n\r *-_.\x80\xff@[`{";
    for (int i = 0; i < 3000; ++i) {
        std::string text(random() % 120, 'A');
        for (char& c : text)
            c = alphabet[random() % 64];
        const int damage = static_cast<int>(random() % 3);
        for (int d = 0; d < damage && !text.empty(); ++d)
            text[random() % text.size()] = noise[random() % (sizeof noise - 1)];
        std::vector<std::uint8_t> a(Util::Base64DecodeCapacity(text.size())), b(a.size());
        Util::Base64DecoderState sa, sb;
        std::size_t na = 0, nb = 0;
        const bool oka = codec.Decode()(sa, text.data(), text.size(), a.data(), na);
        const bool okb = Util::Base64Codec::DecodePortable(sb, text.data(), text.size(), b.data(), nb);
        ASSERT_EQ(oka, okb) << text;
        ASSERT_EQ(sa.position, sb.position) << text;
        ASSERT_EQ(sa.end, sb.end) << text;
        ASSERT_EQ(na, nb) << text;
        a.resize(na);
        b.resize(nb);
        ASSERT_EQ(a, b) << text;
        ASSERT_LE(na, Util::Base64DecodeCapacity(text.size()));

        Util::Base64EncoderState ea, eb;
        std::vector<char> ca(Util::Base64EncodedSize(text.size()) + 4), cb(ca.size());
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        const std::size_t ma = codec.Encode()(ea, bytes, text.size(), ca.data());
        const std::size_t mb = Util::Base64Codec::EncodePortable(eb, bytes, text.size(), cb.data());
        ASSERT_EQ(std::string(ca.data(), ma), std::string(cb.data(), mb));
    }
}

TEST(Base64, ResumablePasses)
{
    const Util::Base64Codec& codec = Util::Base64Codec::Get();
    // Encoding in pieces gives the text of one pass.
    const std::string data = "Resumable passes over pieces of a buffer";
    Util::Base64EncoderState state;
    std::vector<char> out(Util::Base64EncodedSize(data.size()) + 16);
    std::size_t n = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    n += codec.Encode()(state, bytes, 5, out.data());
    n += codec.Encode()(state, bytes + 5, 17, out.data() + n);
    n += codec.Encode()(state, bytes + 22, data.size() - 22, out.data() + n);
    n += Util::Base64Codec::EncodeFinish(state, out.data() + n);
    EXPECT_EQ(std::string(out.data(), n), Text(Util::Base64Encode(data)));

    // A pass that ends almost ended accepts exactly one "=" next.
    std::uint8_t buffer[16];
    Util::Base64DecoderState d;
    std::size_t w = 0;
    EXPECT_TRUE(codec.Decode()(d, "QQ=", 3, buffer, w));
    EXPECT_EQ(d.end, Util::Base64DecoderState::End::AlmostEnded);
    EXPECT_EQ(w, 1u);
    EXPECT_TRUE(codec.Decode()(d, "=", 1, buffer, w));
    EXPECT_EQ(d.end, Util::Base64DecoderState::End::Ended);
    EXPECT_EQ(d.position, 0u);
    EXPECT_FALSE(codec.Decode()(d, "QUJD", 4, buffer, w));
    EXPECT_EQ(w, 0u);

    Util::Base64DecoderState e;
    EXPECT_TRUE(codec.Decode()(e, "QQ=", 3, buffer, w));
    EXPECT_FALSE(codec.Decode()(e, "==", 2, buffer, w));
}

TEST(Base64, ElementTypes)
{
    const std::vector<std::byte> bytes{std::byte{1}, std::byte{2}, std::byte{250}};
    const std::vector<unsigned char> text = Util::Base64Encode<unsigned char>(bytes);
    EXPECT_EQ(std::string(text.begin(), text.end()), "AQL6");
    const auto back = Util::Base64Decode<std::byte>(std::span<const unsigned char>(text));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, bytes);
    EXPECT_FALSE(Util::Base64Decode<char>(std::string("QQ")).has_value());
    EXPECT_STRNE(Util::Base64Codec::Get().Name(), "");
}
