#pragma once
#include <string>

#include "map/recording_map.h"

// A recording's map as a label track that sound editors import: a line per
// label, its start and end in seconds with six decimals, a tab between the
// three fields: one label per file (its name, over its blocks) and one per
// block ("GAME 03", "GAME 04 damaged", "GAME 05 missing"), by start.

// The label track of recording.
std::string map_labels(const RecordingMap& recording);
