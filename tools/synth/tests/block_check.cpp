/*
 * Reads block bytes back into fields without the layout code. It finds the name by its zero
 * terminator, reads the header fields at fixed offsets from there, requires the total size to
 * match the length field, and recomputes both CRCs to report whether each stored one matches.
 */
#include "tests/block_check.h"

#include <algorithm>

#include "synth/crc16.h"

namespace synth_test {
namespace {

uint32_t little(std::span<const uint8_t> b, size_t at, int count)
{
    uint32_t v = 0;
    // Walks from the highest byte down, shifting earlier bytes up, so bytes 0x00 0x19 at at give
    // 0x1900.
    for (int i = count - 1; i >= 0; --i)
        v = (v << 8) | b[at + static_cast<size_t>(i)];
    return v;
}

uint16_t big16(std::span<const uint8_t> b, size_t at)
{
    return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
}

}  // namespace

std::optional<BlockFields> read_block(std::span<const uint8_t> b)
{
    if (b.empty() || b[0] != 0x2A)
        return std::nullopt;
    const auto zero = std::find(b.begin() + 1, b.end(), uint8_t{0});
    if (zero == b.end())
        return std::nullopt;
    // n is the name length, and 23 is the fixed overhead, so a block with no data is exactly n +
    // 23 bytes.
    const size_t n = static_cast<size_t>(zero - b.begin()) - 1;
    if (b.size() < n + 23)
        return std::nullopt;

    BlockFields f;
    f.name.assign(b.begin() + 1, zero);
    f.load = little(b, n + 2, 4);
    f.exec = little(b, n + 6, 4);
    f.number = static_cast<uint16_t>(little(b, n + 10, 2));
    f.length = static_cast<uint16_t>(little(b, n + 12, 2));
    f.flag = b[n + 14];
    f.next = little(b, n + 15, 4);
    // The size must be exact, so a trailing or missing byte gives nullopt instead of a misread
    // CRC.
    if (b.size() != n + 23 + f.length)
        return std::nullopt;
    f.header_crc_ok = synth::crc16(b.data() + 1, n + 18) == big16(b, n + 19);
    f.data.assign(b.begin() + static_cast<std::ptrdiff_t>(n + 21),
                  b.begin() + static_cast<std::ptrdiff_t>(n + 21 + f.length));
    f.data_crc_ok = synth::crc16(f.data.data(), f.data.size()) == big16(b, n + 21 + f.length);
    return f;
}

}  // namespace synth_test
