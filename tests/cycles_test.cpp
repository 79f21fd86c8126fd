#include <gtest/gtest.h>

#include <vector>

#include "decoder/cycles.h"
#include "driver/module_reset.h"
#include "sources/memory_source.h"
#include "tests/support/case_names.h"

namespace {

struct Case {
    const char* what;
    CycleMeasurer measurer;
    std::vector<int8_t> samples;
    int32_t length;   // recorded in entry 0
    size_t consumed;  // next_sample calls made, also past the end
};

const Case kCases[] = {
    {"peak: up, down, up", measure_cycle_peak, {0, 10, 20, 10, 0, 5, 99}, 6, 6},
    {"peak: equal samples stay in their phase", measure_cycle_peak, {5, 5, 5, 4, 4, 6, 99}, 6, 6},
    {"peak: first sample compared only with later ones", measure_cycle_peak, {100, -5, -6, -4, 99}, 4, 4},
    {"peak: all equal runs to the end, plus one", measure_cycle_peak, {3, 3, 3, 3}, 5, 5},
    {"peak: ended before the call reads three", measure_cycle_peak, {}, 3, 3},
    {"peak: end noticed while falling stops at once", measure_cycle_peak, {9, 1, 0, -1}, 4, 4},
    {"sign: negative, then non-negative, then negative", measure_cycle_sign, {-5, -3, 4, 6, 2, -1, 99}, 6, 6},
    {"sign: first sample not negative ends the first phase", measure_cycle_sign, {3, -2, 99}, 2, 2},
    {"sign: zero counts as not negative", measure_cycle_sign, {-1, 0, -1, 99}, 3, 3},
    {"sign: all non-negative runs to the end", measure_cycle_sign, {1, 2, 0, 5}, 4, 4},
    {"sign: all negative runs to the end, plus one", measure_cycle_sign, {-1, -2, -3}, 4, 4},
    {"sign: ended before the call reads two", measure_cycle_sign, {}, 2, 2},
};

CASSORA_PRINT_ROW_AS_WHAT(Case)

class Measurers : public ::testing::TestWithParam<Case> {};

TEST_P(Measurers, LengthAndSamplesRead)
{
    const Case& c = GetParam();
    SCOPED_TRACE(c.what);
    reset_all_modules();
    MemorySource source;
    source.set_samples(c.samples.data(), c.samples.size(), 44100);
    ASSERT_TRUE(source.open(nullptr));
    current_source = &source;
    for (int i = 0; i < kHistoryLength; ++i)
        cycles.cycle_history[i] = 100 + i;

    cycles.measure_cycle = c.measurer;
    measure_cycles(1);

    EXPECT_EQ(cycles.cycle_history[0], c.length);
    EXPECT_EQ(source.samples_read, c.consumed);
    // The history aged by one place.
    for (int i = 1; i < kHistoryLength; ++i)
        EXPECT_EQ(cycles.cycle_history[i], 100 + i - 1) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(Table, Measurers, ::testing::ValuesIn(kCases), NamedByWhat());

TEST(Measurers, LengthsAddUpToTheSamplesConsumed)
{
    reset_all_modules();
    // A square-ish tone with cycles of 6 and 4 samples.
    std::vector<int8_t> samples;
    for (int k = 0; k < 50; ++k) {
        for (int8_t s : {20, 20, 20, -20, -20, -20})
            samples.push_back(s);
        for (int8_t s : {20, 20, -20, -20})
            samples.push_back(s);
    }
    for (CycleMeasurer m : {measure_cycle_peak, measure_cycle_sign}) {
        MemorySource source;
        source.set_samples(samples.data(), samples.size(), 44100);
        source.open(nullptr);
        current_source = &source;
        cycles.measure_cycle = m;
        int64_t total = 0;
        for (int i = 0; i < 40; ++i) {
            measure_cycles(1);
            total += cycles.cycle_history[0];
        }
        EXPECT_EQ(static_cast<size_t>(total), source.samples_read);
        // A whole number of cycles in, the tone alternates 6 and 4 (or 4 and 6).
        EXPECT_EQ(cycles.cycle_history[0] + cycles.cycle_history[1], 10);
    }
}

TEST(Measurers, CountZeroChangesNothingAndTwentyReplaceAll)
{
    reset_all_modules();
    std::vector<int8_t> samples(1000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int8_t>((i / 5) % 2 ? -50 : 50);
    MemorySource source;
    source.set_samples(samples.data(), samples.size(), 44100);
    source.open(nullptr);
    current_source = &source;

    measure_cycles(0);
    EXPECT_EQ(source.samples_read, 0u);
    for (int32_t entry : cycles.cycle_history)
        EXPECT_EQ(entry, 0);
    measure_cycles(20);
    // The first call also counts the sample where the signal was picked up.
    EXPECT_EQ(cycles.cycle_history[19], 11);
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(cycles.cycle_history[i], 10) << "entry " << i;
}

TEST(ShiftHistory, AgesByOnePlace)
{
    reset_all_modules();
    for (int i = 0; i < kHistoryLength; ++i)
        cycles.cycle_history[i] = i;
    shift_history();
    EXPECT_EQ(cycles.cycle_history[0], 0);  // kept until overwritten
    for (int i = 1; i < kHistoryLength; ++i)
        EXPECT_EQ(cycles.cycle_history[i], i - 1);
}

}  // namespace
