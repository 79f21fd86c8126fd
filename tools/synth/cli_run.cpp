/*
 * Drives one command-line run. read_file loads each path's bytes into a copy of its TapeFile,
 * layout_file turns each into blocks appended in argument order, and apply then changes that
 * combined list with each fault in turn, so each fault sees the indices the earlier ones left.
 * Listing and rendering both see the faulted blocks. Layout and fault errors (std::logic_error)
 * give status 2, unreadable inputs and failed writes give 1, and an empty output path ends the run
 * after any listing.
 */
#include "synth/cli_run.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "synth/block_faults.h"
#include "synth/raw_writer.h"
#include "synth/render_tape.h"
#include "synth/wav_writer.h"

namespace synth {
namespace {

// Reads the whole file in binary mode; nullopt when it cannot be opened.
std::optional<std::vector<uint8_t>> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// Corrupt and Slow check their own indices here; Drop and Repeat leave the checks to drop_block
// and repeat_blocks.
void apply(const Fault& f, std::vector<Block>& blocks)
{
    switch (f.kind) {
    case Fault::Kind::Corrupt:
        if (f.first >= blocks.size())
            throw std::out_of_range("--corrupt: no such block");
        corrupt_byte(blocks[f.first], f.second);
        break;
    case Fault::Kind::Drop:
        drop_block(blocks, f.first);
        break;
    case Fault::Kind::Repeat:
        repeat_blocks(blocks, f.first, f.second);
        break;
    case Fault::Kind::Slow:
        // Slow covers the half-open range [first, second): first 2, second 5 sets blocks 2, 3 and
        // 4 to 300 baud, and first >= second changes nothing.
        if (f.second > blocks.size())
            throw std::out_of_range("--slow: no such block");
        for (size_t i = f.first; i < f.second; ++i)
            blocks[i].baud = 300;
        break;
    }
}

void list(const std::vector<Block>& blocks, std::ostream& out)
{
    for (size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        // One line per block: index, name, number, "last" or "-", and data length.
        out << i << ' ' << b.name << ' ' << b.number << ' ' << (b.last ? "last" : "-") << ' ' << data_length(b) << '\n';
    }
}

}  // namespace

int run(const CliOptions& o, std::ostream& out, std::ostream& err)
{
    std::vector<Block> blocks;
    try {
        for (const FileArg& arg : o.files) {
            // The file is copied, so bytes read from a path replace the copy's data only; an empty
            // path keeps the data arg.file already holds.
            TapeFile file = arg.file;
            if (!arg.path.empty()) {
                std::optional<std::vector<uint8_t>> data = read_file(arg.path);
                if (!data) {
                    err << "tapesynth: cannot read " << arg.path << '\n';
                    return 1;
                }
                file.data = std::move(*data);
            }
            std::vector<Block> more = layout_file(file, arg.extra_flags);
            blocks.insert(blocks.end(), more.begin(), more.end());
        }
        for (const Fault& f : o.faults)
            apply(f, blocks);
    } catch (const std::logic_error& e) {  // invalid_argument and out_of_range
        err << "tapesynth: " << e.what() << '\n';
        return 2;
    }

    // The listing comes before rendering, so it is printed even when rendering later fails.
    if (o.list)
        list(blocks, out);
    if (o.output.empty())
        return 0;

    std::vector<float> samples;
    try {
        samples = render_tape(blocks, o.signal);
    } catch (const std::invalid_argument& e) {
        err << "tapesynth: " << e.what() << '\n';
        return 2;
    }

    bool written = false;
    if (o.format == OutputFormat::Wav) {
        WavOptions wav = o.wav;
        // The header's rate comes from the signal options, whatever o.wav held, so the header
        // matches the rate the samples were rendered at.
        wav.sample_rate = o.signal.sample_rate;
        written = write_wav(o.output, samples, wav);
    } else {
        written = write_raw(o.output, samples, o.is_signed);
    }
    if (!written) {
        err << "tapesynth: cannot write " << o.output << '\n';
        return 1;
    }
    return 0;
}

}  // namespace synth
