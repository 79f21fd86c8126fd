#include "tests/test_decoder.h"

#include <numeric>
#include <optional>

namespace synth_test {
namespace {

enum class Half { Short, Long, Other };

// Half a 2400 Hz cycle lasts 1/4800 s and half a 1200 Hz one 1/2400 s; the split
// between them sits halfway, which leaves room for speed errors of well over 5%.
std::vector<Half> half_cycles(std::span<const float> samples, int rate) {
  std::vector<Half> halves;
  if (samples.empty()) return halves;
  const double sum = std::accumulate(samples.begin(), samples.end(), 0.0);
  const double level = sum / static_cast<double>(samples.size());
  std::optional<double> previous;
  bool above = samples[0] > level;
  for (size_t i = 1; i < samples.size(); ++i) {
    const bool now = samples[i] > level;
    if (now == above) continue;
    above = now;
    const double x0 = samples[i - 1] - level;
    const double x1 = samples[i] - level;
    const double at = static_cast<double>(i - 1) + x0 / (x0 - x1);
    if (previous) {
      const double seconds = (at - *previous) / rate;
      if (seconds >= 0.5 / 4800 && seconds < 1.0 / 3600) {
        halves.push_back(Half::Short);
      } else if (seconds >= 1.0 / 3600 && seconds < 1.5 / 2400) {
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
std::optional<int> read_bit(const std::vector<Half>& h, size_t& k) {
  if (k + 2 <= h.size() && h[k] == Half::Long && h[k + 1] == Half::Long) {
    k += 2;
    return 0;
  }
  if (k + 4 <= h.size() && h[k] == Half::Short && h[k + 1] == Half::Short &&
      h[k + 2] == Half::Short && h[k + 3] == Half::Short) {
    k += 4;
    return 1;
  }
  return std::nullopt;
}

// A start bit, eight data bits least significant first, a stop bit.
std::optional<uint8_t> read_frame(const std::vector<Half>& h, size_t& k) {
  size_t at = k;
  if (read_bit(h, at) != 0) return std::nullopt;
  unsigned byte = 0;
  for (int i = 0; i < 8; ++i) {
    const std::optional<int> bit = read_bit(h, at);
    if (!bit) return std::nullopt;
    byte |= static_cast<unsigned>(*bit) << i;
  }
  if (read_bit(h, at) != 1) return std::nullopt;
  k = at;
  return static_cast<uint8_t>(byte);
}

}  // namespace

std::vector<Segment> decode_tape(std::span<const float> samples, int rate) {
  const std::vector<Half> h = half_cycles(samples, rate);
  std::vector<Segment> segments;
  bool open = false;      // the last segment takes further frames
  bool trailing = false;  // the short run being counted follows the last segment
  int short_run = 0;
  const auto end_run = [&] {
    if (trailing) segments.back().carrier_after = short_run / 2;
    trailing = false;
    short_run = 0;
  };

  size_t k = 0;
  while (k < h.size()) {
    if (h[k] == Half::Short) {
      if (open) trailing = true;
      open = false;
      ++short_run;
      ++k;
      continue;
    }
    const std::optional<uint8_t> byte = h[k] == Half::Long ? read_frame(h, k) : std::nullopt;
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

std::vector<double> rising_crossings(std::span<const float> samples, float level) {
  std::vector<double> at;
  for (size_t i = 1; i < samples.size(); ++i) {
    if (samples[i - 1] <= level && samples[i] > level) {
      const double x0 = samples[i - 1] - level;
      const double x1 = samples[i] - level;
      at.push_back(static_cast<double>(i - 1) + x0 / (x0 - x1));
    }
  }
  return at;
}

}  // namespace synth_test
