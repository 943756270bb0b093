/*
 * Checks the text made from chunk identifiers and the aligned description line built from it.
 */
#include "audio/decode/ChunkText.h"

#include <gtest/gtest.h>

namespace ChunkTextTests {

namespace {

using Audio::Decode::ChunkDescription;
using Audio::Decode::ChunkIdentifierText;

TEST(ChunkText, IdentifiersAndDescriptions)
{
    EXPECT_EQ(ChunkIdentifierText(0x53534E44).StdString(), "SSND");
    EXPECT_EQ(ChunkIdentifierText(0x64617461).StdString(), "data");
    // The text stops at the first zero byte, so the final 0x43, a "C", is dropped.
    EXPECT_EQ(ChunkIdentifierText(0x41420043).StdString(), "AB");
    EXPECT_EQ(ChunkIdentifierText(0).StdString(), "");
    // Both spaces count: one belongs to "fmt ", the other separates.
    EXPECT_EQ(ChunkDescription(std::nullopt, 0x666D7420, 16).StdString(), "Chunk: fmt  Size: 16 B");
    EXPECT_EQ(ChunkDescription(XqCore::Private::String("AIFF"), 0x434F4D4D, 4294967295u).StdString(),
              "AIFF - Chunk: COMM Size: 4294967295 B");
}

} // namespace

} // namespace ChunkTextTests
