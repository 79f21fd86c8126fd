#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "synth/tape_layout.h"

// Tapes for the benchmarks: files of 256-byte blocks (sixteen unless asked
// otherwise) of bytes that a seed repeats.

// File number index of such a tape, named prefix and its number.
synth::TapeFile bench_file(const std::string& prefix, int index, uint32_t& seed, int blocks = 16);
// Enough such files for minutes of tape (a 256-byte block takes about 2.4 s with its carrier), laid out as blocks.
std::vector<synth::Block> bench_tape(double minutes, uint32_t seed);
