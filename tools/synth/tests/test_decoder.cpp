#include "tests/test_decoder.h"

#include <numeric>
#include <optional>

namespace synth_test {
namespace {

enum class Half { Short, Long, Other };

constexpr int kMinCarrierHalves = 16;
constexpr double kHysteresis = 0.1;  // either side of the mean; signals here peak at 0.3 or more

// Half a 2400 Hz cycle lasts 1/4800 s and half a 1200 Hz one 1/2400 s; the split
// between them sits halfway (1/3200 s), which leaves room for speed errors of well over
// 5% and, at 11025 Hz, for the whole-sample steps of a square wave plus noise.
std::vector<Half> half_cycles(std::span<const float> samples, int rate)
{
    std::vector<Half> halves;
    if (samples.empty())
        return halves;
    const double sum = std::accumulate(samples.begin(), samples.end(), 0.0);
    const double mean = sum / static_cast<double>(samples.size());
    std::optional<double> previous;
    bool above = samples[0] > mean;
    for (size_t i = 1; i < samples.size(); ++i) {
        // Hysteresis: noise near a slow crossing must not add crossings of its own. Rising and
        // falling crossings are both seen late by the same time, so half lengths hold.
        const double level = above ? mean - kHysteresis : mean + kHysteresis;
        if ((samples[i] > level) == above)
            continue;
        above = !above;
        const double x0 = samples[i - 1] - level;
        const double x1 = samples[i] - level;
        const double at = static_cast<double>(i - 1) + x0 / (x0 - x1);  // x0 and x1 differ in sign
        if (previous) {
            const double seconds = (at - *previous) / rate;
            if (seconds >= 0.5 / 4800 && seconds < 1.0 / 3200) {
                halves.push_back(Half::Short);
            } else if (seconds >= 1.0 / 3200 && seconds < 1.5 / 2400) {
                halves.push_back(Half::Long);
            } else {
                halves.push_back(Half::Other);
            }
        }
        previous = at;
    }
    return halves;
}

// One bit at halves[k]: two long halves are a 0, four short ones a 1.
std::optional<int> read_bit(const std::vector<Half>& h, size_t& k)
{
    if (k + 2 <= h.size() && h[k] == Half::Long && h[k + 1] == Half::Long) {
        k += 2;
        return 0;
    }
    if (k + 4 <= h.size() && h[k] == Half::Short && h[k + 1] == Half::Short && h[k + 2] == Half::Short &&
        h[k + 3] == Half::Short) {
        k += 4;
        return 1;
    }
    return std::nullopt;
}

// A start bit, eight data bits least significant first, a stop bit.
std::optional<uint8_t> read_frame(const std::vector<Half>& h, size_t& k)
{
    size_t at = k;
    if (read_bit(h, at) != 0)
        return std::nullopt;
    unsigned byte = 0;
    for (int i = 0; i < 8; ++i) {
        const std::optional<int> bit = read_bit(h, at);
        if (!bit)
            return std::nullopt;
        byte |= static_cast<unsigned>(*bit) << i;
    }
    // The stop bit's last half has no closing crossing when silence or the end of the
    // recording follows straight away, so three short halves will do there.
    if (at + 3 > h.size() || h[at] != Half::Short || h[at + 1] != Half::Short || h[at + 2] != Half::Short) {
        return std::nullopt;
    }
    at += 3;
    if (at < h.size() && h[at] == Half::Short) {
        ++at;
    } else if (at < h.size() && h[at] == Half::Long) {
        return std::nullopt;
    }
    k = at;
    return static_cast<uint8_t>(byte);
}

}  // namespace

std::vector<Segment> decode_tape(std::span<const float> samples, int rate)
{
    const std::vector<Half> h = half_cycles(samples, rate);
    std::vector<Segment> segments;
    bool open = false;      // the last segment takes further frames
    bool trailing = false;  // the short run being counted follows the last segment
    int short_run = 0;
    const auto end_run = [&] {
        if (trailing)
            segments.back().carrier_after = short_run / 2;
        trailing = false;
        short_run = 0;
    };

    size_t k = 0;
    while (k < h.size()) {
        if (h[k] == Half::Short) {
            if (open)
                trailing = true;
            open = false;
            ++short_run;
            ++k;
            continue;
        }
        // A block always follows carrier; without it, what reads as a frame is noise.
        const bool may_start = open || short_run >= kMinCarrierHalves;
        const std::optional<uint8_t> byte = h[k] == Half::Long && may_start ? read_frame(h, k) : std::nullopt;
        if (!byte) {
            end_run();
            open = false;
            ++k;
            continue;
        }
        if (!open) {
            const int before = short_run / 2;
            end_run();
            segments.push_back({{}, before, 0});
            open = true;
        }
        segments.back().bytes.push_back(*byte);
        short_run = 0;
    }
    end_run();
    return segments;
}

std::vector<size_t> rising_crossings(std::span<const float> samples, float level)
{
    std::vector<size_t> at;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] <= level && samples[i] > level)
            at.push_back(i);
    }
    return at;
}

}  // namespace synth_test
