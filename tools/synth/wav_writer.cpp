#include "synth/wav_writer.h"
#include "synth/le_bytes.h"

#include <bit>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string_view>

#include "synth/file_output.h"
#include "synth/pcm.h"

namespace synth {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The sub-format GUID after its first two bytes, which hold the format tag.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint16_t kExtensionSize = 22;  // valid bits, channel mask, sub-format
constexpr int kMaxChannels = 8;
constexpr int kFloatGridBits = 24;
constexpr uint32_t kUnknownSize = 0xFFFFFFFF;
constexpr uint32_t kMissingBytes = 1 << 20;  // what a recording cut short lacks

void put_id(std::vector<uint8_t>& out, std::string_view id)
{
    // Byte by byte: a range insert here trips a false overflow warning of g++ 12 at -O3.
    for (char c : id)
        out.push_back(static_cast<uint8_t>(c));
}

void put_chunk(std::vector<uint8_t>& out, std::string_view id, const std::vector<uint8_t>& body, bool pad)
{
    put_id(out, id);
    put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (pad && body.size() % 2 != 0)
        out.push_back(0);
}

void put_sample(std::vector<uint8_t>& out, double x, const WavOptions& o)
{
    if (o.encoding == Encoding::Float) {
        // What a 24-bit converter's samples give as floats, k / 2^23: the values
        // recorders store, and the same on every platform, where the last bits
        // of the signal's sines may differ.
        const double value = to_signed(x, kFloatGridBits) / std::ldexp(1.0, kFloatGridBits - 1);
        if (o.bits == 32) {
            put32(out, std::bit_cast<uint32_t>(static_cast<float>(value)));
        } else {
            const auto bits = std::bit_cast<uint64_t>(value);
            put32(out, static_cast<uint32_t>(bits));
            put32(out, static_cast<uint32_t>(bits >> 32));
        }
    } else if (o.bits == 8) {
        out.push_back(to_unsigned8(static_cast<float>(x)));
    } else {
        const auto v = static_cast<uint32_t>(to_signed(x, o.bits));
        for (int shift = 0; shift < o.bits; shift += 8)
            out.push_back(static_cast<uint8_t>(v >> shift));
    }
}

uint16_t tag_of(const WavOptions& o)
{
    return o.encoding == Encoding::Float ? kFormatFloat : kFormatPcm;
}

std::vector<uint8_t> fmt_body(const WavOptions& o)
{
    const uint32_t align = static_cast<uint32_t>(o.channels * o.bits / 8);
    std::vector<uint8_t> body;
    put16(body, o.extensible ? kFormatExtensible : tag_of(o));
    put16(body, static_cast<uint32_t>(o.channels));
    put32(body, static_cast<uint32_t>(o.sample_rate));
    put32(body, static_cast<uint32_t>(o.sample_rate) * align);
    put16(body, align);
    put16(body, static_cast<uint32_t>(o.bits));
    if (o.extensible) {
        put16(body, kExtensionSize);
        put16(body, static_cast<uint32_t>(o.bits));  // valid bits: all of them
        put32(body, (1u << o.channels) - 1);         // a speaker for each channel, in order
        put16(body, tag_of(o));
        body.insert(body.end(), std::begin(kSubFormatTail), std::end(kSubFormatTail));
    } else if (o.encoding == Encoding::Float) {
        put16(body, 0);  // writers of formats other than PCM add an empty extension
    }
    return body;
}

// The tone of Other and Mixed at sample i; Mixed gives each channel its own phase.
double tone(const WavOptions& o, size_t i, int channel)
{
    const double phase = o.others == OtherChannels::Mixed ? 2.0 * std::numbers::pi * channel / o.channels : 0.0;
    const double t = static_cast<double>(i) / o.sample_rate;
    return o.other_amplitude * std::sin(2.0 * std::numbers::pi * o.other_tone_hz * t + phase);
}

std::vector<uint8_t> data_body(std::span<const float> tape, const WavOptions& o)
{
    std::vector<uint8_t> body;
    body.reserve(tape.size() * static_cast<size_t>(o.channels * o.bits / 8));
    for (size_t i = 0; i < tape.size(); ++i) {
        for (int c = 0; c < o.channels; ++c) {
            double x = 0.0;
            if (o.others == OtherChannels::Mixed)
                x = tape[i] + tone(o, i, c);
            else if (c == o.tape_channel)
                x = tape[i];
            else if (o.others == OtherChannels::Other)
                x = tone(o, i, c);
            put_sample(body, x, o);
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

// An odd length, as a recorder's notes come out.
std::vector<uint8_t> ixml_body()
{
    std::vector<uint8_t> body;
    put_id(body, "<BWFXML><NOTE>tape</NOTE></BWFXML>\n");
    return body;
}

// An ID3v2.3 tag holding one title frame; 31 bytes, so the chunk needs a pad byte.
std::vector<uint8_t> id3_body()
{
    static constexpr std::string_view kTitle("\0test tape", 10);  // encoding byte, then the text
    std::vector<uint8_t> frame;
    put_id(frame, "TIT2");
    for (int shift = 24; shift >= 0; shift -= 8)  // big-endian size
        frame.push_back(static_cast<uint8_t>(kTitle.size() >> shift));
    put16(frame, 0);  // flags
    put_id(frame, kTitle);
    std::vector<uint8_t> body;
    put_id(body, "ID3");
    body.insert(body.end(), {3, 0, 0});           // version 2.3, no flags
    for (int shift = 21; shift >= 0; shift -= 7)  // size in 7-bit bytes
        body.push_back(static_cast<uint8_t>((frame.size() >> shift) & 0x7F));
    body.insert(body.end(), frame.begin(), frame.end());
    body.push_back(0);  // one byte of padding makes it odd
    return body;
}

// One cue point at the first sample.
std::vector<uint8_t> cue_body()
{
    std::vector<uint8_t> body;
    put32(body, 1);  // points
    put32(body, 1);  // its id
    put32(body, 0);  // position
    put_id(body, "data");
    put32(body, 0);  // chunk start
    put32(body, 0);  // block start
    put32(body, 0);  // sample offset
    return body;
}

void check(const WavOptions& o)
{
    const bool integer_width = o.bits == 8 || o.bits == 16 || o.bits == 24 || o.bits == 32;
    const bool float_width = o.bits == 32 || o.bits == 64;
    if (o.encoding == Encoding::Integer ? !integer_width : !float_width)
        throw std::invalid_argument("WAV bits must be 8, 16, 24 or 32 for integers, 32 or 64 for floats");
    if (o.channels < 1 || o.channels > kMaxChannels)
        throw std::invalid_argument("WAV channels must be 1 to 8");
    if (o.tape_channel < 0 || o.tape_channel >= o.channels)
        throw std::invalid_argument("the tape channel must be one of the channels");
    if (o.others == OtherChannels::Mixed && o.channels < 2)
        throw std::invalid_argument("mixed channels need two channels or more");
    if (o.sample_rate <= 0)
        throw std::invalid_argument("WAV sample rate must be positive");
    if (o.data_size != DataSize::Exact && (o.fmt_after_data || o.text_after_data || o.tags_after_data)) {
        throw std::invalid_argument("a WAV whose data size is not exact cannot have chunks after its data");
    }
}

}  // namespace

std::vector<uint8_t> to_wav_bytes(std::span<const float> tape, const WavOptions& o)
{
    check(o);
    const std::vector<uint8_t> data = data_body(tape, o);
    if (data.size() > kUnknownSize - kMissingBytes - 1024)
        throw std::length_error("WAV data too long");
    const bool pad = o.pad_odd_chunks;

    std::vector<uint8_t> body;  // everything after "RIFF" and its size
    put_id(body, "WAVE");
    if (o.chunk_before_fmt)
        put_chunk(body, "JUNK", std::vector<uint8_t>(28, 0), pad);
    if (!o.fmt_after_data)
        put_chunk(body, "fmt ", fmt_body(o), pad);
    if (o.odd_chunk_before_data)
        put_chunk(body, "iXML", ixml_body(), pad);
    uint32_t riff_size = 0;
    if (o.data_size == DataSize::Exact) {
        put_chunk(body, "data", data, pad);
    } else {
        // A recorder still writing, or cut short: the data runs to the end of the file.
        uint32_t size = 0;
        if (o.data_size == DataSize::Unknown)
            size = kUnknownSize;
        else if (o.data_size == DataSize::PastTheEnd)
            size = static_cast<uint32_t>(data.size() + kMissingBytes);
        riff_size = o.data_size == DataSize::Unknown ? kUnknownSize : static_cast<uint32_t>(body.size() + 8 + size);
        if (o.data_size == DataSize::Zero)
            riff_size = 0;
        put_id(body, "data");
        put32(body, size);
        body.insert(body.end(), data.begin(), data.end());
    }
    if (o.fmt_after_data)
        put_chunk(body, "fmt ", fmt_body(o), pad);
    if (o.text_after_data)
        put_chunk(body, "LIST", info_body(), pad);
    if (o.tags_after_data) {
        put_chunk(body, "id3 ", id3_body(), pad);
        put_chunk(body, "cue ", cue_body(), pad);
    }
    if (o.data_size == DataSize::Exact)
        riff_size = static_cast<uint32_t>(body.size());

    std::vector<uint8_t> out;
    out.reserve(body.size() + 8);
    put_id(out, "RIFF");
    put32(out, riff_size);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

bool write_wav(const std::filesystem::path& path, std::span<const float> tape, const WavOptions& o)
{
    return write_file(path, to_wav_bytes(tape, o));
}

}  // namespace synth
