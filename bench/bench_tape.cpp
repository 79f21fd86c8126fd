#include "bench/bench_tape.h"

#include <cstdlib>
#include <memory>

#include "sources/memory_source.h"

namespace {
constexpr int kBlocksAFile = 16;
constexpr size_t kBlockBytes = 256;
constexpr double kSecondsABlock = 2.4;
}  // namespace

synth::TapeFile bench_file(const std::string& prefix, int index, uint32_t& seed, int blocks)
{
    synth::TapeFile f{prefix + std::to_string(index), 0x1900, 0x8023,
                      std::vector<uint8_t>(static_cast<size_t>(blocks) * kBlockBytes)};
    for (uint8_t& b : f.data) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return f;
}

std::vector<synth::Block> bench_tape(double minutes, uint32_t seed)
{
    const int blocks_wanted = static_cast<int>(minutes * 60 / kSecondsABlock) + 1;
    std::vector<synth::TapeFile> files;
    for (int done = 0; done < blocks_wanted; done += kBlocksAFile)
        files.push_back(bench_file("FILE", static_cast<int>(files.size()), seed));
    return synth::layout_tape(files);
}

ConversionResult convert_from_memory(const std::vector<int8_t>& samples, int32_t rate, const Settings& settings,
                                     FILE* progress)
{
    auto source = std::make_unique<MemorySource>();
    source->set_samples(samples.data(), samples.size(), rate);
    std::vector<RunInput> inputs;
    inputs.push_back({nullptr, std::move(source)});
    RunOutput output;
    output.progress = progress;
    return convert(inputs, settings, output);
}

long program_peak_memory_kib(const std::string& binary, const std::vector<std::string>& recordings,
                             const std::string& options, const std::string& image)
{
    const std::string report = image + ".time";
    std::string command = "/usr/bin/time -f %M -o '" + report + "' '" + binary + "' " + options;
    for (const std::string& recording : recordings)
        command += " -i '" + recording + "'";
    command += " -o '" + image + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return -1;
    long kib = -1;
    if (FILE* f = std::fopen(report.c_str(), "r")) {
        if (std::fscanf(f, "%ld", &kib) != 1)
            kib = -1;
        std::fclose(f);
    }
    std::remove(report.c_str());
    return kib;
}
