/*
 * Gives the tests their own reading of RIFF WAVE bytes, so that they can check what the writer
 * produced without sharing its code. The le16, le32 and le64 helpers read little-endian fields.
 * read_riff records each chunk's id, declared size, body offset and the body bytes actually
 * present. wav_format and wav_channel each call read_riff again with the same bytes and padded
 * flag, then pick the "fmt " and "data" chunks from its list. Chunk offsets index into the
 * caller's span, so they are only meaningful for the bytes that were parsed.
 */
#include "tests/riff_reader.h"

#include <bit>
#include <cmath>

namespace synth_test {

uint16_t le16(std::span<const uint8_t> b, size_t at)
{
    // Low byte first: bytes 0x34, 0x12 give 0x1234. There is no bounds check, so the caller must
    // keep at + 1 inside b.
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

uint32_t le32(std::span<const uint8_t> b, size_t at)
{
    // Combines two 16-bit halves, with the one at at + 2 shifted into the high half, so four bytes
    // from at must exist.
    return le16(b, at) | (static_cast<uint32_t>(le16(b, at + 2)) << 16);
}

uint64_t le64(std::span<const uint8_t> b, size_t at)
{
    // Works the same way one level up: the 32-bit word at at + 4 becomes the high half, which
    // needs eight bytes.
    return le32(b, at) | (static_cast<uint64_t>(le32(b, at + 4)) << 32);
}

std::optional<Riff> read_riff(std::span<const uint8_t> b, bool padded)
{
    // Twelve bytes hold "RIFF", the size field and the form type; anything shorter has no header
    // to read.
    if (b.size() < 12)
        return std::nullopt;
    Riff r;
    if (std::string(b.begin(), b.begin() + 4) != "RIFF")
        return std::nullopt;
    // The size field is kept as read and never compared with b.size(), so the tests can check
    // writer-chosen values such as 0 or 0xFFFFFFFF.
    r.size = le32(b, 4);
    r.form.assign(b.begin() + 8, b.begin() + 12);
    size_t at = 12;
    // Each pass needs a whole 8-byte header, so 1 to 7 leftover bytes make the file ill-formed.
    while (at < b.size()) {
        if (b.size() - at < 8)
            return std::nullopt;
        Chunk c;
        c.id.assign(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4));
        c.size = le32(b, at + 4);
        c.body = at + 8;
        // Only a data chunk may be open-ended. When its size is 0, 0xFFFFFFFF or past the end, its
        // length becomes everything left and the walk stops, so later chunks go unlisted. Example:
        // in a 100-byte file, a body at 44 with size 0 gets length 56.
        if (c.id == "data" && (c.size == 0 || c.size == 0xFFFFFFFF || b.size() - c.body < c.size)) {
            c.length = b.size() - c.body;
            r.chunks.push_back(c);
            break;
        }
        // Any other chunk that claims more bytes than remain fails the whole file.
        if (b.size() - c.body < c.size)
            return std::nullopt;
        c.length = c.size;
        r.chunks.push_back(c);
        // When padded, an odd size skips one pad byte. A 5-byte body at 20 puts the next header at
        // 26; without padding it goes at 25.
        at = c.body + c.size + (padded ? c.size % 2 : 0);
        if (at > b.size())
            return std::nullopt;  // the pad byte is missing
    }
    return r;
}

std::optional<Format> wav_format(std::span<const uint8_t> b, bool padded)
{
    const std::optional<Riff> riff = read_riff(b, padded);
    if (!riff)
        return std::nullopt;
    for (const Chunk& c : riff->chunks) {
        // A chunk shorter than 16 bytes cannot hold the bits field at offset 14, so it is skipped;
        // the first chunk that is long enough wins.
        if (c.id != "fmt " || c.length < 16)
            continue;
        Format f;
        f.stored_tag = le16(b, c.body);
        f.tag = f.stored_tag;
        f.channels = le16(b, c.body + 2);
        f.rate = le32(b, c.body + 4);
        f.bits = le16(b, c.body + 14);
        // The extensible form stores the real tag at offset 24 of a 40-byte body. tag takes that
        // value while stored_tag keeps 0xFFFE.
        if (f.stored_tag == 0xFFFE) {
            if (c.length < 40)
                return std::nullopt;
            f.tag = le16(b, c.body + 24);
        }
        return f;
    }
    return std::nullopt;
}

std::vector<float> wav_channel(std::span<const uint8_t> b, int channel, bool padded)
{
    const std::optional<Riff> riff = read_riff(b, padded);
    const std::optional<Format> f = wav_format(b, padded);
    if (!riff || !f)
        return {};
    const Chunk* data = nullptr;
    // If several data chunks exist, the last one listed is used.
    for (const Chunk& c : riff->chunks) {
        if (c.id == "data")
            data = &c;
    }
    // Only whole-byte sample widths with tag 1 (integer) or tag 3 (float) are decoded; anything
    // else yields an empty vector.
    if (!data || channel >= f->channels || f->bits % 8 != 0 || (f->tag != 1 && f->tag != 3))
        return {};
    const size_t width = static_cast<size_t>(f->bits / 8);
    const size_t frame = width * static_cast<size_t>(f->channels);
    std::vector<float> out;
    // Starts at the channel's slot in the first frame and steps one frame at a time. A partial
    // last frame is dropped because at + width must fit. Example: for 16-bit stereo, channel 1
    // reads body + 2, body + 6, and so on.
    for (size_t at = data->body + width * static_cast<size_t>(channel); at + width <= data->body + data->length;
         at += frame) {
        if (f->tag == 3) {
            // Float data is read as a float when it is 32 bits wide; any other width is read as a
            // double and narrowed.
            out.push_back(f->bits == 32 ? std::bit_cast<float>(le32(b, at))
                                        : static_cast<float>(std::bit_cast<double>(le64(b, at))));
        } else if (f->bits == 8) {
            // 8-bit samples are unsigned and centred on 128: 255 gives 1.0, 1 gives -1.0, and 0
            // gives about -1.008.
            out.push_back(static_cast<float>((b[at] - 128) / 127.0));
        } else {
            // Sign-extended from the top byte down.
            int64_t v = static_cast<int8_t>(b[at + width - 1]);
            // Builds the value from the signed top byte downwards. For 24 bits, the bytes 00 00 80
            // give -8388608.
            for (size_t i = width - 1; i-- > 0;)
                v = v * 256 + b[at + i];
            // Divides by 2^(bits-1) - 1, so full positive scale maps to exactly 1: for 16 bits,
            // 32767 gives 1.0.
            out.push_back(static_cast<float>(v / (std::ldexp(1.0, f->bits - 1) - 1.0)));
        }
    }
    return out;
}

}  // namespace synth_test
