#include "synth/wav_writer.h"
#include "synth/le_bytes.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string_view>

#include "synth/file_output.h"
#include "synth/pcm.h"

namespace synth {
namespace {

constexpr uint32_t kUnknownSize = 0xFFFFFFFF;

void put_id(std::vector<uint8_t>& out, std::string_view id)
{
    // Byte by byte: a range insert here trips a false overflow warning of g++ 12 at -O3.
    for (char c : id)
        out.push_back(static_cast<uint8_t>(c));
}

void put_chunk(std::vector<uint8_t>& out, std::string_view id, const std::vector<uint8_t>& body)
{
    put_id(out, id);
    put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 != 0)
        out.push_back(0);
}

void put_sample(std::vector<uint8_t>& out, float x, int bits)
{
    if (bits == 8) {
        out.push_back(to_unsigned8(x));
    } else {
        put16(out, static_cast<uint16_t>(to_signed16(x)));
    }
}

std::vector<uint8_t> fmt_body(const WavOptions& o)
{
    const uint32_t align = static_cast<uint32_t>(o.channels * o.bits / 8);
    std::vector<uint8_t> body;
    put16(body, 1);  // PCM
    put16(body, static_cast<uint32_t>(o.channels));
    put32(body, static_cast<uint32_t>(o.sample_rate));
    put32(body, static_cast<uint32_t>(o.sample_rate) * align);
    put16(body, align);
    put16(body, static_cast<uint32_t>(o.bits));
    return body;
}

std::vector<uint8_t> data_body(std::span<const float> left, const WavOptions& o)
{
    std::vector<uint8_t> body;
    body.reserve(left.size() * static_cast<size_t>(o.channels * o.bits / 8));
    for (size_t i = 0; i < left.size(); ++i) {
        put_sample(body, left[i], o.bits);
        if (o.channels == 2) {
            float right = 0.0f;
            if (o.right == RightChannel::Other) {
                const double t = static_cast<double>(i) / o.sample_rate;
                right = static_cast<float>(o.other_amplitude * std::sin(2.0 * std::numbers::pi * o.other_tone_hz * t));
            }
            put_sample(body, right, o.bits);
        }
    }
    return body;
}

std::vector<uint8_t> info_body()
{
    static constexpr std::string_view kText("test signal\0", 12);
    std::vector<uint8_t> body;
    put_id(body, "INFO");
    put_id(body, "ICMT");
    put32(body, static_cast<uint32_t>(kText.size()));
    put_id(body, kText);
    return body;
}

void check(const WavOptions& o)
{
    if (o.bits != 8 && o.bits != 16)
        throw std::invalid_argument("WAV bits must be 8 or 16");
    if (o.channels != 1 && o.channels != 2)
        throw std::invalid_argument("WAV channels must be 1 or 2");
    if (o.sample_rate <= 0)
        throw std::invalid_argument("WAV sample rate must be positive");
    if (o.streamed && (o.fmt_after_data || o.text_after_data)) {
        throw std::invalid_argument("a streamed WAV cannot have chunks after its data");
    }
}

}  // namespace

std::vector<uint8_t> to_wav_bytes(std::span<const float> left, const WavOptions& o)
{
    check(o);
    const std::vector<uint8_t> data = data_body(left, o);
    if (data.size() > kUnknownSize - 1024)
        throw std::length_error("WAV data too long");

    std::vector<uint8_t> body;  // everything after "RIFF" and its size
    put_id(body, "WAVE");
    if (o.chunk_before_fmt)
        put_chunk(body, "JUNK", std::vector<uint8_t>(28, 0));
    if (!o.fmt_after_data)
        put_chunk(body, "fmt ", fmt_body(o));
    if (o.streamed) {
        put_id(body, "data");
        put32(body, kUnknownSize);
        body.insert(body.end(), data.begin(), data.end());
    } else {
        put_chunk(body, "data", data);
    }
    if (o.fmt_after_data)
        put_chunk(body, "fmt ", fmt_body(o));
    if (o.text_after_data)
        put_chunk(body, "LIST", info_body());

    std::vector<uint8_t> out;
    out.reserve(body.size() + 8);
    put_id(out, "RIFF");
    put32(out, o.streamed ? kUnknownSize : static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

bool write_wav(const std::filesystem::path& path, std::span<const float> left, const WavOptions& o)
{
    return write_file(path, to_wav_bytes(left, o));
}

}  // namespace synth
