#pragma once
#include <cstdio>
#include <memory>
#include <vector>

#include "driver/conversion_result.h"
#include "driver/settings.h"
#include "sources/sound_source.h"

struct LiveStatus;

// A run: every input opened, each decoded in turn, the image written, and
// what came through told. One recording is written block by block as it is
// read (a run killed outright leaves its blocks in the image's .partial
// file); several recordings of one tape are each read into a merge, printing
// their progress lines as a conversion of each alone would, and the image is
// written from the merge once all are read, or once a stop was asked for.
// Every caller (the program, tests, benchmarks, fuzzers) converts through here.

// One input of a run.
struct RunInput {
    const char* name;  // as named on the command line; null: the sound card, or samples from elsewhere
    std::unique_ptr<SoundSource> source;
};

// Where a run's words go.
struct RunOutput {
    FILE* progress = stdout;  // the progress lines; none after one could not be written
    FILE* notes = stderr;     // before each recording after the first, a line naming it
    // A live capture's status line: fed each buffer, and stepping aside for each progress line.
    LiveStatus* status = nullptr;
};

// The inputs named in settings, each with the source that reads it (the sound card when none is named).
std::vector<RunInput> run_inputs(const Settings& settings);
// Keeps the first of inputs that name the same file by any path (or standard
// input twice), saying on output.notes which were the same.
void drop_repeated_inputs(std::vector<RunInput>& inputs, const RunOutput& output);
// Converts inputs, in this order, into the image settings.output_name (null:
// none is written), as settings ask.
ConversionResult convert(std::vector<RunInput>& inputs, const Settings& settings, const RunOutput& output);
