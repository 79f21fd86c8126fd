/*
 * Turns a CSW file into signed 8-bit blocks. open reads the header, then, for an input that can
 * seek, walks every pulse once with a throwaway CswPulseReader and seeks back, so damage is
 * refused before any sample is used. A second reader then feeds read_samples, which expands each
 * pulse into that many samples at ±kLevel. left_, high_ and begun_ carry a pulse that spans blocks
 * from one call to the next.
 */
#include "sources/csw_file_source.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/system.h"
#include "sources/wav_format.h"

namespace {
constexpr const char* kHeaderCutShort = "CSW file's header is cut short";
}  // namespace

bool CswFileSource::read_header()
{
    uint8_t bytes[kCswV2HeaderSize] = {};
    // Version 1's length is read first; bytes still zero past got stay zero for parse_csw_header.
    size_t got = read_bytes(bytes, kCswV1HeaderSize);
    // Version 2's header is longer: the rest of it is read once the version is known.
    if (got > kCswMajorAt && bytes[kCswMajorAt] == 2 && got == kCswV1HeaderSize)
        got += read_bytes(bytes + kCswV1HeaderSize, kCswV2HeaderSize - kCswV1HeaderSize);
    // An empty string means the header was accepted; otherwise it is the message shown.
    const std::string refused = parse_csw_header(bytes, got, header);
    if (!refused.empty()) {
        close();
        return fail(judged_failure(refused));
    }
    if (header.rate > kMaxSampleRate || header.rate == 0) {
        close();
        return fail(judged_failure("CSW file has a sample rate of " + std::to_string(header.rate) + "; only 1 to " +
                                   std::to_string(kMaxSampleRate) + " samples a second are read"));
    }
    // The extension bytes are only read to get past them; their contents are not used.
    uint8_t extension[255];
    if (read_bytes(extension, header.extension_length) != header.extension_length) {
        close();
        return fail(kHeaderCutShort);
    }
    // Set only once the whole header has passed, so a refused file leaves sample_rate as it was.
    sample_rate = static_cast<int32_t>(header.rate);
    return true;
}

// Reads the pulses of a file to their end, and goes back to their start.
bool CswFileSource::check_pulses()
{
    // The position just after the header and its extension, where reading must resume.
    const int64_t start = file_tell(file);
    // Reads straight from file with read_input, walking the same bytes the real reader will later
    // take.
    CswPulseReader check(header, [this](uint8_t* buffer, size_t size) { return read_input(file, buffer, size); });
    uint32_t length = 0;
    PulseRead read = PulseRead::kPulse;
    while ((read = check.next(length)) == PulseRead::kPulse) {
    }
    // Any stop other than a clean end is a damaged or cut file; the reader's problem() gives the
    // message.
    if (read != PulseRead::kEnd) {
        close();
        return fail(judged_failure(check.problem()));
    }
    // A failed tell (-1) is refused too, since there would be nowhere to return to.
    if (start < 0 || !file_seek_to(file, start)) {
        close();
        return fail(kCannotOpen, errno);
    }
    return true;
}

bool CswFileSource::open(const char* name)
{
    if (!open_file(name) || !read_header())
        return false;
    // A pipe or FIFO cannot be rewound, so it skips the check and fails only where its pulses
    // fail.
    if (!read_as_it_comes() && !check_pulses())
        return false;
    if (!allocate_samples())
        return false;
    // A fresh reader starts again at the first pulse, after the check's reader has consumed them
    // all.
    pulses_ = std::make_unique<CswPulseReader>(header, [this](uint8_t* buffer, size_t size) {
        return read_bytes(buffer, size);
    });
    left_ = 0;
    high_ = header.initial_high;
    begun_ = false;
    start();
    return true;
}

int32_t CswFileSource::read_samples()
{
    int32_t count = 0;
    while (count < kBlockSamples) {
        // With 1000 samples of the pulse left and 300 of room, 300 are written and left_ keeps 700
        // for the next call.
        if (left_ == 0) {
            uint32_t length = 0;
            if (pulses_->next(length) != PulseRead::kPulse)
                break;
            // Each pulse but the first is at the other level from the one before; an empty one turns it over too.
            if (begun_)
                high_ = !high_;
            begun_ = true;
            left_ = length;
            continue;
        }
        const auto run = static_cast<int32_t>(std::min<uint64_t>(left_, static_cast<uint64_t>(kBlockSamples - count)));
        std::memset(samples + count, static_cast<uint8_t>(high_ ? kLevel : -kLevel), static_cast<size_t>(run));
        count += run;
        left_ -= static_cast<uint64_t>(run);
    }
    // Short of kBlockSamples only when the pulses ran out or failed.
    return count;
}

bool CswFileSource::close()
{
    // Dropped first, as its reader reads through this source's file, which the base close shuts.
    pulses_.reset();
    return BlockFileSource::close();
}
