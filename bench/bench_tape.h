#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/conversion.h"
#include "synth/tape_layout.h"

// Tapes for the benchmarks: files of 256-byte blocks (sixteen unless asked
// otherwise) of bytes that a seed repeats.

// File number index of such a tape, named prefix and its number.
synth::TapeFile bench_file(const std::string& prefix, int index, uint32_t& seed, int blocks = 16);
// Enough such files for minutes of tape (a 256-byte block takes about 2.4 s with its carrier), laid out as blocks.
std::vector<synth::Block> bench_tape(double minutes, uint32_t seed);

// Converts samples taken at rate from memory as the program converts a
// recording, with settings (its output_name: the image, or null for none),
// progress lines to progress.
ConversionResult convert_from_memory(const std::vector<int8_t>& samples, int32_t rate, const Settings& settings,
                                     FILE* progress);

// Runs the program (binary) on recordings (several: of one tape, merged),
// with options, under GNU time, which reports the child's own peak resident
// memory (a child forked from the caller would count the caller's size as
// well); returns it in KiB, or -1.
long program_peak_memory_kib(const std::string& binary, const std::vector<std::string>& recordings,
                             const std::string& options, const std::string& image);
