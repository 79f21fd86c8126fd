#pragma once
#include <cstdio>
#include <string>

#include "driver/settings.h"
#include "map/recording_map.h"

// The maps a run was asked for with -m: checked before anything is read, and
// written once the run has read its samples, each in the form its name asks
// for: a picture of every recording, or a label file per recording.

// Why a map may not be written where settings name it (it is an input, the
// image or the image's partial file), as an error line says it; empty: they may.
std::string map_refusal(const Settings& settings);
// Writes the map of map in every form settings ask, saying on notes which
// files it wrote; on failure, an error line naming the file. False when any
// could not be written.
bool write_maps(const Settings& settings, const RunMap& map, FILE* notes);
