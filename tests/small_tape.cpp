/*
 * Builds the shared test tape and its recordings: small_tape lays out a file named FAULT with 300
 * bytes of data and one named NEXT with three, small_tape_signal fixes how it is rendered at a
 * given sample rate, and the wav and raw helpers render that same wave into 16-bit stereo WAV
 * bytes or raw bytes. checked_image reads an image the program wrote and records a test failure
 * for each check it does not pass.
 */
#include "tests/small_tape.h"

#include <gtest/gtest.h>

#include "synth/raw_writer.h"
#include "synth/render_tape.h"
#include "synth/wav_writer.h"
#include "tape/image_content.h"
#include "tests/support/program_run.h"

namespace {
std::vector<float> small_wave(int rate)
{
    return synth::render_tape(small_tape(), small_tape_signal(rate));
}
}  // namespace

synth::SignalOptions small_tape_signal(int rate)
{
    synth::SignalOptions o;
    o.sample_rate = rate;
    o.phase_degrees = 180;  // cycles from one downward crossing to the next: both measurers read it
    o.first_carrier_cycles = 600;
    return o;
}

std::vector<synth::Block> small_tape()
{
    // Each byte is its index times seven, kept to eight bits: index 37 gives 259, stored as 3.
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    return synth::layout_tape({{"FAULT", 0x1900, 0x8023, data}, {"NEXT", 0, 0, {9, 8, 7}}});
}

std::vector<uint8_t> small_tape_wav(int rate)
{
    synth::WavOptions w;
    w.sample_rate = rate;
    w.bits = 16;
    w.channels = 2;
    return synth::to_wav_bytes(small_wave(rate), w);
}

std::vector<uint8_t> small_tape_raw(int rate)
{
    return synth::to_raw_bytes(small_wave(rate), false);
}

std::vector<UefChunk> checked_image(const std::string& path)
{
    UefImage image;
    std::string problem;
    // All checks are non-fatal, so the chunks are returned even from a faulty image and the
    // caller's own checks still run.
    EXPECT_TRUE(read_uef_image(path, image, problem)) << problem;
    EXPECT_TRUE(image.compressed) << "not a gzip stream";
    const char* fault = written_image_fault(image);
    EXPECT_EQ(fault, nullptr) << fault;
    EXPECT_TRUE(system_gzip_accepts(path)) << "gzip does not accept it";
    return image.chunks;
}
