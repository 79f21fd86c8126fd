// Merges several recordings of one tape, each a sequence of blocks given by
// the input, as the program merges them: every block goes through the hook
// the conversion loop calls, the recordings are lined up and merged, and the
// merge is written into an image, which is read back.
//
// Input layout: byte 0 holds the number of recordings less 2 (bits 0-1,
// 2 to 5 recordings), then one byte a block, 0xFF ending a recording:
//   bits 0-2  block number
//   bits 3-4  file name: A, B, C or D
//   bit  5    another version: other data bytes under the same name and number
//   bits 6-7  0 or 1: read whole; 2: damaged, its header read; 3: damaged, its header not read
// A block numbered 7 is the last of its file.
//
// After each merge: every block and damaged block each recording held is in
// the merge once, in that recording's order; no place holds two readings of
// one recording, and the image has a conversion's shape.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "decoder/block_reader.h"
#include "fuzz/fuzz_support.h"
#include "tape/block_checks.h"
#include "tape/chunk_writer.h"
#include "tape/merged_tape.h"
#include "tape/tape_block.h"
#include "tape/tape_places.h"
#include "tape/tape_report.h"
#include "tests/support/image_shape.h"
#include "uef/uef_file.h"
#include "uef/uef_image.h"

namespace {
constexpr uint8_t kEndOfRecording = 0xFF;
constexpr int kMinRecordings = 2;
constexpr int kLastNumber = 7;
// So that the recordings' positions (and the report's times) are whole seconds.
constexpr int32_t kRate = 1;

// The block the byte stands for, as a decoder hands it out, judged.
TapeBlock block_of(uint8_t code, int64_t at)
{
    const int number = code & 7;
    const char name = static_cast<char>('A' + (code >> 3 & 3));
    const uint8_t version = code >> 5 & 1;
    std::vector<uint8_t> b{kSyncByte, static_cast<uint8_t>(name), 0, 0, 0x19, 0, 0, 0x23, 0x80, 0, 0};
    const uint8_t flag = number == kLastNumber ? kFlagLastBlock : 0;
    for (uint8_t v : {static_cast<uint8_t>(number), uint8_t{0}, uint8_t{1}, uint8_t{0}, flag, uint8_t{0}, uint8_t{0},
                      uint8_t{0}, uint8_t{0}})
        b.push_back(v);
    const uint16_t header_crc = tape_crc16(b.data() + 1, b.size() - 1);
    b.push_back(static_cast<uint8_t>(header_crc >> 8));
    b.push_back(static_cast<uint8_t>(header_crc));
    b.push_back(version);
    const uint16_t data_crc = tape_crc16(&version, 1);
    b.push_back(static_cast<uint8_t>(data_crc >> 8));
    b.push_back(static_cast<uint8_t>(data_crc));
    const int kind = code >> 6;
    if (kind == 2)
        b.back() ^= 1;  // the data CRC fails
    if (kind == 3)
        b[b.size() - 4] ^= 1;  // the header CRC fails
    DecodedBlock block;
    block.bytes = b;
    block.start_sample = at;
    block.rate = kRate;
    return judge_block(std::move(block));
}

// Every reading and damaged block of each recording, by where it lay in it, in the merge's order.
std::map<int, std::vector<double>> positions_by_recording(const std::vector<TapeSlot>& slots)
{
    std::map<int, std::vector<double>> positions;
    for (const TapeSlot& slot : slots) {
        std::map<int, int> readings;
        for (const Reading& r : slot.readings) {
            positions[r.recording].push_back(r.seconds);
            check(++readings[r.recording] == 1, "a place holds two readings of one recording");
        }
        for (const DamagedReading& d : slot.damaged)
            positions[d.recording].push_back(d.seconds);
        check(slot_is_whole(slot) ? !slot.readings.empty() && !slot.bytes.empty() : !slot.damaged.empty(),
              "an empty place");
    }
    return positions;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* image_path = scratch_path("merge.uef");
    static FILE* const report = null_output();
    if (size == 0)
        return 0;
    MergedTape merged;
    const int recordings = kMinRecordings + (data[0] & 3);
    size_t at = 1;
    std::map<int, size_t> captured;  // blocks each recording held
    for (int r = 0; r < recordings; ++r) {
        PassBlocks pass = merged.begin_recording("recording" + std::to_string(r));
        for (int64_t seconds = 0; at < size && data[at] != kEndOfRecording; ++at, ++seconds) {
            const TapeBlock block = block_of(data[at], seconds);
            check(block.bad == (data[at] >> 6 >= 2), "a block judged other than it was made");
            // Each block a place of its own, as one measure reads a recording.
            TapePlace place;
            place.readings.push_back(block);
            record_block(pass, merged.table, place);
            ++captured[r];
        }
        ++at;
        merged.merge_recording(std::move(pass));

        const std::map<int, std::vector<double>> positions = positions_by_recording(merged.slots);
        for (int seen = 0; seen <= r; ++seen) {
            const auto found = positions.find(seen);
            const std::vector<double> none;
            const std::vector<double>& p = found == positions.end() ? none : found->second;
            check(p.size() == captured[seen], "a block of a recording was lost or made twice");
            for (size_t i = 1; i < p.size(); ++i)
                check(p[i - 1] < p[i], "a recording's blocks are out of their order");
        }
    }

    std::remove(image_path);
    UefFile uef;
    check(uef.open(image_path, "w", kImageMinorVersion, kImageMajorVersion), "the image cannot be created");
    static constexpr char kOrigin[] = "fuzz";
    uef.write_chunk(kChunkOrigin, sizeof kOrigin, kOrigin);
    ChunkWriter chunks;
    chunks.image = &uef;
    TapeReport tape_report;
    merged.write(chunks, tape_report);
    check(uef.close(), "the image could not be finished");
    tape_report.print(report, image_path);

    UefImage image;
    std::string problem;
    check(read_uef_image(image_path, image, problem), "the image does not read back whole");
    if (const char* fault = written_image_fault(image))
        check_failed(fault);
    check(image_tape_blocks(image.chunks).size() == tape_report.blocks_written, "the report counts other blocks");
    return 0;
}
