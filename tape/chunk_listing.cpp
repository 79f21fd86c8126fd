#include "tape/chunk_listing.h"

#include <bit>
#include <string>

#include "decoder/block_reader.h"
#include "tape/block_checks.h"
#include "tape/image_content.h"
#include "tape/tape_name.h"
#include "uef/uef_file.h"

namespace {
// Chunks that images made elsewhere hold, which the conversion never writes.
constexpr uint16_t kChunkExplicitBits = 0x0102;    // bit count, then bits, least significant first
constexpr uint16_t kChunkDefinedFormat = 0x0104;   // data bits, parity, stop bits, then the packets
constexpr uint16_t kChunkCarrierDummy = 0x0111;    // cycles before and after a dummy byte
constexpr uint16_t kChunkSecurityCycles = 0x0114;  // count, first and last cycle, then the cycles
constexpr uint16_t kChunkFloatGap = 0x0116;        // seconds, as a 32-bit float
constexpr uint16_t kChunkBaudRate = 0x0117;        // bits per second from here on

// The dummy byte of a carrier tone chunk that holds one.
constexpr uint8_t kCarrierDummyByte = 0xaa;
// A frame as the machine writes a byte: a 0 start bit, eight data bits, a 1 stop bit.
constexpr size_t kFrameBits = 10;
// A defined format chunk's format bytes, before its packets.
constexpr size_t kFormatBytes = 3;
// A security cycles chunk's count (3 bytes) and first and last cycle letters, before its cycles.
constexpr size_t kSecurityHeaderBytes = 5;
// Security cycles shown before the rest is only counted: a line stays readable.
constexpr size_t kCyclesShown = 64;

uint16_t payload16(const std::vector<uint8_t>& data, size_t at = 0)
{
    return static_cast<uint16_t>(data[at] | data[at + 1] << 8);
}

// Bytes from the image as the terminal may show them.
std::string printable(const uint8_t* bytes, size_t length)
{
    return printable_tape_name(std::string(reinterpret_cast<const char*>(bytes), length));
}

// Bit at of bits held least significant bit first, as an explicit bits chunk holds them.
bool bit_at(const std::vector<uint8_t>& bits, size_t at)
{
    return (bits[1 + at / 8] >> (at % 8)) & 1;
}

// The bits an explicit bits chunk holds: its length in bits less its first
// byte's count (which counts that byte's own 8 too); 0 when the count would
// reach past the chunk's end.
size_t explicit_bit_count(const std::vector<uint8_t>& data)
{
    if (data.empty() || data[0] < 8)
        return 0;
    return data.size() * 8 - data[0];
}

// The bytes of an explicit bits chunk whose bits are whole frames of one
// byte each; false when they are not, so that no guess is shown as data.
bool explicit_bytes(const std::vector<uint8_t>& data, std::vector<uint8_t>& bytes)
{
    const size_t bits = explicit_bit_count(data);
    if (bits == 0 || bits % kFrameBits != 0)
        return false;
    for (size_t frame = 0; frame < bits; frame += kFrameBits) {
        if (bit_at(data, frame) || !bit_at(data, frame + kFrameBits - 1))
            return false;
        uint8_t byte = 0;
        for (size_t bit = 0; bit < 8; ++bit)
            byte |= static_cast<uint8_t>(bit_at(data, frame + 1 + bit) << bit);
        bytes.push_back(byte);
    }
    return true;
}

// The bytes a chunk puts on the tape one byte a frame: a data chunk's, a
// defined format chunk's when its packets are bytes, an explicit bits
// chunk's when its bits are whole frames; false for any other.
bool tape_bytes(const UefChunk& chunk, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (chunk.id == kChunkData) {
        bytes = chunk.data;
        return true;
    }
    if (chunk.id == kChunkDefinedFormat && chunk.data.size() >= kFormatBytes && chunk.data[0] == 8) {
        bytes.assign(chunk.data.begin() + kFormatBytes, chunk.data.end());
        return true;
    }
    return chunk.id == kChunkExplicitBits && explicit_bytes(chunk.data, bytes);
}

// Bytes that hold a whole tape block, header and all.
bool is_tape_block(const std::vector<uint8_t>& block)
{
    if (block.empty() || block[0] != kSyncByte)
        return false;
    return block.size() >= 1 + tape_block_name_length(block.data(), block.size()) + kDataAt;
}

// "block NAME NN" of a tape block.
std::string block_name(const std::vector<uint8_t>& block)
{
    const size_t name_length = tape_block_name_length(block.data(), block.size());
    char number[8];
    std::snprintf(number, sizeof number, " %02x", tape_block_number(block.data(), block.size(), 1 + name_length));
    return "block " + printable(block.data() + 1, name_length) + number;
}

// Bytes after a block's data CRC (after its header CRC when it has no data):
// the tape held them, but no block check covers them. 0 when its header
// cannot be trusted to say where the block ends.
size_t bytes_after_block(const std::vector<uint8_t>& block)
{
    if (!tape_block_header_is_good(block.data(), block.size()))
        return 0;
    const size_t required = tape_block_required_length(block.data(), block.size());
    return block.size() > required ? block.size() - required : 0;
}

void describe_block(const std::vector<uint8_t>& block, FILE* out)
{
    if (!is_tape_block(block)) {
        std::fputs("data, not a whole tape block", out);
        return;
    }
    const size_t name_end = 1 + tape_block_name_length(block.data(), block.size());
    const unsigned data_length = tape_block_data_length(block.data(), block.size(), name_end);
    std::fprintf(out, "%s, %u data bytes%s", block_name(block).c_str(), data_length,
                 tape_block_is_last(block.data(), block.size(), name_end) ? ", last of its file" : "");
    const size_t after = bytes_after_block(block);
    if (after > 0)
        std::fprintf(out, ", %zu byte%s after its data CRC", after, after == 1 ? "" : "s");
    if (tape_block_is_bad(block.data(), block.size()))
        std::fputs(", FAILS the block checks", out);
}

// A defined format chunk: "8N1" and what its packets hold.
void describe_defined_format(const UefChunk& chunk, FILE* out)
{
    const std::vector<uint8_t>& data = chunk.data;
    if (data.size() < kFormatBytes) {
        std::fputs("defined format, cut short", out);
        return;
    }
    // A negative stop bit count asks for an extra short wave after the stop bits.
    const int stop_bits = static_cast<int8_t>(data[2]);
    std::fprintf(out, "format %u%s%d%s, ", data[0], printable(&data[1], 1).c_str(),
                 stop_bits < 0 ? -stop_bits : stop_bits, stop_bits < 0 ? " and an extra short wave" : "");
    std::vector<uint8_t> bytes;
    if (tape_bytes(chunk, bytes))
        describe_block(bytes, out);
    else
        std::fprintf(out, "%zu packets", data.size() - kFormatBytes);
}

void describe_explicit_bits(const UefChunk& chunk, FILE* out)
{
    const size_t bits = explicit_bit_count(chunk.data);
    if (bits == 0) {
        std::fputs("explicit bits, none that the chunk holds", out);
        return;
    }
    std::fprintf(out, "explicit bits %zu", bits);
    std::vector<uint8_t> bytes;
    if (!tape_bytes(chunk, bytes)) {
        std::fputs(", not whole frames of 8N1", out);
        return;
    }
    std::fprintf(out, ", %zu frames of 8N1: ", bytes.size());
    describe_block(bytes, out);
}

// The cycles as 0 (a low tone cycle) and 1 (a high one), most significant bit first.
void describe_security_cycles(const std::vector<uint8_t>& data, FILE* out)
{
    if (data.size() < kSecurityHeaderBytes) {
        std::fputs("security cycles, cut short", out);
        return;
    }
    const size_t count = data[0] | data[1] << 8 | data[2] << 16;
    const size_t held = (data.size() - kSecurityHeaderBytes) * 8;
    const auto end_cycle = [](uint8_t letter) { return letter == 'P' ? "a pulse" : letter == 'W' ? "whole" : "?"; };
    std::fprintf(out, "security cycles %zu, first %s, last %s", count, end_cycle(data[3]), end_cycle(data[4]));
    if (count > held) {
        std::fprintf(out, ", more than its %zu bits hold", held);
        return;
    }
    std::fputs(": ", out);
    for (size_t i = 0; i < count && i < kCyclesShown; ++i)
        std::fputc('0' + ((data[kSecurityHeaderBytes + i / 8] >> (7 - i % 8)) & 1), out);
    if (count > kCyclesShown)
        std::fprintf(out, " and %zu more", count - kCyclesShown);
}

void describe(const UefChunk& chunk, FILE* out)
{
    const std::vector<uint8_t>& data = chunk.data;
    const bool two_bytes = data.size() == 2;
    if (chunk.id == kChunkOrigin) {
        const bool ends_in_nul = !data.empty() && data.back() == 0;
        std::fprintf(out, "origin %s", printable(data.data(), data.size() - ends_in_nul).c_str());
    } else if (chunk.id == kChunkCarrier && two_bytes) {
        std::fprintf(out, "carrier tone %u", payload16(data));
    } else if (chunk.id == kChunkCarrierDummy && data.size() == 4) {
        std::fprintf(out, "carrier tone %u, dummy byte %02x, carrier tone %u", payload16(data), kCarrierDummyByte,
                     payload16(data, 2));
    } else if (chunk.id == kChunkGap && two_bytes) {
        std::fprintf(out, "gap %u", payload16(data));
    } else if (chunk.id == kChunkFloatGap && data.size() == 4) {
        const uint32_t bits = data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
        std::fprintf(out, "gap %.3f s", static_cast<double>(std::bit_cast<float>(bits)));
    } else if (chunk.id == kChunkBaudRate && two_bytes) {
        std::fprintf(out, "baud rate %u", payload16(data));
    } else if (is_dummy_byte(chunk)) {
        std::fprintf(out, "dummy byte %02x", data[0]);
    } else if (chunk.id == kChunkData && !data.empty()) {
        describe_block(data, out);
    } else if (chunk.id == kChunkDefinedFormat) {
        describe_defined_format(chunk, out);
    } else if (chunk.id == kChunkExplicitBits) {
        describe_explicit_bits(chunk, out);
    } else if (chunk.id == kChunkSecurityCycles) {
        describe_security_cycles(data, out);
    } else {
        std::fputs("other", out);
    }
}
}  // namespace

void list_chunks(const UefImage& image, FILE* out)
{
    for (const UefChunk& chunk : image.chunks) {
        std::fprintf(out, "%04x %6zu  ", chunk.id, chunk.data.size());
        describe(chunk, out);
        std::fputc('\n', out);
    }
}

void list_chunks_hex(const UefImage& image, FILE* out)
{
    for (const UefChunk& chunk : image.chunks) {
        std::fprintf(out, "%04x %zu ", chunk.id, chunk.data.size());
        for (uint8_t b : chunk.data)
            std::fprintf(out, "%02x", b);
        std::fputc('\n', out);
    }
}

std::vector<std::string> blocks_failing_checks(const UefImage& image)
{
    std::vector<std::string> failing;
    uint64_t at = kUefHeaderSize;
    std::vector<uint8_t> block;
    for (const UefChunk& chunk : image.chunks) {
        if (tape_bytes(chunk, block) && is_tape_block(block) && tape_block_is_bad(block.data(), block.size()))
            failing.push_back(block_name(block) + " at byte " + std::to_string(at));
        at += kUefChunkHeaderSize + chunk.data.size();
    }
    return failing;
}
