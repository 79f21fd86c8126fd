#include "decoder/filtered_measure.h"

#include <cstring>

#include "decoder/plain_trig.h"

namespace {
// Bit clock: the share of a measured offset taken at once, and into the period.
constexpr double kPhaseGain = 0.15;
constexpr double kPeriodGain = 0.01;
// The tape may run this much fast or slow.
constexpr double kSpeedRange = 0.15;
// Cells of 1 bits in a row that only carrier gives: a frame holds at most nine.
constexpr int32_t kCarrierRun = 16;
// The statistic must fall this far before a start bit is believed.
constexpr double kStartBitLevel = 0.5;
// Cells into a run before its turn is summed: the first ones still hold the tone before.
constexpr int32_t kTurnSettle = 4;
// Least coherence of the turn for its speed to be believed: a pure tone gives 1.
constexpr double kTurnCoherence = 0.5;
// How much of each cell's certainty (the size of its statistic) goes into the
// running one: hiss alone averages 0.5, and the gate must close soon after a
// tone ends, before the hiss can spell a sync byte.
constexpr double kCertaintyRate = 1.0 / 8;
// Below this running certainty there is no tone: a noisy one keeps above 0.7.
constexpr double kLeastCertainty = 0.62;
// The least length of a 1 bit's cycle and of a 0 bit's that the frame decoder tells apart.
constexpr int32_t kLeastDecodablePeriod = 5;

// Gain of the three-stage decimator at f, relative to its gain for a constant.
double decimator_gain(double f, double rate, int32_t decimation)
{
    if (decimation <= 1)
        return 1;
    const double r = plain_sin(kPi * f * decimation / rate) / (decimation * plain_sin(kPi * f / rate));
    return r * r * r;
}

void set_up(FilteredMeasure& m, int32_t source_rate)
{
    m.rate = source_rate;
    const double rate = source_rate > kFilteredLowestRate ? source_rate : kFilteredLowestRate;
    m.decimation = static_cast<int32_t>(rate / kFilteredInternalRate);
    if (m.decimation < 1)
        m.decimation = 1;
    const double internal_rate = rate / m.decimation;
    m.cell = internal_rate / kLowToneHz;
    m.input_cell = rate / kLowToneHz;
    const double d = m.decimation;
    m.cic_scale = 1 / (d * d * d);

    // The correlators span the whole cells that fit, the most of a cell that sees no other.
    int length = static_cast<int>(m.cell + 0.5);
    length = length > kMaxTemplateLength ? kMaxTemplateLength : length;
    make_tone_templates(m.tones, length, internal_rate);
    const double low_gain = decimator_gain(kLowToneHz, rate, m.decimation);
    const double high_gain = decimator_gain(kHighToneHz, rate, m.decimation);
    m.tones.low_weight /= low_gain * low_gain;
    m.tones.high_weight /= high_gain * high_gain;

    m.high_step = 2 * kPi * kHighToneHz / internal_rate;
    m.high_turn_re = plain_cos(m.high_step);
    m.high_turn_im = plain_sin(m.high_step);
    m.period = m.cell;
    m.cell_end = m.cell;
    m.certainty = 1;
}

// The score of the window that ends at internal sample index, which must be
// among the latest kFilteredRing - kMaxTemplateLength.
const FilteredScore& score(FilteredMeasure& m, int64_t index)
{
    FilteredScore& s = m.scores[index & (kFilteredRing - 1)];
    if (s.index == index)
        return s;
    const ToneTemplates& t = m.tones;
    const double* x = m.samples + ((index - t.length + 1) & (kFilteredRing - 1));  // the oldest first
    double low_re = 0, low_im = 0, high_re = 0, high_im = 0;
    for (int i = 0; i < t.length; ++i) {
        const double* tap = t.taps[i];
        low_re += x[i] * tap[kLowRe];
        low_im += x[i] * tap[kLowIm];
        high_re += x[i] * tap[kHighRe];
        high_im += x[i] * tap[kHighIm];
    }
    const double low = (low_re * low_re + low_im * low_im) * t.low_weight;
    const double high = (high_re * high_re + high_im * high_im) * t.high_weight;
    const double sum = low + high;
    s.index = index;
    s.statistic = sum > 0 ? (high - low) / sum : 0;
    s.high_re = high_re;
    s.high_im = high_im;
    return s;
}

double statistic(FilteredMeasure& m, int64_t index)
{
    return score(m, index).statistic;
}

// The statistic between internal samples, by straight line.
double statistic_at(FilteredMeasure& m, double time)
{
    const int64_t whole = static_cast<int64_t>(time);
    const double a = statistic(m, whole);
    const double b = statistic(m, whole + 1);
    return a + (b - a) * (time - whole);
}

// Adds the carrier's turn over every sample of the cell that ends at
// cell_end: taken at one point of each cell it would see the tone at one
// phase only, and the other tone's leak would not average out.
void add_turn(FilteredMeasure& m)
{
    const int64_t last = static_cast<int64_t>(m.cell_end);
    for (int64_t k = static_cast<int64_t>(m.previous_end) + 1; k <= last; ++k) {
        const FilteredScore& before = score(m, k - 1);
        const FilteredScore& after = score(m, k);
        m.turn_re += after.high_re * before.high_re + after.high_im * before.high_im;
        m.turn_im += after.high_im * before.high_re - after.high_re * before.high_im;
        m.turn_power += after.high_re * after.high_re + after.high_im * after.high_im;
    }
}

double within_speed_range(const FilteredMeasure& m, double period)
{
    const double cell = m.cell;
    if (period > cell * (1 + kSpeedRange))
        return cell * (1 + kSpeedRange);
    if (period < cell * (1 - kSpeedRange))
        return cell * (1 - kSpeedRange);
    return period;
}

// Sets the period from how fast the carrier turned, when it turned steadily
// enough to tell; the bit clock alone would take many bytes to learn it.
void adopt_carrier_speed(FilteredMeasure& m)
{
    // The correlation turns backwards by the high step at the nominal speed:
    // what is left after turning it forward by that is the speed's share.
    const double re = m.turn_re * m.high_turn_re - m.turn_im * m.high_turn_im;
    const double im = m.turn_im * m.high_turn_re + m.turn_re * m.high_turn_im;
    const double power = m.turn_power;
    m.turn_re = m.turn_im = m.turn_power = 0;
    if (re <= 0 || re * re + im * im < kTurnCoherence * kTurnCoherence * power * power)
        return;
    // The angle is at most a few tenths of a radian: two terms of arctan do.
    const double tangent = im / re;
    const double angle = tangent - tangent * tangent * tangent / 3;
    const double speed = 1 - angle / m.high_step;
    m.period = within_speed_range(m, m.cell / speed);
}

// After a run of carrier, the first fall of the statistic is a start bit:
// the clock is set from where the statistic crossed zero, half a cell after
// the cell boundary, rather than pulled there over many cells.
void catch_start_bit(FilteredMeasure& m)
{
    // Every other sample is often enough: a start bit keeps the statistic low for half a cell.
    if (m.count & 1 || statistic(m, m.count) > -kStartBitLevel || statistic(m, m.count - 1) > -kStartBitLevel / 2)
        return;
    const int64_t oldest = m.count - 2 * m.tones.length;
    for (int64_t k = m.count - 1; k > oldest && k > 0; --k) {
        const double before = statistic(m, k - 1);
        const double after = statistic(m, k);
        if (before > 0 && after <= 0) {
            const double crossing = (k - 1) + before / (before - after);
            adopt_carrier_speed(m);
            m.previous_end = crossing - m.period / 2;
            m.cell_end = m.previous_end + m.period;
            m.previous_statistic = 1;
            m.run = 0;
            return;
        }
    }
}

// Decides the cell that ends at cell_end and moves the clock on; true for a 1 bit.
bool end_cell(FilteredMeasure& m)
{
    const double end = statistic_at(m, m.cell_end);
    // Over hiss alone the statistic is as likely anywhere between -1 and 1;
    // over a tone, even a noisy one, it keeps near one end.
    m.certainty += ((end < 0 ? -end : end) - m.certainty) * kCertaintyRate;
    if (m.certainty < kLeastCertainty) {
        // No tone: 0 bits, which no frame passes for, and a clock left as it was.
        m.run = 0;
        m.turn_re = m.turn_im = m.turn_power = 0;
        m.previous_statistic = end;
        m.previous_end = m.cell_end;
        m.cell_end += m.period;
        return false;
    }
    const bool one = end > 0;
    m.run = one ? m.run + 1 : 0;
    if (!one)
        m.turn_re = m.turn_im = m.turn_power = 0;
    else if (m.run > kTurnSettle)
        add_turn(m);

    // Between two cells of different tones the statistic crosses zero where
    // its window straddles them equally: at the midpoint when the clock is
    // right, earlier or later by as much as the clock is late or early.
    const double middle = statistic_at(m, (m.previous_end + m.cell_end) / 2);
    const double late = -middle * (m.previous_statistic - end) / 4;  // in cells
    m.previous_statistic = end;
    m.period = within_speed_range(m, m.period - kPeriodGain * late * m.cell);
    m.previous_end = m.cell_end;
    m.cell_end += m.period - kPhaseGain * late * m.cell;
    return one;
}

// Takes one input sample; true when a cell ended with it, its bit then in one.
bool take_sample(FilteredMeasure& m, int8_t sample, bool& one)
{
    // Unsigned, so that the integrators may wrap: the combs take the wrap out again.
    m.integrators[0] += static_cast<uint64_t>(int64_t{sample});
    m.integrators[1] += m.integrators[0];
    m.integrators[2] += m.integrators[1];
    if (++m.input_phase < m.decimation)
        return false;
    m.input_phase = 0;
    uint64_t y = m.integrators[2];
    for (uint64_t& comb : m.combs) {
        const uint64_t previous = comb;
        comb = y;
        y -= previous;
    }
    ++m.count;
    const double value = static_cast<double>(static_cast<int64_t>(y)) * m.cic_scale;
    m.samples[m.count & (kFilteredRing - 1)] = value;
    m.samples[(m.count & (kFilteredRing - 1)) + kFilteredRing] = value;

    if (m.run >= kCarrierRun)
        catch_start_bit(m);
    // A cell is decided a window after its end, so that a start bit caught
    // meanwhile can still move it.
    if (m.count < m.cell_end + m.tones.length + 1)
        return false;
    one = end_cell(m);
    return true;
}

int32_t at_least_one(double length)
{
    return length >= 1 ? static_cast<int32_t>(length) : 1;
}

// The first length of a bit; a 1 bit's second one is queued.
int32_t lengths_of(FilteredMeasure& m, bool one, int32_t period)
{
    if (period >= kLeastDecodablePeriod) {
        // Lengths that the frame decoder reads as this bit, whatever the calibration.
        if (!one)
            return period;
        m.queued = period - (period >> 1);
        return period >> 1;
    }
    // Before calibration (or with a period nothing can be read by): a cell
    // at the nominal speed, its fractions carried on.
    const double cell = m.input_cell + m.length_carry;
    if (!one) {
        const int32_t length = at_least_one(cell);
        m.length_carry = cell - length;
        return length;
    }
    const int32_t first = at_least_one(cell / 2);
    const int32_t second = at_least_one(cell - first);
    m.length_carry = cell - first - second;
    m.queued = second;
    return first;
}
}  // namespace

void filtered_measure_set_up(FilteredMeasure& m, int32_t rate)
{
    m = FilteredMeasure{};
    set_up(m, rate);
}

bool measure_cycle_filtered(FilteredMeasure& m, int8_t sample, bool ended, int32_t bit_period, int64_t& length)
{
    ++m.read;
    bool one = false;
    if (take_sample(m, sample, one)) {
        length = lengths_of(m, one, bit_period);
    } else if (ended) {
        // The input ended inside a cell: what was read of it is its length.
        length = m.read;
    } else {
        return false;
    }
    m.taken = m.read;
    m.read = 0;
    return true;
}

bool end_cycle_filtered(FilteredMeasure& m, int64_t& length)
{
    if (m.read == 0)
        return false;
    length = m.read;
    m.taken = m.read;
    m.read = 0;
    return true;
}
