/*
 * Checks how float samples become 8-bit raw bytes, unsigned around 128 or two's-complement signed,
 * with rounding and clamping, and that write_raw stores exactly those bytes or returns false when
 * it cannot.
 */
#include "synth/raw_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

TEST(RawWriter, ConvertsAndClampsBothWays)
{
    struct Case {
        float x;
        uint8_t unsigned_byte;
        uint8_t signed_byte;  // two's complement
    };
    // A clamped sample is scaled by 127 and rounded half away from zero; unsigned adds 128, so
    // -1.0 gives 1 (-127 + 128), never 0.
    const Case cases[] = {
        {-1.0f, 1, 0x81},   // -127
        {0.0f, 128, 0x00},  // centre
        {1.0f, 255, 0x7F},  // +127
        {0.5f, 192, 0x40},  // 63.5 rounds away from zero
        {-0.5f, 64, 0xC0},  // -63.5 rounds away from zero
        {1.5f, 255, 0x7F},  // clamped high
        {-3.0f, 1, 0x81},   // clamped low
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const float one[] = {c.x};
        EXPECT_EQ(synth::to_raw_bytes(one, false), std::vector<uint8_t>{c.unsigned_byte});
        EXPECT_EQ(synth::to_raw_bytes(one, true), std::vector<uint8_t>{c.signed_byte});
    }
}

TEST(RawWriter, FileHoldsTheSameBytesAndBadPathsFail)
{
    const std::vector<float> samples = {0.0f, 0.25f, -0.75f, 1.0f, -1.0f};
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "tapesynth_raw_writer_test.raw";
    // Both forms write the same path, so the second write must replace the first file's five bytes
    // rather than append to them.
    for (bool is_signed : {false, true}) {
        ASSERT_TRUE(synth::write_raw(path, samples, is_signed));
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(read, synth::to_raw_bytes(samples, is_signed));
    }
    std::filesystem::remove(path);
    // A missing parent directory must make write_raw return false, not throw.
    EXPECT_FALSE(synth::write_raw(path / "no such directory" / "x.raw", samples, false));
}

}  // namespace
