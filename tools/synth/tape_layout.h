#pragma once

// How a file is cut into tape blocks. Offsets below are from the sync byte,
// n = name length:
//   0 sync 0x2A | 1..n name | n+1 zero | n+2 load address (4, LE)
//   n+6 execution address (4, LE) | n+10 block number (2, LE)
//   n+12 data length L (2, LE) | n+14 flag (0x80 last block, 0x40 no data to check)
//   n+15 next file address (4, LE) | n+19 header CRC over 1..n+18 (high byte first)
//   n+21 L data bytes | n+21+L data CRC (high byte first; written even when L is 0)

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace synth {

inline constexpr uint8_t kSyncByte = 0x2A;
inline constexpr size_t kMaxBlockData = 256;
inline constexpr uint8_t kLastBlockFlag = 0x80;
inline constexpr uint8_t kNoDataCheckFlag = 0x40;
// Bytes of a block besides its name and data: sync, zero, 17 header bytes, two CRCs.
inline constexpr size_t kBlockOverhead = 23;

// One file as it goes onto tape.
struct TapeFile {
    std::string name;  // any length, no zero bytes
    uint32_t load_address = 0;
    uint32_t exec_address = 0;
    std::vector<uint8_t> data;
    uint32_t next_address = 0;  // the "address of the next file" header field
};

// One block as recorded.
struct Block {
    std::vector<uint8_t> bytes;  // sync byte first, through the data CRC
    std::string name;
    int number = 0;
    bool last = false;
    int baud = 1200;  // 300: each bit four times as long (four cycles of 1200 Hz, eight of 2400 Hz)
};

// Cuts f into blocks of up to 256 data bytes (a 0-byte file gives one empty block);
// extra_flags is ORed into every flag byte. Throws std::invalid_argument on a zero
// byte in the name or more than 65536 blocks.
std::vector<Block> layout_file(const TapeFile& f, uint8_t extra_flags = 0);

// The blocks of all files, in order, with no extra flags.
std::vector<Block> layout_tape(const std::vector<TapeFile>& files);

// The number of data bytes in b, from its size and name length.
size_t data_length(const Block& b);

}  // namespace synth
