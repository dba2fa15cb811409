// The framework's state buffer: little-endian values, and reads that never pass its end.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "IPlugStructs.h"

namespace {

using iplug::IByteChunk;

// Pins down the byte layout of IByteChunk and its bounds rule. Put appends a value and returns the
// new size; Get reads at an offset and returns the offset just after the value, or -1 with the
// target untouched.
std::vector<uint8_t> Bytes(const IByteChunk& chunk)
{
    return std::vector<uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size());
}

TEST(IByteChunk, WritesLittleEndianValuesWithNoHeader)
{
    IByteChunk chunk;
    const int32_t width = 731;
    const float scale = 1.5f;
    const double ratio = 4.0;
    EXPECT_EQ(chunk.Put(&width), 4);
    EXPECT_EQ(chunk.Put(&scale), 8);
    EXPECT_EQ(chunk.Put(&ratio), 16);
    // 731 is 0x02DB, stored as DB 02 00 00; 1.5f is 0x3FC00000, stored as 00 00 C0 3F; the double
    // 4.0 ends in 10 40.
    EXPECT_EQ(Bytes(chunk), (std::vector<uint8_t>{0xDB, 0x02, 0, 0, 0, 0, 0xC0, 0x3F, 0, 0, 0, 0, 0, 0, 0x10, 0x40}));

    int32_t w = 0;
    float s = 0.0f;
    double r = 0.0;
    EXPECT_EQ(chunk.Get(&w, 0), 4);
    EXPECT_EQ(chunk.Get(&s, 4), 8);
    EXPECT_EQ(chunk.Get(&r, 8), 16);
    EXPECT_EQ(w, width);
    EXPECT_EQ(s, scale);
    EXPECT_EQ(r, ratio);
}

TEST(IByteChunk, AValueNotHeldWholeIsNotRead)
{
    IByteChunk chunk;
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    chunk.PutBytes(five, 5);
    double v = 7.0;
    int32_t i = 9;
    EXPECT_EQ(chunk.Get(&v, 0), -1);
    EXPECT_EQ(v, 7.0);
    // Four bytes from offset 1 end exactly at 5 and fit; from offset 2 they would end at 6.
    EXPECT_EQ(chunk.Get(&i, 1), 5);
    EXPECT_EQ(chunk.Get(&i, 2), -1);
    EXPECT_EQ(chunk.Get(&i, -1), -1);
    EXPECT_EQ(chunk.Get(&i, 5), -1);
    uint8_t none = 0;
    EXPECT_EQ(chunk.GetBytes(&none, 0, 5), 5);
    // The size must be refused before any copying, since the target is a single byte.
    EXPECT_EQ(chunk.GetBytes(&none, 1, 1 << 30), -1);
    EXPECT_EQ(IByteChunk().GetBytes(&none, 0, 0), 0);
}

} // namespace
