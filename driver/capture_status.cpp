#include "driver/capture_status.h"

#include <algorithm>
#include <cmath>

#include "decoder/block_capture.h"
#include "decoder/frames.h"
#include "driver/startup_objects.h"
#include "sources/input_level.h"
#include "sources/platform.h"
#include "tape/block_checks.h"
#include "tape/converter.h"

CaptureStatus capture_status;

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
std::string block_being_read()
{
    const uint8_t* block = capture.block_buffer;
    const size_t length = captured_length();
    const size_t name_length = tape_block_name_length(block, length);
    const size_t name_end = 1 + name_length;  // the zero byte after the name
    if (name_end >= length)
        return "reading a block";
    std::string text = "reading " + printable_tape_name(reinterpret_cast<const char*>(block + 1));
    if (name_end + kBlockNumberAt + 2 <= length) {
        char number[8];
        std::snprintf(number, sizeof number, " %02x",
                      static_cast<unsigned>(tape_block_number(block, length, name_end)));
        text += number;
    }
    return text;
}

std::string heard(bool between_blocks, int peak)
{
    // Flat silence ends no cycle, so the decoder's state stands still as the tone stopped: the level decides.
    if (peak < kSilentBelow)
        return "silence";
    if (!between_blocks && captured_length() > 0)
        return block_being_read();
    return frames.carrier_detected ? "carrier tone" : "noise";
}

// The warning for the state now, or empty.
std::string warning()
{
    const CaptureStatus& s = capture_status;
    if (s.clipped_at >= 0 && s.samples - s.clipped_at < int64_t{kClipHoldSeconds} * s.rate)
        return "clipping: lower the volume";
    if (s.samples - s.loud_at >= int64_t{kQuietSeconds} * s.rate)
        return "too quiet: raise the volume";
    return "";
}

void write_out(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), capture_status.out);
    std::fflush(capture_status.out);
}

// Draws the status line over the one shown, when the terminal is ours to draw on now.
void draw(bool between_blocks)
{
    CaptureStatus& s = capture_status;
    const int columns = terminal_columns(s.out);
    if (columns <= 0)
        return;
    // The last column is left alone: some terminals wrap as soon as it is written.
    const std::string line = status_line(between_blocks, static_cast<size_t>(columns - 1));
    std::string text = "\r" + line;
    if (s.shown > line.size())
        text += std::string(s.shown - line.size(), ' ');
    write_out(text);
    s.shown = line.size();
}

void wipe()
{
    CaptureStatus& s = capture_status;
    if (s.shown == 0)
        return;
    // Moved to the background meanwhile: the terminal is the shell's now, and the line is left as it stands.
    if (terminal_columns(s.out) > 0)
        write_out("\r" + std::string(s.shown, ' ') + "\r");
    s.shown = 0;
}

void before_line()
{
    wipe();
}

void after_line()
{
    if (capture_status.live && capture_status.started)
        draw(true);
}
}  // namespace

void capture_status_reset()
{
    capture_status = CaptureStatus{};
    capture_status.out = stderr;
    capture_status.clipped_at = -1;
}

std::string start_line(const std::string& input, int32_t rate, bool converted, bool keyboard)
{
    std::string text = "Listening to " + input + " at " + std::to_string(rate) + " Hz";
    if (converted)
        text += std::string(" (converted by ") + sound_hardware_name() + ")";
    return text + (keyboard ? "; press Escape or Q to stop." : "; Ctrl+C stops it.");
}

std::string status_line(bool between_blocks, size_t width)
{
    const CaptureStatus& s = capture_status;
    std::string line =
        elapsed(s.samples, s.rate) + " " + meter(s.meter_peak) + "  " + heard(between_blocks, s.meter_peak);
    const std::string warn = warning();
    if (!warn.empty())
        line += "  " + warn;
    if (width > 0 && line.size() > width)
        line.resize(width);
    return line;
}

void capture_status_take(const uint8_t* samples, uint32_t count)
{
    CaptureStatus& s = capture_status;
    const InputLevel level = input_level(samples, count);
    s.samples += count;
    s.window_peak = std::max(s.window_peak, level.peak);
    if (level.peak >= kDecodableFrom)
        s.loud_at = s.samples;
    if (level.clipped >= kClippedSamples)
        s.clipped_at = s.samples;
    if (!s.started || s.samples < s.next_draw)
        return;
    s.meter_peak = s.window_peak;
    s.window_peak = 0;
    s.next_draw = s.samples + std::max(s.rate / kDrawsPerSecond, 1);
    draw(false);
}

void announce_capture()
{
    CaptureStatus& s = capture_status;
    const SoundcardSource& source = soundcard_source;
    s.started = true;
    s.rate = source.get_sample_rate();
    const std::string line =
        start_line(source.device->open_name(), s.rate, source.rate_converted, source.keys->present());
    write_out(line + "\n");
}

void watch_capture(FILE* out, bool live)
{
    capture_status_reset();
    capture_status.out = out;
    capture_status.live = live;
    if (!live)
        return;  // the start line alone
    soundcard_source.buffer_taken = capture_status_take;
    converter.before_line = before_line;
    converter.after_line = after_line;
}

void stop_watching_capture()
{
    wipe();
    soundcard_source.buffer_taken = nullptr;
    converter.before_line = nullptr;
    converter.after_line = nullptr;
}
