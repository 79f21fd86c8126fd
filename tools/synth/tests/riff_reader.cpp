#include "tests/riff_reader.h"

namespace synth_test {

uint16_t le16(std::span<const uint8_t> b, size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

uint32_t le32(std::span<const uint8_t> b, size_t at)
{
    return le16(b, at) | (static_cast<uint32_t>(le16(b, at + 2)) << 16);
}

std::optional<Riff> read_riff(std::span<const uint8_t> b)
{
    if (b.size() < 12)
        return std::nullopt;
    Riff r;
    if (std::string(b.begin(), b.begin() + 4) != "RIFF")
        return std::nullopt;
    r.size = le32(b, 4);
    r.form.assign(b.begin() + 8, b.begin() + 12);
    size_t at = 12;
    while (at < b.size()) {
        if (b.size() - at < 8)
            return std::nullopt;
        Chunk c;
        c.id.assign(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4));
        c.size = le32(b, at + 4);
        c.body = at + 8;
        if (c.size == 0xFFFFFFFF) {
            c.length = b.size() - c.body;
            r.chunks.push_back(c);
            break;
        }
        if (b.size() - c.body < c.size)
            return std::nullopt;
        c.length = c.size;
        r.chunks.push_back(c);
        at = c.body + c.size + (c.size % 2);
        if (at > b.size())
            return std::nullopt;  // the pad byte is missing
    }
    return r;
}

std::vector<float> wav_channel(std::span<const uint8_t> b, int channel)
{
    const std::optional<Riff> riff = read_riff(b);
    if (!riff)
        return {};
    const Chunk* fmt = nullptr;
    const Chunk* data = nullptr;
    for (const Chunk& c : riff->chunks) {
        if (c.id == "fmt ")
            fmt = &c;
        if (c.id == "data")
            data = &c;
    }
    if (!fmt || !data || fmt->length < 16 || le16(b, fmt->body) != 1)
        return {};
    const int channels = le16(b, fmt->body + 2);
    const int bits = le16(b, fmt->body + 14);
    if (channel >= channels || (bits != 8 && bits != 16))
        return {};
    const size_t width = static_cast<size_t>(bits / 8);
    const size_t frame = width * static_cast<size_t>(channels);
    std::vector<float> out;
    for (size_t at = data->body + width * static_cast<size_t>(channel); at + width <= data->body + data->length;
         at += frame) {
        if (bits == 8) {
            out.push_back(static_cast<float>((b[at] - 128) / 127.0));
        } else {
            out.push_back(static_cast<float>(static_cast<int16_t>(le16(b, at)) / 32767.0));
        }
    }
    return out;
}

}  // namespace synth_test
