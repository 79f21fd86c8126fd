/*
 * Closes a measurer's cycle when the input ends right after its last sample, but only if its phase
 * took a sample since it began. Ending the first phase only hands over to the second; ending the
 * second gives the length.
 */
#include "decoder/cycles.h"

bool end_cycle_peak(PeakMeasurer& m, int64_t& length)
{
    if (!m.taken_in_phase)
        return false;
    m.taken_in_phase = false;
    if (m.phase == PeakMeasurer::kRising) {  // the rise ends; the fall goes on into the samples past the end
        m.phase = PeakMeasurer::kFalling;
        return false;
    }
    length = m.length;
    m.phase = PeakMeasurer::kFirst;
    return true;
}

bool end_cycle_sign(SignMeasurer& m, int64_t& length)
{
    if (!m.taken_in_phase)
        return false;
    m.taken_in_phase = false;
    if (m.phase == SignMeasurer::kNegative) {
        m.phase = SignMeasurer::kNonNegative;
        return false;
    }
    length = m.length;
    m.phase = SignMeasurer::kNegative;
    m.length = 0;
    return true;
}
