#include "decoder/filtered_measure.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "decoder/plain_trig.h"

namespace {
// Bit clock before the tones' phases are known: the share of an offset seen at a
// change of tone taken at once, and into the period.
constexpr double kPhaseGain = 0.15;
constexpr double kPeriodGain = 0.01;
// Once they are known, of the offset that each cell's phase shows.
constexpr double kCellPhaseGain = 0.35;
constexpr double kCellPeriodGain = 0.03;
// The share of the offset seen at a change of tone that goes into the tones' phases.
constexpr double kPhaseLearning = 0.05;
// How far the high tone's phase may stand from the low tone's, where a start
// bit and the carrier before it read surest, before the high tone counts as
// turned over against the low. Measured: tones that begin every cell alike
// stand within an eighth of a turn, whatever the phase they begin at; a dull
// recording or heads 0.2 ms apart within a quarter; heads 0.25 to 0.35 ms
// apart 0.4 to 0.5 of a turn; one start bit under heavy hiss 0.36.
constexpr double kTurnedOver = 0.75 * kPi;
// The share of each start bit's in the running one the decision is made on.
constexpr double kTurnRate = 0.25;
// Turned over, the phases learn from lone cells instead: the share of the
// offset seen at one, how far either side of its end its statistic is looked
// at (in cells), and how fast that falls there (per cell).
constexpr double kLonePhaseLearning = 0.05;
constexpr double kLoneCellReach = 0.25;
constexpr double kLoneCellFall = 2.0;
// ... and a start bit is placed by how surely it and the carrier read: when
// the phases are not yet known, among steps a sixteenth of a cell apart within
// half a cell of the crossing; moved there only when that reads this much surer.
constexpr double kStartBitReach = 0.5;
constexpr int kStartBitSteps = 8;
constexpr double kSpreadMargin = 0.25;
// Cells of 1 bits in a row that only carrier gives: a frame holds at most nine.
constexpr int32_t kCarrierRun = 16;
// The statistic must fall this far before a start bit is believed.
constexpr double kStartBitLevel = 0.5;
// Cells into a run before its turn is summed: the first ones still hold the tone before.
constexpr int32_t kTurnSettle = 4;
// Least coherence of the turn for its speed to be believed: a pure tone gives 1.
constexpr double kTurnCoherence = 0.5;
// ... and for a search to move the clock to it, when no tone is read.
constexpr double kSearchCoherence = 0.9;
// Cells between searches for a carrier's speed while no tone is read.
constexpr int32_t kSearchCells = 4;
// A search moves the clock only this far off, where the correlators no longer
// tell the tones apart: nearer, a carrier's first cell after silence can
// mislead it, and the start bit's carrier speed sets the clock anyway.
constexpr double kSearchLeastChange = 1.10;
// The least power of a searched cell, against the carrier's learnt level:
// hiss through a correlator scores a few hundredths of a tone even at 0.7 of
// the tone's level, and a carrier off the correlator's speed 0.88 of one at a
// tenth off, 0.27 at three tenths.
constexpr double kSearchLeastLevel = 1.0 / 8;
// Two searches in a row agree on a speed within this ratio.
constexpr double kSearchAgreement = 1.02;
// How much of each cell's certainty (the size of its statistic) goes into the
// running one: hiss alone averages 0.5, and the gate must close soon after a
// tone ends, before the hiss can spell a sync byte.
constexpr double kCertaintyRate = 1.0 / 8;
// Below this running certainty there is no tone: a noisy one keeps above 0.7.
constexpr double kLeastCertainty = 0.62;
// The certainty makes up for one tone coming through louder than the other:
// a dull recording or heads apart bring the low tone out 10 to 20 dB above the
// high one, and its ringing leaves a 1 after a 0 as unsure as hiss, so that a
// run of them closed the gate on a tone that reads right. Levels within this
// ratio are alike: hiss moves the learnt ones that far, and weighing them
// there would only read hissy tapes differently.
constexpr double kLevelsAlike = 1.5;
// The most it makes up for beyond that: hiss alone averages 0.53 at this
// balance against 0.5, and more would let it pass for a tone.
constexpr double kMostCertaintyBalance = 2.0;
// The high tone this much louder in 1 bits after a 0 than in 1 bits after a
// 1 comes through mostly at the changes of tone, where one head plays it
// alone: heads about 0.2 ms apart all but cancel it where both play it
// (measured 1.8 to 4 times as loud), as does a steep low-pass that rings
// there (4th order at 1500 Hz: 2.8 to 4). Its phase there is that head's,
// early at one kind of change and late at the other, so 1 bits then do not
// steer the clock. Clean, hissy, turned-over and flutter-worn tapes measure
// 1.0 to 1.2, heads 0.25 to 0.3 ms apart 0.8 to 0.95, and dull second-order
// low-passes 1.1 to 1.65, which read best steered.
constexpr double kHighToneAtChanges = 1.7;
// Cells whose statistic is at least this sure tell the tones' levels.
constexpr double kLevelCertainty = 0.5;
constexpr double kLevelRate = 1.0 / 32;
// Cells of a tone before its level is believed: the first may be hiss read as it.
constexpr int32_t kLevelCells = 8;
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

const SpeedBank& bank(const FilteredMeasure& m)
{
    return m.banks[m.bank];
}

// Two doubles side by side, as GCC and Clang give them a vector register.
typedef double Pair __attribute__((vector_size(16)));

Pair pair_at(const double* two)
{
    Pair p;
    std::memcpy(&p, two, sizeof p);
    return p;
}

// The score of the window that ends at internal sample index, with the
// current bank; index must be among the latest kFilteredRing - kMaxTemplateLength.
const FilteredScore& score(FilteredMeasure& m, int64_t index)
{
    FilteredScore& s = m.scores[index & (kFilteredRing - 1)];
    if (s.index == index && s.bank == m.bank)
        return s;
    const ToneTemplates& t = bank(m).tones;
    const double* x = m.samples + ((index - t.length + 1) & (kFilteredRing - 1));  // the oldest first
    // The four correlators two by two in a vector register: each lane adds in
    // the same order as one at a time would, so the sums are the same to the bit.
    Pair low = {0, 0}, high = {0, 0};
    for (int i = 0; i < t.length; ++i) {
        const Pair sample = {x[i], x[i]};
        low += sample * pair_at(&t.taps[i][kLowRe]);
        high += sample * pair_at(&t.taps[i][kHighRe]);
    }
    const double low_re = low[0], low_im = low[1], high_re = high[0], high_im = high[1];
    s.index = index;
    s.bank = m.bank;
    s.low = (low_re * low_re + low_im * low_im) * t.low_weight;
    s.high = (high_re * high_re + high_im * high_im) * t.high_weight;
    s.low_re = low_re;
    s.low_im = low_im;
    s.high_re = high_re;
    s.high_im = high_im;
    return s;
}

// +1 for the high tone alone, -1 for the low one alone, the high tone's score
// weighed by high_weight. Bits are read unweighed: weighing the tones by the
// levels a dull recording gives them would only make more of the low tone's
// ringing into the cells after it. Only the certainty weighs them.
double statistic(FilteredMeasure& m, int64_t index, double high_weight = 1)
{
    const FilteredScore& s = score(m, index);
    const double high = s.high * high_weight;
    const double sum = high + s.low;
    return sum > 0 ? (high - s.low) / sum : 0;
}

// The statistic between internal samples, by straight line.
double statistic_at(FilteredMeasure& m, double time, double high_weight = 1)
{
    const int64_t whole = static_cast<int64_t>(time);
    const double a = statistic(m, whole, high_weight);
    const double b = statistic(m, whole + 1, high_weight);
    return a + (b - a) * (time - whole);
}

// How much the certainty weighs the high tone's score: by the low tone's lead
// beyond kLevelsAlike, within kMostCertaintyBalance; 1 until both levels are known.
double high_tone_weight(const FilteredMeasure& m)
{
    if (m.low_cells < kLevelCells || m.high_cells < kLevelCells)
        return 1;
    const double lead = m.low_power / m.high_power;
    const double beyond = lead > kLevelsAlike ? lead / kLevelsAlike : lead < 1 / kLevelsAlike ? lead * kLevelsAlike : 1;
    return std::clamp(beyond, 1 / kMostCertaintyBalance, kMostCertaintyBalance);
}

double within_speed_range(const FilteredMeasure& m, double period)
{
    if (period > m.cell / kSlowestSpeed)
        return m.cell / kSlowestSpeed;
    if (period < m.cell / kFastestSpeed)
        return m.cell / kFastestSpeed;
    return period;
}

// Sets the period, and the bank nearest its speed.
void set_period(FilteredMeasure& m, double period)
{
    m.period = within_speed_range(m, period);
    const double speed = m.cell / m.period;
    const double half_step = (kFastestSpeed - kSlowestSpeed) / (kSpeedBanks - 1) / 2;
    while (m.bank + 1 < kSpeedBanks && speed > m.banks[m.bank].speed + half_step)
        ++m.bank;
    while (m.bank > 0 && speed < m.banks[m.bank].speed - half_step)
        --m.bank;
}

// Adds the carrier's turn over every sample from after `from` to `to`: taken at
// one point of each cell it would see the tone at one phase only, and the other
// tone's leak would not average out.
void add_turn(FilteredMeasure& m, double from, double to)
{
    const int64_t last = static_cast<int64_t>(to);
    for (int64_t k = static_cast<int64_t>(from) + 1; k <= last; ++k) {
        const FilteredScore& before = score(m, k - 1);
        const double before_re = before.high_re, before_im = before.high_im;
        const FilteredScore& after = score(m, k);
        m.turn_re += after.high_re * before_re + after.high_im * before_im;
        m.turn_im += after.high_im * before_re - after.high_re * before_im;
        m.turn_power += after.high_re * after.high_re + after.high_im * after.high_im;
    }
}

// The tape speed that the summed turn shows, or 0 when it is not coherent
// enough (at least `coherence`) or out of range.
double summed_turn_speed(const FilteredMeasure& m, double coherence)
{
    const double re = m.turn_re, im = m.turn_im, power = m.turn_power;
    if (!(power > 0) || re * re + im * im < coherence * coherence * power * power)
        return 0;
    // The correlation turns backwards by the tone's own step, whatever the
    // correlator was made for.
    const double nominal_step =
        2 * kPi * kHighToneHz * m.decimation / (m.rate > kFilteredLowestRate ? m.rate : kFilteredLowestRate);
    const double speed = -plain_atan2(im, re) / nominal_step;
    return speed >= kSlowestSpeed && speed <= kFastestSpeed ? speed : 0;
}

// The same, and the turn is cleared.
double turn_speed(FilteredMeasure& m, double coherence)
{
    const double speed = summed_turn_speed(m, coherence);
    m.turn_re = m.turn_im = m.turn_power = 0;
    return speed;
}

// Sets the period from how fast the carrier turned, when it turned steadily
// enough to tell; the bit clock alone would take many bytes to learn it.
void adopt_carrier_speed(FilteredMeasure& m)
{
    const double speed = turn_speed(m, kTurnCoherence);
    if (speed > 0)
        set_period(m, m.cell / speed);
}

// Where a tone stands in its cycle at the cell that ends at end, taken as on
// time, give or take whole turns.
double unwrapped_tone_phase(FilteredMeasure& m, double end, bool one)
{
    const int64_t k = static_cast<int64_t>(end + 0.5);
    const FilteredScore& s = score(m, k);
    const SpeedBank& b = bank(m);
    const double step = one ? b.high_step : b.low_step;
    const double angle = one ? plain_atan2(s.high_im, s.high_re) : plain_atan2(s.low_im, s.low_re);
    // The correlation's angle is that of the tone at the window's middle, turned back.
    const double middle = static_cast<double>(k) - (b.tones.length - 1) / 2.0;
    return angle + step * (middle - end);
}

// The same within half a turn either way.
double tone_phase(FilteredMeasure& m, double end, bool one)
{
    return plain_wrap(unwrapped_tone_phase(m, end, one));
}

// How far the clock is late at the cell that ends at end, in cells, from the
// phase of the tone's correlation there against the tone's learnt phase:
// within a quarter of a cell for the high tone, half of one for the low.
double phase_lateness(FilteredMeasure& m, double end, bool one)
{
    const SpeedBank& b = bank(m);
    const double step = one ? b.high_step : b.low_step;
    const double off = plain_wrap(unwrapped_tone_phase(m, end, one) - (one ? m.high_phase : m.low_phase));
    return -off / step / m.period;
}

// Moves a tone's learnt phase by gain of an offset seen in it, in cells: how
// much later the clock truly stands than that phase says.
void nudge_phase(FilteredMeasure& m, bool one, double gain, double cells)
{
    const SpeedBank& b = bank(m);
    double& phase = one ? m.high_phase : m.low_phase;
    phase = plain_wrap(phase + gain * (one ? b.high_step : b.low_step) * m.period * cells);
}

// Learns a tone's phase from the cell that ends at end, taken as on time.
void learn_phase(FilteredMeasure& m, double end, bool one)
{
    (one ? m.high_phase : m.low_phase) = tone_phase(m, end, one);
}

// After a run of carrier, the first fall of the statistic is a start bit:
// the clock is set from where the statistic crossed zero, half a cell after
// the cell boundary, rather than pulled there over many cells; and once the
// high tone's phase is known, from where the carrier's last cycle ended, the
// boundary nearest that crossing.
void catch_start_bit(FilteredMeasure& m)
{
    // Every other sample is often enough: a start bit keeps the statistic low for half a cell.
    if (m.count & 1 || statistic(m, m.count) > -kStartBitLevel || statistic(m, m.count - 1) > -kStartBitLevel / 2)
        return;
    const int64_t oldest = m.count - 2 * bank(m).tones.length;
    for (int64_t k = m.count - 1; k > oldest && k > 0; --k) {
        const double before = statistic(m, k - 1);
        const double after = statistic(m, k);
        if (before > 0 && after <= 0) {
            const double crossing = (k - 1) + before / (before - after);
            adopt_carrier_speed(m);
            m.previous_end = crossing - m.period / 2;
            if (m.phases_known) {
                m.previous_end -= phase_lateness(m, m.previous_end, true) * m.period;
            } else {
                learn_phase(m, m.previous_end, true);
                m.learn_low_phase = true;
            }
            m.cell_end = m.previous_end + m.period;
            m.start_bit_caught = true;
            m.previous_statistic = 1;
            m.run = 0;
            return;
        }
    }
}

// In a long run of carrier, moves the clock to the speed the carrier turns at
// when that is far from its own. A search in hiss can set the clock far off
// (hiss through a correlator turns steadily for a cell or two), and the next
// carrier, read as 1 bits at that speed too, would keep it there for good: its
// start bit no longer reads as a 0, and no search is made while a tone is read.
void check_carrier_speed(FilteredMeasure& m)
{
    if (m.run < kTurnSettle + kCarrierRun || (m.run - kTurnSettle) % kCarrierRun != 0)
        return;
    const double speed = summed_turn_speed(m, kSearchCoherence);
    const double now = m.cell / m.period;
    if (speed > 0 && (speed > now * kSearchLeastChange || speed < now / kSearchLeastChange))
        set_period(m, m.cell / speed);
}

// While no tone is read, looks every few cells for a steady high tone at a
// speed the clock is not set for, and moves the clock to it: far off its
// speed, the carrier scores as much on either correlator.
void search_carrier(FilteredMeasure& m)
{
    if (++m.quiet < kSearchCells)
        return;
    m.quiet = 0;
    m.turn_re = m.turn_im = m.turn_power = 0;
    add_turn(m, m.previous_end, m.cell_end);
    // Hiss through the correlator turns steadily too, a little slower than
    // the speed it was made for, so that searches in a gap walked the clock
    // down to the slowest speed. Once a carrier was heard, only a cell about
    // as loud as one is searched.
    const double samples = std::floor(m.cell_end) - std::floor(m.previous_end);
    const double power = samples > 0 ? m.turn_power / samples * bank(m).tones.high_weight : 0;
    const bool loud = !(m.high_power > 0) || power >= m.high_power * kSearchLeastLevel;
    const double speed = turn_speed(m, kSearchCoherence);
    const double now = m.cell / m.period;
    const bool far = loud && speed > 0 && (speed > now * kSearchLeastChange || speed < now / kSearchLeastChange);
    // Only a speed that the search before found too: the tail of a carrier
    // fading into silence can turn steadily at a speed it never had.
    const double before = m.searched_speed;
    m.searched_speed = far ? speed : 0;
    if (far && before > 0 && speed < before * kSearchAgreement && speed > before / kSearchAgreement)
        set_period(m, m.cell / speed);
}

// Follows how loud each tone comes through, from a cell read as it.
void follow_levels(FilteredMeasure& m, double end, bool one, double certainty)
{
    if (certainty < kLevelCertainty)
        return;
    const FilteredScore& s = score(m, static_cast<int64_t>(end + 0.5));
    double& power = one ? m.high_power : m.low_power;
    const double seen = one ? s.high : s.low;
    power = power > 0 ? power + (seen - power) * kLevelRate : seen;
    int32_t& cells = one ? m.high_cells : m.low_cells;
    if (cells < kLevelCells)
        ++cells;
}

// Follows how loud the high tone comes through in a 1 bit after a 0, and after a 1.
void follow_high_tone_at_changes(FilteredMeasure& m, bool one)
{
    if (!one || m.heard < 1)
        return;
    const FilteredScore& s = score(m, static_cast<int64_t>(m.cell_end + 0.5));
    double& power = m.last_ones[0] ? m.high_after_high : m.high_after_low;
    power = power > 0 ? power + (s.high - power) * kLevelRate : s.high;
}

// True when the high tone comes through mostly at the changes of tone.
bool high_tone_at_changes(const FilteredMeasure& m)
{
    return m.high_after_high > 0 && m.high_after_low > m.high_after_high * kHighToneAtChanges;
}

// How surely the carrier's last cell and the start bit read if the start bit began at start.
double start_bit_spread(FilteredMeasure& m, double start)
{
    return statistic_at(m, start) - statistic_at(m, start + m.period);
}

// Of the starts steps apart within steps of them either side of from, the one
// where the carrier and the start bit read surest; from itself unless another
// reads kSpreadMargin surer.
double surest_start(FilteredMeasure& m, double from, double step, int steps)
{
    double best = from, best_spread = start_bit_spread(m, from) + kSpreadMargin;
    for (int i = -steps; i <= steps; ++i) {
        const double spread = start_bit_spread(m, from + i * step);
        if (spread > best_spread) {
            best_spread = spread;
            best = from + i * step;
        }
    }
    return best;
}

// With the start bit just caught heard, tells whether the high tone is turned
// over against the low, from where each stands at the ends of the carrier's
// last cell and the start bit, placed where the two read surest. Two heads
// apart by a quarter of a millisecond or so turn it over, mixed to one
// channel: each change of tone then cancels itself for a third of a cell, and
// the statistic's crossing there lags by a quarter of a cell and more, and
// barely moves with the clock. So the start bit is then placed there, and the
// phases learn from lone cells, which blur alike on both sides. Otherwise
// the start bit stays where the crossing put it.
void place_start_bit(FilteredMeasure& m)
{
    const double from = m.previous_end;
    double best = surest_start(m, from, m.period * kStartBitReach / kStartBitSteps, kStartBitSteps);
    // Told where the two read surest: a window the crossing put late holds
    // some of the other tone, which would turn the phases too.
    const double turn = tone_phase(m, best, true) - tone_phase(m, best + m.period, false);
    const double rate = m.tones_apart_re == 0 && m.tones_apart_im == 0 ? 1 : kTurnRate;
    m.tones_apart_re += (plain_cos(turn) - m.tones_apart_re) * rate;
    m.tones_apart_im += (plain_sin(turn) - m.tones_apart_im) * rate;
    m.turned_over = std::fabs(plain_atan2(m.tones_apart_im, m.tones_apart_re)) > kTurnedOver;
    if (!m.turned_over)
        return;
    // With the high tone's phase known, the carrier's last cycle ended at one
    // of the boundaries half a cell apart nearest where the crossing put it.
    if (m.phases_known)
        best = surest_start(m, from - phase_lateness(m, from, true) * m.period, m.period / 2, 1);
    m.previous_end = best;
    m.cell_end = best + m.period;
    if (!m.phases_known)
        learn_phase(m, m.previous_end, true);
}

// A cell between two of the other tone reads surest where its window ends,
// and its statistic falls alike a little earlier or later: where the two
// sides differ tells how late the clock was there, and its tone's phase
// learns from that.
void learn_from_lone_cell(FilteredMeasure& m)
{
    const bool one = m.last_ones[0];
    const double end = m.previous_end;
    const double reach = kLoneCellReach * m.period;
    const double sign = one ? 1 : -1;
    const double earlier = sign * statistic_at(m, end - reach);
    const double later = sign * statistic_at(m, end + reach);
    const double late = (earlier - later) / (2 * kLoneCellFall);  // in cells
    nudge_phase(m, one, kLonePhaseLearning, late - phase_lateness(m, end, one));
}

// Decides the cell that ends at cell_end and moves the clock on; true for a 1 bit.
bool end_cell(FilteredMeasure& m)
{
    if (m.start_bit_caught) {
        m.start_bit_caught = false;
        place_start_bit(m);
    }
    const double end = statistic_at(m, m.cell_end);
    const double size = end < 0 ? -end : end;
    m.bit_certainty = size;
    // Over hiss alone the statistic is as likely anywhere between -1 and 1;
    // over a tone, even a noisy one, it keeps near one end. Here the tones are
    // weighed by their levels; where those are alike, it is the bit's own size.
    const double weight = high_tone_weight(m);
    const double weighed = weight == 1 ? end : statistic_at(m, m.cell_end, weight);
    m.certainty += ((weighed < 0 ? -weighed : weighed) - m.certainty) * kCertaintyRate;
    if (m.certainty < kLeastCertainty) {
        // No tone: 0 bits, which no frame passes for, and a clock left as it was.
        m.run = 0;
        m.heard = 0;
        m.turn_re = m.turn_im = m.turn_power = 0;
        search_carrier(m);
        m.previous_statistic = end;
        m.previous_end = m.cell_end;
        m.cell_end += m.period;
        return false;
    }
    m.quiet = 0;
    m.searched_speed = 0;
    const bool one = end > 0;
    m.run = one ? m.run + 1 : 0;
    if (!one)
        m.turn_re = m.turn_im = m.turn_power = 0;
    else if (m.run > kTurnSettle) {
        add_turn(m, m.previous_end, m.cell_end);
        check_carrier_speed(m);
    }
    follow_levels(m, m.cell_end, one, size);
    follow_high_tone_at_changes(m, one);

    // Between two cells of different tones the statistic crosses zero where
    // its window straddles them equally: at the midpoint when the clock is
    // right, earlier or later by as much as the clock is late or early.
    const double middle = statistic_at(m, (m.previous_end + m.cell_end) / 2);
    const double late = -middle * (m.previous_statistic - end) / 4;  // in cells
    m.previous_statistic = end;

    double phase_gain = kPhaseGain, period_gain = kPeriodGain, offset = late;
    if (m.learn_low_phase && !one) {
        learn_phase(m, m.cell_end, false);
        m.learn_low_phase = false;
        m.phases_known = true;
    } else if (m.phases_known) {
        const double lateness = phase_lateness(m, m.cell_end, one);
        // Where the tones change, the offset seen there says how far the
        // phases have strayed: their sum is where the clock truly stands.
        if (m.turned_over) {
            if (m.heard >= 2 && one != m.last_ones[0] && m.last_ones[0] != m.last_ones[1])
                learn_from_lone_cell(m);
        } else if (late != 0) {
            nudge_phase(m, one, kPhaseLearning, late - lateness);
        }
        // A cell much quieter than its tone's usual (a dropout) says little.
        const FilteredScore& s = score(m, static_cast<int64_t>(m.cell_end + 0.5));
        const double usual = one ? m.high_power : m.low_power;
        const double seen = one ? s.high : s.low;
        const double weight = usual > 0 && seen < usual / 4 ? 4 * seen / usual : 1;
        offset = one && high_tone_at_changes(m) ? 0 : weight * size * lateness;
        phase_gain = kCellPhaseGain;
        period_gain = kCellPeriodGain;
    }
    set_period(m, m.period - period_gain * offset * m.cell);
    ++m.heard;
    m.last_ones[1] = m.last_ones[0];
    m.last_ones[0] = one;
    m.previous_end = m.cell_end;
    m.cell_end += m.period - phase_gain * offset * m.period;
    return one;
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

void filtered_measure_set_up(FilteredMeasure& m, int32_t source_rate)
{
    m = FilteredMeasure{};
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

    for (int i = 0; i < kSpeedBanks; ++i) {
        SpeedBank& b = m.banks[i];
        b.speed = (70 + 2 * i) / 100.0;  // whole hundredths, so that 1 is exact
        // The correlators span the whole cells that fit, the most of a cell that sees no other.
        int length = static_cast<int>(m.cell / b.speed + 0.5);
        length = length > kMaxTemplateLength ? kMaxTemplateLength : length;
        // Tones of speed s at this rate are the nominal ones at rate / s.
        make_tone_templates(b.tones, length, internal_rate / b.speed);
        const double low_gain = decimator_gain(kLowToneHz * b.speed, rate, m.decimation);
        const double high_gain = decimator_gain(kHighToneHz * b.speed, rate, m.decimation);
        b.tones.low_weight /= low_gain * low_gain;
        b.tones.high_weight /= high_gain * high_gain;
        b.high_step = 2 * kPi * kHighToneHz * b.speed / internal_rate;
        b.low_step = b.high_step / 2;
    }
    for (FilteredScore& s : m.scores)
        s.bank = -1;
    m.bank = 0;
    set_period(m, m.cell);
    m.cell_end = m.cell;
    m.certainty = 1;
}

bool filtered_take_sample(FilteredMeasure& m, int8_t sample, bool& one)
{
    double value = sample;
    // Undecimated, the three integrators and three combs of one sample give each sample back.
    if (m.decimation > 1) {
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
        value = static_cast<double>(static_cast<int64_t>(y)) * m.cic_scale;
    }
    ++m.count;
    m.samples[m.count & (kFilteredRing - 1)] = value;
    m.samples[(m.count & (kFilteredRing - 1)) + kFilteredRing] = value;

    if (m.run >= kCarrierRun)
        catch_start_bit(m);
    // A cell is decided a window after its end, so that a start bit caught
    // meanwhile can still move it.
    if (m.count < m.cell_end + bank(m).tones.length + 1)
        return false;
    one = end_cell(m);
    return true;
}

bool measure_cycle_filtered(FilteredMeasure& m, int8_t sample, bool ended, int32_t bit_period, int64_t& length)
{
    ++m.read;
    bool one = false;
    if (filtered_take_sample(m, sample, one)) {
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

double filtered_heard_until(const FilteredMeasure& m)
{
    // Each of the decimator's three stages delays the signal by half its span.
    const double delay = 1.5 * (m.decimation - 1) / (m.decimation > 0 ? m.decimation : 1);
    // A cell scores over its whole length: one that silence after the end
    // fills less than half of is decided by what was heard of it.
    return static_cast<double>(m.count) - delay + m.cell / 2;
}
