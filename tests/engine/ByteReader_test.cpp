#include "engine/ByteReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using engine::ByteReader;

enum class Op { ReadByte, PeekByte, Read, ReadSpan, Uint16, Uint16Le, Uint32Le, Skip };

struct Step {
    Op op;
    std::size_t n;          // bytes asked for (Read, ReadSpan, Skip)
    bool ok;
    std::uint32_t value;    // the byte, the number, or the first byte of what was read
    std::size_t position;   // after the step
    std::size_t remaining;  // after the step
};

struct Case {
    const char* label;
    std::vector<std::uint8_t> bytes;
    std::vector<Step> steps;
};

TEST(ByteReader, TheCursorMovesOnlyOverBytesThereAndAFailureSticks) {
    const std::vector<Case> cases = {
        {"reads in order, a peek does not move",
         {0x11, 0x22, 0x33},
         {{Op::PeekByte, 0, true, 0x11, 0, 3},
          {Op::ReadByte, 0, true, 0x11, 1, 2},
          {Op::ReadByte, 0, true, 0x22, 2, 1},
          {Op::ReadByte, 0, true, 0x33, 3, 0}}},
        {"past the end fails, and so does everything after, even what would fit",
         {0x11},
         {{Op::ReadByte, 0, true, 0x11, 1, 0}, {Op::ReadByte, 0, false, 0, 1, 0}, {Op::Skip, 0, false, 0, 1, 0}}},
        {"a read too long takes nothing and fails the reader",
         {0x01, 0x02, 0x03},
         {{Op::Read, 4, false, 0, 0, 0}, {Op::ReadByte, 0, false, 0, 0, 0}}},
        {"a skip too long fails where the reader stood",
         {0x01, 0x02, 0x03},
         {{Op::Skip, 1, true, 0, 1, 2}, {Op::Skip, 3, false, 0, 1, 0}, {Op::PeekByte, 0, false, 0, 1, 0}}},
        {"whole reads and views up to the last byte",
         {0x01, 0x02, 0x03, 0x04, 0x05},
         {{Op::Read, 2, true, 0x01, 2, 3}, {Op::ReadSpan, 3, true, 0x03, 5, 0}, {Op::ReadSpan, 0, true, 0, 5, 0}}},
        {"16 bits big-endian, and one byte short of them",
         {0xBE, 0xEF, 0x01},
         {{Op::Uint16, 0, true, 0xBEEF, 2, 1}, {Op::Uint16, 0, false, 0, 2, 0}}},
        {"16 and 32 bits little-endian, and three bytes short of 32",
         {0xEF, 0xBE, 0x78, 0x56, 0x34, 0x12, 0x01},
         {{Op::Uint16Le, 0, true, 0xBEEF, 2, 5}, {Op::Uint32Le, 0, true, 0x12345678, 6, 1}, {Op::Uint32Le, 0, false, 0, 6, 0}}},
        {"nothing to read", {}, {{Op::PeekByte, 0, false, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ByteReader reader(c.bytes);
        bool failedBefore = false;
        for (std::size_t k = 0; k < c.steps.size(); ++k) {
            SCOPED_TRACE(k);
            const Step& s = c.steps[k];
            std::uint8_t byte = 0;
            std::uint16_t number = 0;
            std::uint32_t wide = 0;
            std::array<std::uint8_t, 8> into{};
            std::span<const std::uint8_t> view;
            bool ok = false;
            std::uint32_t value = 0;
            switch (s.op) {
                case Op::ReadByte: ok = reader.ReadByte(byte); value = byte; break;
                case Op::PeekByte: ok = reader.PeekByte(byte); value = byte; break;
                case Op::Read: ok = reader.Read(std::span(into).first(s.n)); value = into[0]; break;
                case Op::ReadSpan:
                    ok = reader.ReadSpan(s.n, view);
                    value = view.empty() ? 0 : view[0];
                    break;
                case Op::Uint16: ok = reader.ReadUint16BigEndian(number); value = number; break;
                case Op::Uint16Le:
                    ok = reader.ReadUint16LittleEndian(number);
                    value = number;
                    break;
                case Op::Uint32Le:
                    ok = reader.ReadUint32LittleEndian(wide);
                    value = wide;
                    break;
                case Op::Skip: ok = reader.Skip(s.n); break;
            }
            EXPECT_EQ(ok, s.ok);
            if (ok) {
                EXPECT_EQ(value, s.value);
            }
            EXPECT_EQ(reader.Position(), s.position);
            EXPECT_EQ(reader.Remaining(), s.remaining);
            failedBefore = failedBefore || !s.ok;
            EXPECT_EQ(reader.failed(), failedBefore);
        }
    }
}

// A copy reads ahead; the original stays where it was.
TEST(ByteReader, ACopyReadsAheadWithoutMovingTheOriginal) {
    const std::array<std::uint8_t, 2> bytes{0x0A, 0x0B};
    ByteReader reader(bytes);
    ByteReader ahead = reader;
    std::uint8_t byte = 0;
    // The third read runs past the two bytes and fails the copy only; the original must still be
    // healthy and at the first byte.
    ASSERT_TRUE(ahead.ReadByte(byte) && ahead.ReadByte(byte) && !ahead.ReadByte(byte));
    EXPECT_FALSE(reader.failed());
    ASSERT_TRUE(reader.ReadByte(byte));
    EXPECT_EQ(byte, 0x0A);
}

}  // namespace
