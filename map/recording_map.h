#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "map/signal_track.h"

// What a map of a run shows: per recording, every block where it lies and
// what became of it, the places where a missing block must lie, and the
// signal along its length; for the run, the image and its outcome.

// What became of a block, each drawn in its own colour.
enum class MapState : uint8_t {
    kWritten,   // read whole and written to the image
    kSkipped,   // read whole again, and skipped
    kRepaired,  // no reading held it whole; repaired from damaged ones and written
    kDamaged,   // read damaged
    kMissing,   // left no trace: the stretch where it must lie
};
constexpr int kMapStates = 5;

struct MapBlock {
    MapState state;
    double seconds;       // where it begins, from the start of its recording
    double end_seconds;   // and ends
    std::string name;     // as read, or empty when not known
    int32_t number;       // its number; below 0 when not known
    size_t bytes;         // as read; 0 for a missing block
    std::string read_by;  // which measures read it, or how it was repaired
};

struct RecordingMap {
    std::string name;  // the recording as named, or "sound card"
    std::vector<MapBlock> blocks;
    SignalTrack signal;
};

struct RunMap {
    std::string image;    // the image's name
    std::string outcome;  // "3 files, every one whole", or the incomplete files
    std::vector<RecordingMap> recordings;
};

// The word for state, as labels and tooltips give it ("damaged"); empty for kWritten.
const char* map_state_word(MapState state);
// The name a map shows for a name from the tape or the command line: bytes outside 32..126 as '?'.
std::string map_shown_name(const std::string& name);
// A block as labels and tooltips name it: "GAME 03", "GAME", "03" or "block".
std::string map_block_title(const MapBlock& block);
