#include "driver/live_status.h"

#include <algorithm>
#include <cmath>

#include "decoder/decoder.h"
#include "platform/system.h"
#include "sources/input_level.h"
#include "sources/soundcard_source.h"
#include "tape/block_checks.h"
#include "tape/tape_name.h"

namespace {
// "m:ss" of a count of samples.
std::string elapsed(int64_t samples, int32_t rate)
{
    const int64_t seconds = rate > 0 ? samples / rate : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

// "[######....]  -6 dBFS": the bar and the peak it stands for.
std::string meter(int peak)
{
    const double db = peak > 0 ? peak_dbfs(peak) : -HUGE_VAL;
    const double filled = (db - kMeterFloorDb) / -kMeterFloorDb * kMeterCells;
    const int cells = std::clamp(static_cast<int>(std::lround(std::max(filled, 0.0))), 0, kMeterCells);
    std::string text = "[" + std::string(cells, '#') + std::string(kMeterCells - cells, '.') + "] ";
    char number[16];
    if (peak > 0)
        std::snprintf(number, sizeof number, "%4ld", std::lround(db));
    else
        std::snprintf(number, sizeof number, "-inf");
    return text + number + " dBFS";
}

// The block being read: its name and number as far as they came in.
std::string block_being_read(const Hearing& now)
{
    const uint8_t* block = now.block;
    const size_t length = now.block_length;
    const size_t name_length = tape_block_name_length(block, length);
    const size_t name_end = 1 + name_length;  // the zero byte after the name
    if (name_end >= length)
        return "reading a block";
    std::string text =
        "reading " + printable_tape_name(std::string(reinterpret_cast<const char*>(block + 1), name_length));
    if (name_end + kBlockNumberAt + 2 <= length) {
        char number[8];
        std::snprintf(number, sizeof number, " %02x",
                      static_cast<unsigned>(tape_block_number(block, length, name_end)));
        text += number;
    }
    return text;
}

std::string heard(const Hearing& now, bool between_blocks, int peak)
{
    // Flat silence ends no cycle, so the decoder's state stands still as the tone stopped: the level decides.
    if (peak < kSilentBelow)
        return "silence";
    if (!between_blocks && now.block_length > 0)
        return block_being_read(now);
    return now.carrier ? "carrier tone" : "noise";
}

// The warning for the state now, or empty.
std::string warning(const LiveStatus& s)
{
    if (s.clipped_at >= 0 && s.samples - s.clipped_at < int64_t{kClipHoldSeconds} * s.rate)
        return "clipping: lower the volume";
    if (s.samples - s.loud_at >= int64_t{kQuietSeconds} * s.rate)
        return "too quiet: raise the volume";
    return "";
}
}  // namespace

Hearing hearing_of(const Decoder& decoder)
{
    return {decoder.frames().carrier_detected != 0, decoder.reading_bytes(), decoder.reading_length()};
}

LiveStatus::LiveStatus(FILE* out, bool live) : out(out), live(live) {}

void LiveStatus::write_out(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}

// Draws the status line over the one shown, when the terminal is ours to draw on now.
void LiveStatus::draw(const Hearing& now, bool between_blocks)
{
    const int columns = terminal_columns(out);
    if (columns <= 0)
        return;
    // The last column is left alone: some terminals wrap as soon as it is written.
    const std::string line = status_line(*this, now, between_blocks, static_cast<size_t>(columns - 1));
    std::string text = "\r" + line;
    if (shown > line.size())
        text += std::string(shown - line.size(), ' ');
    write_out(text);
    shown = line.size();
}

void LiveStatus::wipe()
{
    if (shown == 0)
        return;
    // Moved to the background meanwhile: the terminal is the shell's now, and the line is left as it stands.
    if (terminal_columns(out) > 0)
        write_out("\r" + std::string(shown, ' ') + "\r");
    shown = 0;
}

void LiveStatus::before_line()
{
    wipe();
}

void LiveStatus::after_line(const Hearing& now)
{
    if (live && started)
        draw(now, true);
}

void LiveStatus::stop()
{
    wipe();
}

std::string start_line(const std::string& input, int32_t rate, bool converted, bool keyboard)
{
    std::string text = "Listening to " + input + " at " + std::to_string(rate) + " Hz";
    if (converted)
        text += std::string(" (converted by ") + sound_hardware_name() + ")";
    return text + (keyboard ? "; press Escape or Q to stop." : "; Ctrl+C stops it.");
}

std::string status_line(const LiveStatus& s, const Hearing& now, bool between_blocks, size_t width)
{
    std::string line =
        elapsed(s.samples, s.rate) + " " + meter(s.meter_peak) + "  " + heard(now, between_blocks, s.meter_peak);
    const std::string warn = warning(s);
    if (!warn.empty())
        line += "  " + warn;
    if (width > 0 && line.size() > width)
        line.resize(width);
    return line;
}

void LiveStatus::take(const int8_t* samples_taken, uint32_t count, const Hearing& now)
{
    if (!live)
        return;  // the start line alone
    const InputLevel level = input_level(samples_taken, count);
    samples += count;
    window_peak = std::max(window_peak, level.peak);
    if (level.peak >= kDecodableFrom)
        loud_at = samples;
    if (level.clipped >= kClippedSamples)
        clipped_at = samples;
    if (!started || samples < next_draw)
        return;
    meter_peak = window_peak;
    window_peak = 0;
    next_draw = samples + std::max(rate / kDrawsPerSecond, 1);
    draw(now, false);
}

void LiveStatus::announce(const SoundcardSource& source)
{
    started = true;
    rate = source.get_sample_rate();
    const std::string line =
        start_line(source.capture_device().open_name(), rate, source.rate_converted(), source.console_keys().present());
    write_out(line + "\n");
}
