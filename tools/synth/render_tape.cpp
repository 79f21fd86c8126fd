/*
 * Turns the block list into one recording through a single Renderer, laying silence, carrier and
 * each block's bytes down in tape order and optionally recording where each block lies. A cut
 * stops partway through a block and returns at once, with no tail carrier or trailing silence.
 */
#include "synth/render_tape.h"

#include <span>
#include <stdexcept>

#include "synth/renderer.h"

namespace synth {

std::vector<float> render_tape(const std::vector<Block>& blocks, const SignalOptions& o, std::vector<BlockSpan>* spans)
{
    Renderer r(o);
    const bool cutting = o.cut_block >= 0;
    // Checked before anything is drawn. cut_bytes may equal the block's size, which renders the
    // whole block and then stops.
    if (cutting && (static_cast<size_t>(o.cut_block) >= blocks.size() ||
                    o.cut_bytes > blocks[static_cast<size_t>(o.cut_block)].bytes.size())) {
        throw std::invalid_argument("cut does not fit the blocks");
    }

    r.silence(o.lead_silence_seconds);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        const bool starts_file = b.number == 0;
        // A file whose last block never came still leaves a gap before the next file.
        if (starts_file && i > 0 && !blocks[i - 1].last)
            r.silence(o.gap_seconds);
        r.carrier(starts_file ? o.first_carrier_cycles : o.carrier_cycles);

        const double start = r.seconds();
        // Each block sets its own baud; any value other than 1200 or 300 makes set_baud throw
        // invalid_argument, which run reports with status 2.
        r.set_baud(b.baud);
        if (cutting && i == static_cast<size_t>(o.cut_block)) {
            r.bytes(std::span<const uint8_t>(b.bytes).first(o.cut_bytes));
            if (spans)
                spans->push_back({start, r.seconds()});
            return r.take();
        }
        r.bytes(b.bytes);
        r.set_baud(1200);  // carrier is carrier at any rate
        if (spans)
            spans->push_back({start, r.seconds()});
        if (b.last) {
            r.carrier(o.tail_carrier_cycles);
            // No gap after the final last block; the trailing silence follows the tail carrier
            // directly.
            if (i + 1 < blocks.size())
                r.silence(o.gap_seconds);
        }
    }
    r.silence(o.trail_silence_seconds);
    return r.take();
}

}  // namespace synth
