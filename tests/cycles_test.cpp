/*
 * Drives the peak and sign cycle measurers the way a decoder does and checks what they record in a
 * CycleHistory. CycleFeed owns both measurer states and the history, hands samples over one at a
 * time, tells the measurer once that the input has ended, then keeps feeding -1. The table cases
 * check the length pushed into entry 0 and the number of samples read, counting those past the
 * end. The other tests check that lengths add up to the samples read, that a count of zero leaves
 * the history alone, and that shift_history moves each entry up one place.
 */
#include <gtest/gtest.h>

#include <vector>

#include "decoder/cycles.h"
#include "tests/support/case_names.h"

namespace {

using CycleMeasurer = bool (*)(PeakMeasurer&, SignMeasurer&, int8_t, bool, int64_t&);
// Adapts measure_cycle_peak to the shared CycleMeasurer signature and ignores the sign state.
// measure_cycles compares the pointer with by_peak to choose the end-of-input call, so any other
// pointer gets end_cycle_sign.
bool by_peak(PeakMeasurer& p, SignMeasurer&, int8_t sample, bool ended, int64_t& length)
{
    return measure_cycle_peak(p, sample, ended, length);
}
bool by_sign(PeakMeasurer&, SignMeasurer& s, int8_t sample, bool ended, int64_t& length)
{
    return measure_cycle_sign(s, sample, ended, length);
}

// Feeds samples to a measurer one by one as a decoder does: once they run
// out, the input has ended, and every later sample reads -1.
struct CycleFeed {
    // Only a reference to the samples is kept, so the vector must outlive the feed.
    CycleFeed(CycleMeasurer m, const std::vector<int8_t>& s) : measurer(m), samples(s) {}

    CycleMeasurer measurer;
    const std::vector<int8_t>& samples;
    // Index of the next real sample. It never passes samples.size(), because reading from the
    // vector stops once ended is set.
    size_t pos = 0;
    size_t samples_read = 0;  // fed, those past the end included
    // Set only once, so the end call is made once per feed even when the end falls inside a later
    // cycle.
    bool ended = false;
    PeakMeasurer peak_state;
    SignMeasurer sign_state;
    CycleHistory cycles;

    void measure_cycles(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i) {
            int64_t length = 0;
            for (;;) {
                // The end is checked before a sample is read, so the end call can close the cycle
                // without reading one. Otherwise the loop goes on with -1 samples. For example,
                // with no samples and the peak measure, end_cycle_peak does not cut, and three -1
                // samples follow: length 3, consumed 3.
                if (!ended && pos == samples.size()) {
                    ended = true;
                    const bool cut =
                        measurer == by_peak ? end_cycle_peak(peak_state, length) : end_cycle_sign(sign_state, length);
                    if (cut)
                        break;
                }
                // Counted before the call, so samples past the end count too. This is what lets
                // total lengths equal samples_read.
                ++samples_read;
                if (measurer(peak_state, sign_state, ended ? int8_t{-1} : samples[pos++], ended, length))
                    break;
            }
            // Runs once per cycle, also for a cycle that the end call closed.
            push_cycle(cycles, length, length);
        }
    }
};

struct Case {
    const char* what;
    CycleMeasurer measurer;
    std::vector<int8_t> samples;
    int32_t length;   // recorded in entry 0
    size_t consumed;  // next_sample calls made, also past the end
};

// In every row the length equals the samples read, so the sample that ends a cycle belongs to it.
// For example, peak 0,10,20,10,0,5 rises, falls, then rises at 5: six samples, and 99 is never
// read.
const Case kCases[] = {
    {"peak: up, down, up", by_peak, {0, 10, 20, 10, 0, 5, 99}, 6, 6},
    {"peak: equal samples stay in their phase", by_peak, {5, 5, 5, 4, 4, 6, 99}, 6, 6},
    {"peak: first sample compared only with later ones", by_peak, {100, -5, -6, -4, 99}, 4, 4},
    {"peak: all equal runs to the end, plus one", by_peak, {3, 3, 3, 3}, 5, 5},
    {"peak: ended before the call reads three", by_peak, {}, 3, 3},
    {"peak: end noticed while falling stops at once", by_peak, {9, 1, 0, -1}, 4, 4},
    {"sign: negative, then non-negative, then negative", by_sign, {-5, -3, 4, 6, 2, -1, 99}, 6, 6},
    {"sign: first sample not negative ends the first phase", by_sign, {3, -2, 99}, 2, 2},
    {"sign: zero counts as not negative", by_sign, {-1, 0, -1, 99}, 3, 3},
    {"sign: all non-negative runs to the end", by_sign, {1, 2, 0, 5}, 4, 4},
    {"sign: all negative runs to the end, plus one", by_sign, {-1, -2, -3}, 4, 4},
    {"sign: ended before the call reads two", by_sign, {}, 2, 2},
};

CASSORA_PRINT_ROW_AS_WHAT(Case)

class Measurers : public ::testing::TestWithParam<Case> {};

TEST_P(Measurers, LengthAndSamplesRead)
{
    const Case& c = GetParam();
    SCOPED_TRACE(c.what);
    CycleFeed feed{c.measurer, c.samples};
    CycleHistory& cycles = feed.cycles;
    // Values of 100 and up cannot be confused with any length in the table (at most 6), so a
    // missed shift shows.
    for (int i = 0; i < kHistoryLength; ++i)
        cycles.cycle_history[i] = 100 + i;

    feed.measure_cycles(1);

    EXPECT_EQ(cycles.cycle_history[0], c.length);
    EXPECT_EQ(feed.samples_read, c.consumed);
    // The history aged by one place.
    for (int i = 1; i < kHistoryLength; ++i)
        EXPECT_EQ(cycles.cycle_history[i], 100 + i - 1) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(Table, Measurers, ::testing::ValuesIn(kCases), NamedByWhat());

TEST(Measurers, LengthsAddUpToTheSamplesConsumed)
{
    // A square-ish tone with cycles of 6 and 4 samples.
    std::vector<int8_t> samples;
    // 50 repeats give 500 samples. 40 cycles of alternately 6 and 4 use about 200 of them, so the
    // input never ends here.
    for (int k = 0; k < 50; ++k) {
        for (int8_t s : {20, 20, 20, -20, -20, -20})
            samples.push_back(s);
        for (int8_t s : {20, 20, -20, -20})
            samples.push_back(s);
    }
    for (CycleMeasurer m : {by_peak, by_sign}) {
        CycleFeed feed{m, samples};
        const CycleHistory& cycles = feed.cycles;
        int64_t total = 0;
        for (int i = 0; i < 40; ++i) {
            feed.measure_cycles(1);
            total += cycles.cycle_history[0];
        }
        EXPECT_EQ(static_cast<size_t>(total), feed.samples_read);
        EXPECT_EQ(cycles.samples_measured, total);
        // A whole number of cycles in, the tone alternates 6 and 4 (or 4 and 6).
        EXPECT_EQ(cycles.cycle_history[0] + cycles.cycle_history[1], 10);
    }
}

// Samples switch between 50 and -50 every 5, a 10-sample cycle. Twenty cycles use about 201 of the
// 1000 samples, and each push moves older lengths toward entry 19.
TEST(Measurers, CountZeroChangesNothingAndTwentyReplaceAll)
{
    std::vector<int8_t> samples(1000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int8_t>((i / 5) % 2 ? -50 : 50);
    CycleFeed feed{by_peak, samples};
    const CycleHistory& cycles = feed.cycles;

    feed.measure_cycles(0);
    EXPECT_EQ(feed.samples_read, 0u);
    for (int32_t entry : cycles.cycle_history)
        EXPECT_EQ(entry, 0);
    feed.measure_cycles(20);
    // The first call also counts the sample where the signal was picked up.
    EXPECT_EQ(cycles.cycle_history[19], 11);
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(cycles.cycle_history[i], 10) << "entry " << i;
}

// Each entry is copied one place up, and entry 0 is left as it was until push_cycle writes over
// it.
TEST(ShiftHistory, AgesByOnePlace)
{
    CycleHistory cycles;
    for (int i = 0; i < kHistoryLength; ++i)
        cycles.cycle_history[i] = i;
    shift_history(cycles);
    EXPECT_EQ(cycles.cycle_history[0], 0);  // kept until overwritten
    for (int i = 1; i < kHistoryLength; ++i)
        EXPECT_EQ(cycles.cycle_history[i], i - 1);
}

}  // namespace
