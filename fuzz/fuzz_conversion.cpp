// Runs what the driver runs, from priming the decoder to closing the image,
// on a sample stream built from the input, with the settings the input picks.
//
// Input layout:
//   byte 0  bits 0-1  body: 0 raw samples, 1 cycle codes, 2 and 3 tape program
//           bit 2     cycle measurer: peak or sign (every measure at once but
//                     for an input that fills the capture buffer)
//           bits 3-4  calibration: by frequency, by sample, supplied (2 and 3);
//                     with 3 the filtered measurer instead of bit 2's
//           bit 5     lead-in: with the dummy byte or long
//           bit 6     beep text on bad blocks
//           bit 7     no image (the converter then writes nothing)
//   1-3     sample rate, 24-bit little-endian, sign-extended
//   4-5     supplied bit period, 16-bit little-endian signed; the two extremes
//           stand for INT32_MIN and INT32_MAX
//   6       bit cell of the rendered bodies in samples (0: the calibrated one)
//   7       bits 0-6 amplitude (0: 90), bit 7 square waves instead of sines
//   8...    the body
//
// The two rendered bodies let the fuzzer reach carrier, sync byte and whole
// blocks without having to discover sine waves: cycle codes give each cycle
// as two bits (short, long, very long, glitch); a tape program is a list of
// two-byte steps (operation, argument) that lay down carrier, frames, whole
// blocks with their CRCs computed, silence, raw samples and speed changes.
//
// After the conversion the image is read back and checked: a well-formed
// container of the conversion's shape whose every tape block passes the
// block checks. The run's map is drawn too (it is never written to a file):
// one element per block, and nothing but printable bytes, tabs and line ends.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "decoder/cycles.h"
#include "decoder/filtered_measure.h"
#include "decoder/frames.h"
#include "driver/command_line.h"
#include "driver/conversion.h"
#include "fuzz/fuzz_support.h"
#include "map/map_drawing.h"
#include "map/map_labels.h"
#include "sources/memory_source.h"
#include "tape/block_checks.h"
#include "tape/chunk_writer.h"
#include "tests/support/image_shape.h"
#include "uef/uef_image.h"

namespace {

// Rendered streams stop here, so that no input takes long (about 50 ms) ...
constexpr size_t kMaxSamples = size_t{1} << 19;
// ... except one that asks for a capture that fills the buffer: that needs
// 131072 frames, about 10 M samples at the shortest bit cell that decodes.
constexpr size_t kMaxSamplesFullBuffer = size_t{12} << 20;
constexpr int kDefaultCell = 36;
constexpr int kMinDerivedCell = 8;
constexpr int kMaxCell = 255;

// Hands out the input's bytes; zeros once they run out.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }
    bool done() const { return pos_ >= size_; }
    const uint8_t* rest() const { return data_ + pos_; }
    size_t rest_size() const { return size_ - pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Lays down cycles, bits and frames as the tape carries them: a 0 bit is one
// cycle of a whole bit cell, a 1 bit two cycles of half a cell each.
class Renderer {
public:
    Renderer(std::vector<int8_t>& out, int amplitude, bool square, int cell)
        : out_(out), amplitude_(amplitude), square_(square), cell_(cell)
    {
    }

    bool full() const { return out_.size() >= limit_; }
    void allow_full_buffer() { limit_ = kMaxSamplesFullBuffer; }
    bool full_buffer_allowed() const { return limit_ == kMaxSamplesFullBuffer; }
    void set_cell(int cell) { cell_ = cell; }

    // One cycle, negative half first, so both measurers see it whole.
    void cycle(int length)
    {
        if (length < 1)
            length = 1;
        const std::vector<int8_t>& shape = cycle_shape(length);
        const size_t room = limit_ - std::min(limit_, out_.size());
        out_.insert(out_.end(), shape.begin(), shape.begin() + static_cast<long>(std::min(room, shape.size())));
    }

    void bit(bool one)
    {
        if (one) {
            cycle(cell_ / 2);
            cycle(cell_ - cell_ / 2);
        } else {
            cycle(cell_);
        }
    }

    void frame(uint8_t byte)
    {
        bit(false);
        for (int i = 0; i < 8; ++i)
            bit(byte >> i & 1);
        bit(true);
    }

    void carrier(int bits)
    {
        for (int i = 0; i < bits && !full(); ++i)
            bit(true);
    }

    void silence(size_t samples) { out_.resize(std::max(out_.size(), std::min(limit_, out_.size() + samples)), 0); }

    void sample(int8_t s)
    {
        if (!full())
            out_.push_back(s);
    }

    // Two bits a cycle: short, long, very long, or a glitch of two samples.
    void cycle_code(int code)
    {
        static constexpr int kTimesHalfCell[] = {1, 2, 6};
        cycle(code == 3 ? 2 : kTimesHalfCell[code] * cell_ / 2);
    }

private:
    const std::vector<int8_t>& cycle_shape(int length)
    {
        if (static_cast<size_t>(length) >= shapes_.size())
            shapes_.resize(static_cast<size_t>(length) + 1);
        std::vector<int8_t>& shape = shapes_[static_cast<size_t>(length)];
        if (shape.empty()) {
            shape.resize(static_cast<size_t>(length));
            for (int i = 0; i < length; ++i) {
                const double s =
                    square_ ? (2 * i < length ? -1.0 : 1.0) : -std::sin(2 * std::numbers::pi * (i + 0.5) / length);
                shape[static_cast<size_t>(i)] = static_cast<int8_t>(std::lround(amplitude_ * s));
            }
        }
        return shape;
    }

    std::vector<int8_t>& out_;
    int amplitude_;
    bool square_;
    int cell_;
    size_t limit_ = kMaxSamples;
    std::vector<std::vector<int8_t>> shapes_;
};

// Operation byte of a tape program step: bits 0-2 the kind.
enum Step : uint8_t {
    kCarrier = 0,     // 1 + 4 * arg carrier bits
    kFrames = 1,      // arg + 1 bytes that follow, each as a frame
    kBlock = 2,       // a whole block, see render_block
    kSilence = 3,     // 16 * arg silent samples
    kCycleCodes = 4,  // arg + 1 bytes that follow, four cycle codes each
    kSamples = 5,     // arg + 1 signed samples that follow
    kFiller = 6,      // 4 * (arg + 1) frames of the byte that follows; with arg
                      // 255, enough to fill the capture buffer (slow, so only then)
    kSetCell = 7,     // the bit cell becomes arg samples (at least 2)
};
// Block step flags, in the operation byte.
constexpr uint8_t kBadHeaderCrc = 0x08;
constexpr uint8_t kBadDataCrc = 0x10;
constexpr uint8_t kLengthGiven = 0x20;  // the data length field comes from two more bytes
constexpr uint8_t kCutAfterHeader = 0x40;
constexpr uint8_t kNoCarrier = 0x80;  // no carrier around the block

// A block: sync byte, name (arg & 15 bytes that follow), its zero byte, load
// and execution addresses, then block number (2 bytes), flag byte and data
// length (1 byte) from the input, the data bytes, and both CRCs, computed.
void render_block(Renderer& r, Reader& in, uint8_t op, uint8_t arg)
{
    std::vector<uint8_t> b{kSyncByte};
    for (int i = 0; i < (arg & 15); ++i)
        b.push_back(in.next());
    b.push_back(0);
    for (uint8_t v : {0x00, 0x19, 0x00, 0x00, 0x23, 0x80, 0x00, 0x00})
        b.push_back(v);
    const uint8_t number_low = in.next(), number_high = in.next();
    const uint8_t flag = in.next();
    const size_t data_length = in.next();
    uint8_t length_low = static_cast<uint8_t>(data_length), length_high = 0;
    if (op & kLengthGiven) {
        length_low = in.next();
        length_high = in.next();
    }
    for (uint8_t v :
         {number_low, number_high, length_low, length_high, flag, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}})
        b.push_back(v);
    const uint16_t header_crc = tape_crc16(b.data() + 1, b.size() - 1) ^ (op & kBadHeaderCrc ? 1 : 0);
    b.push_back(static_cast<uint8_t>(header_crc >> 8));
    b.push_back(static_cast<uint8_t>(header_crc));
    if (!(op & kCutAfterHeader)) {
        const size_t data_at = b.size();
        for (size_t i = 0; i < data_length; ++i)
            b.push_back(in.next());
        const uint16_t data_crc = tape_crc16(b.data() + data_at, data_length) ^ (op & kBadDataCrc ? 1 : 0);
        b.push_back(static_cast<uint8_t>(data_crc >> 8));
        b.push_back(static_cast<uint8_t>(data_crc));
    }
    if (!(op & kNoCarrier))
        r.carrier(40);
    for (uint8_t byte : b)
        r.frame(byte);
    if (!(op & kNoCarrier))
        r.carrier(20);
}

void render_program(Renderer& r, Reader& in)
{
    while (!in.done() && !r.full()) {
        const uint8_t op = in.next();
        const uint8_t arg = in.next();
        switch (static_cast<Step>(op & 7)) {
        case kCarrier:
            r.carrier(1 + 4 * arg);
            break;
        case kFrames:
            for (int i = 0; i <= arg; ++i)
                r.frame(in.next());
            break;
        case kBlock:
            render_block(r, in, op, arg);
            break;
        case kSilence:
            r.silence(16u * arg);
            break;
        case kCycleCodes:
            for (int i = 0; i <= arg; ++i) {
                const uint8_t codes = in.next();
                for (int c = 0; c < 8; c += 2)
                    r.cycle_code(codes >> c & 3);
            }
            break;
        case kSamples:
            for (int i = 0; i <= arg; ++i)
                r.sample(static_cast<int8_t>(in.next()));
            break;
        case kFiller: {
            const uint8_t byte = in.next();
            size_t count = 4u * (arg + 1);
            if (arg == 255) {
                count = kBlockBufferSize + 16;
                r.allow_full_buffer();
            }
            for (size_t i = 0; i < count && !r.full(); ++i)
                r.frame(byte);
            break;
        }
        case kSetCell:
            r.set_cell(arg < 2 ? 2 : arg);
            break;
        }
    }
}

// The image must read back whole and have the shape of every image a
// conversion writes, each block in it passing the block checks.
void check_image(const char* path)
{
    UefImage image;
    std::string problem;
    check(read_uef_image(path, image, problem), "the image does not read back whole");
    const std::vector<uint8_t> origin(kVersionText, kVersionText + sizeof kVersionText);
    check(!image.chunks.empty() && image.chunks[0].data == origin, "the origin chunk does not hold the version");
    if (const char* fault = written_image_fault(image))
        check_failed(fault);
}

int32_t sign_extend_24(uint32_t v)
{
    return static_cast<int32_t>(v << 8) >> 8;
}

// The map's picture holds one element per block, and its picture and labels only printable text.
void check_map(const RunMap& map)
{
    check(map.recordings.size() == 1, "the map does not hold the one recording");
    const std::string svg = map_svg(map);
    const std::string labels = map_labels(map.recordings.front());
    size_t drawn = 0;
    for (size_t at = svg.find("<g class=\"block "); at != std::string::npos; at = svg.find("<g class=\"block ", at + 1))
        ++drawn;
    check(drawn == map.recordings.front().blocks.size(), "the map does not draw every block once");
    for (const std::string* text : {&svg, &labels})
        for (char c : *text)
            check((c >= 32 && c <= 126) || c == '\n' || c == '\t', "the map holds a byte that is not printable");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* image_path = scratch_path("out.uef");
    static std::vector<int8_t> rendered;

    Reader in(data, size);
    const uint8_t control = in.next();
    uint32_t rate_bytes = 0;
    for (int shift = 0; shift < 24; shift += 8)
        rate_bytes |= uint32_t{in.next()} << shift;
    const int32_t rate = sign_extend_24(rate_bytes);
    const uint8_t supplied_low = in.next();
    const auto supplied_raw = static_cast<int16_t>(supplied_low | in.next() << 8);
    const int32_t supplied = supplied_raw == INT16_MIN   ? INT32_MIN
                             : supplied_raw == INT16_MAX ? INT32_MAX
                                                         : supplied_raw;
    const uint8_t cell_byte = in.next();
    const uint8_t look = in.next();

    const bool filtered = (control >> 3 & 3) == 3;
    Settings settings;
    settings.decoder.measure = filtered         ? CycleMeasure::kFiltered
                               : control & 0x04 ? CycleMeasure::kSign
                                                : CycleMeasure::kPeak;
    const int32_t calibration = (control >> 3 & 3) == 3 ? kCalibrateSupplied : control >> 3 & 3;
    settings.decoder.calibration_mode = calibration;
    if (calibration == kCalibrateSupplied)
        settings.decoder.bit_period = supplied;
    settings.leadin_style = control & 0x20 ? kLeadinLong : kLeadinWithDummyByte;
    settings.beep = control & 0x40;
    const bool with_image = !(control & 0x80);
    auto memory = std::make_unique<MemorySource>();
    MemorySource& source = *memory;

    const int body = control & 3;
    if (body == 0) {
        source.set_samples(reinterpret_cast<const int8_t*>(in.rest()), in.rest_size(), rate);
    } else {
        // The cell the calibration will settle on, unless the input names one.
        int cell = cell_byte;
        if (cell == 0) {
            const int64_t derived = calibration == kCalibrateByFrequency
                                        ? static_cast<int64_t>(static_cast<double>(kBitCellSeconds) * rate)
                                    : calibration == kCalibrateSupplied ? supplied
                                                                        : kDefaultCell;
            cell = derived >= kMinDerivedCell && derived <= kMaxCell ? static_cast<int>(derived) : kDefaultCell;
        }
        const int amplitude = (look & 0x7F) == 0 ? 90 : look & 0x7F;
        rendered.clear();
        Renderer r(rendered, amplitude, look & 0x80, cell < 2 ? 2 : cell);
        if (body == 1) {
            while (!in.done() && !r.full()) {
                const uint8_t codes = in.next();
                for (int c = 0; c < 8; c += 2)
                    r.cycle_code(codes >> c & 3);
            }
        } else {
            render_program(r, in);
        }
        source.set_samples(rendered.data(), rendered.size(), rate);
        // Ten million samples through every measure at once outlast the fuzzer's timeout under load;
        // the measure the input names fills the buffer as well.
        if (r.full_buffer_allowed())
            settings.every_measure = false;
    }

    // CASSORA_FUZZ_VERBOSE=1 shows the progress lines, to see what an input decodes to.
    static FILE* const progress = std::getenv("CASSORA_FUZZ_VERBOSE") ? stderr : null_output();
    std::remove(image_path);
    settings.output_name = with_image ? image_path : nullptr;
    settings.map_names = {"map.svg"};
    RunOutput output;
    output.progress = progress;
    std::vector<RunInput> inputs;
    inputs.push_back({nullptr, std::move(memory)});
    const ConversionResult result = convert(inputs, settings, output);
    check(result.status == ConversionStatus::kConverted, "the conversion did not finish");
    check(source.at_end(), "the conversion stopped before the end of the tape");
    // An image is written exactly when it holds a block.
    if (with_image && result.blocks_written > 0)
        check_image(image_path);
    else if (with_image)
        check(!file_exists(image_path), "an image without a block was written");
    check_map(result.map);
    return 0;
}
