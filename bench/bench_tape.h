#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/conversion.h"
#include "synth/signal_options.h"
#include "synth/tape_layout.h"

// Tapes for the benchmarks: files of 256-byte blocks (sixteen unless asked
// otherwise) of bytes that a seed repeats.

// File number index of such a tape, named prefix and its number.
synth::TapeFile bench_file(const std::string& prefix, int index, uint32_t& seed, int blocks = 16);
// Enough such files for minutes of tape (a 256-byte block takes about 2.4 s with its carrier), laid out as blocks.
std::vector<synth::Block> bench_tape(double minutes, uint32_t seed);

// The short tape of the measure and repair benchmarks: five files of eight blocks.
std::vector<synth::Block> short_tape();
// How those benchmarks draw a tape at rate: a sine of 0.6 of full scale, cycles
// from one downward crossing to the next, short lead-ins and gaps.
synth::SignalOptions bench_signal(int rate);
// The signed samples of blocks drawn as o says.
std::vector<int8_t> render_samples(const std::vector<synth::Block>& blocks, const synth::SignalOptions& o);

// Playback faults as the benchmarks sweep them, set in o.
// Wow of wow (a fraction of the speed) at wow_hz, flutter of depth at hz.
void set_wow_flutter(synth::SignalOptions& o, double depth, double hz, double wow = 0, double wow_hz = 0.5);
// rate dropouts a minute of ms at db under Gaussian hiss of noise; wow and
// flutter_depth, when given, at 0.5 Hz and 8 Hz.
void set_dropouts(synth::SignalOptions& o, double ms, double db, double noise, double rate = 10, double wow = 0,
                  double flutter_depth = 0);
// A worn tape: wow 1.5 % and flutter 0.5 %, 10 dropouts a minute of 2-10 ms
// at -20 to -10 dB, under hiss even between -volume and volume.
void set_worn(synth::SignalOptions& o, double volume);

// Converts samples taken at rate from memory as the program converts a
// recording, with settings (its output_name: the image, or null for none),
// progress lines to progress.
ConversionResult convert_from_memory(const std::vector<int8_t>& samples, int32_t rate, const Settings& settings,
                                     FILE* progress);
// The same for several recordings of one tape, merged as the program merges
// them; the line naming each recording after the first goes to notes.
ConversionResult convert_from_memory(const std::vector<const std::vector<int8_t>*>& recordings, int32_t rate,
                                     const Settings& settings, FILE* progress, FILE* notes);
// The tape blocks of the image at path, in order; false when it is no image.
bool read_image_blocks(const std::string& path, std::vector<std::vector<uint8_t>>& blocks);

// Runs the program (binary) on recordings (several: of one tape, merged),
// with options, under GNU time, which reports the child's own peak resident
// memory (a child forked from the caller would count the caller's size as
// well); returns it in KiB, or -1.
long program_peak_memory_kib(const std::string& binary, const std::vector<std::string>& recordings,
                             const std::string& options, const std::string& image);

// A file of this run's own in /tmp, named after the bench and name: two benches
// at once must not write each other's images, or each counts the other's blocks.
std::string scratch_path(const std::string& bench, const std::string& name);
