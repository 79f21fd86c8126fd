#pragma once
#include <cstdint>
#include <vector>

#include "decoder/decoder.h"
#include "sources/wav_file_source.h"
#include "tape/chunk_writer.h"

// Raw files are read at this rate unless told otherwise.
constexpr int32_t kDefaultRawRate = 22050;

// What the command line asks of a run; the run creates its sources, decoders
// and image from it.
struct Settings {
    // Every recording named, in order: recordings of one tape. None: capture from the sound card.
    std::vector<const char*> input_names;
    const char* output_name = nullptr;  // the UEF image: the command-line word itself; null: none
    const char* csw_name = nullptr;     // -o name.csw: the recording kept whole as a CSW file; null: none
    bool list_inputs = false;           // -d list: list the sound inputs instead of converting

    bool every_measure = true;                    // -l a: the peak, sign and filtered measures side by side
    DecoderSettings decoder;                      // -l (one measure alone) and -s
    int32_t raw_rate = kDefaultRawRate;           // -f
    bool raw_signed = false;                      // -t
    int32_t channel = kChannelLeft;               // -c
    const char* device_name = nullptr;            // -d: the sound input; null: the default one
    int32_t leadin_style = kLeadinWithDummyByte;  // -e
    bool beep = false;                            // -b
    std::vector<const char*> map_names;           // -m: the maps to draw of the run, one of each ending; none: none

    // The measures a recording is read with.
    std::vector<CycleMeasure> measures() const
    {
        if (every_measure)
            return {CycleMeasure::kPeak, CycleMeasure::kSign, CycleMeasure::kFiltered};
        return {decoder.measure};
    }
    // True when a map of the run is to be drawn.
    bool draws_map() const { return !map_names.empty(); }
    // The first recording named, or null for the sound card.
    const char* input_name() const { return input_names.empty() ? nullptr : input_names.front(); }
    // What follows the first damaged block after a good one.
    const char* beep_text() const { return beep ? "\a" : ""; }
};
