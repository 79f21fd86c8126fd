/*
 * validate checks each SignalOptions field against its range and throws invalid_argument naming
 * the first that fails; Renderer runs it on construction. speed_profile and dropouts_of turn the
 * options into the speed and dropout helpers that Renderer builds.
 */
#include "synth/signal_options.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace synth {
namespace {

// Written so that NaN fails too.
void require(bool ok, const char* field)
{
    if (!ok)
        throw std::invalid_argument(std::string("signal option out of range: ") + field);
}

}  // namespace

void validate(const SignalOptions& o)
{
    require(o.sample_rate > 0, "sample_rate");
    require(o.amplitude >= 0.0 && o.amplitude <= 1.0, "amplitude");
    require(o.dc_offset >= -1.0 && o.dc_offset <= 1.0, "dc_offset");
    require(o.phase_degrees >= 0.0 && o.phase_degrees < 360.0, "phase_degrees");
    require(o.noise >= 0.0 && std::isfinite(o.noise), "noise");
    require(o.speed > 0.0 && std::isfinite(o.speed), "speed");
    // The two depths are checked under one name, and their sum must stay below 1: 0.6 and 0.3
    // pass, 0.6 and 0.4 fail.
    require(o.wow_depth >= 0.0 && o.flutter_depth >= 0.0 && o.wow_depth + o.flutter_depth < 1.0, "wow_depth");
    require(o.wow_hz >= 0.0 && std::isfinite(o.wow_hz), "wow_hz");
    require(o.flutter_hz >= 0.0 && std::isfinite(o.flutter_hz), "flutter_hz");
    require(o.channel_delay_ms >= 0.0 && o.channel_delay_ms <= 1000.0, "channel_delay_ms");
    require(o.dropout_rate >= 0.0 && std::isfinite(o.dropout_rate), "dropout_rate");
    require(o.dropout_ms >= 0.0 && std::isfinite(o.dropout_ms), "dropout_ms");
    // Depths run from 0 down to -200 dB, so each dropout's floor, 10^(dB/20), is at most 1.
    require(o.dropout_db <= 0.0 && o.dropout_db >= -200.0, "dropout_db");
    require(o.dropout_ms_to >= 0.0 && std::isfinite(o.dropout_ms_to), "dropout_ms_to");
    require(o.dropout_db_to <= 0.0 && o.dropout_db_to >= -200.0, "dropout_db_to");
    require(o.fade_depth >= 0.0 && o.fade_depth <= 1.0, "fade_depth");
    require(o.fade_hz >= 0.0 && std::isfinite(o.fade_hz), "fade_hz");
    // The filter needs its corner below the Nyquist frequency.
    require(o.lowpass_hz >= 0.0 && o.lowpass_hz < o.sample_rate / 2.0, "lowpass_hz");
    require(o.lowpass_order == 2 || o.lowpass_order == 4, "lowpass_order");
    require(o.pole_hz >= 0.0 && std::isfinite(o.pole_hz), "pole_hz");
    require(o.second_harmonic >= 0.0 && o.second_harmonic <= 1.0, "second_harmonic");
    require(o.drift >= 0.0 && o.drift <= 1.0, "drift");
    require(o.drift_hz >= 0.0 && std::isfinite(o.drift_hz), "drift_hz");
    require(o.hum >= 0.0 && o.hum <= 1.0, "hum");
    require(o.hum_hz >= 0.0 && std::isfinite(o.hum_hz), "hum_hz");
    require(o.clip > 0.0 && o.clip <= 1.0, "clip");
    require(o.first_carrier_cycles >= 0, "first_carrier_cycles");
    require(o.carrier_cycles >= 0, "carrier_cycles");
    require(o.tail_carrier_cycles >= 0, "tail_carrier_cycles");
    require(o.gap_seconds >= 0.0 && std::isfinite(o.gap_seconds), "gap_seconds");
    require(o.lead_silence_seconds >= 0.0 && std::isfinite(o.lead_silence_seconds), "lead_silence_seconds");
    require(o.trail_silence_seconds >= 0.0 && std::isfinite(o.trail_silence_seconds), "trail_silence_seconds");
    // -1 means no cut; render_tape checks the upper bound against the blocks themselves.
    require(o.cut_block >= -1, "cut_block");
}

SpeedProfile speed_profile(const SignalOptions& o)
{
    return {o.speed, o.wow_depth, o.wow_hz, o.flutter_depth, o.flutter_hz};
}

Dropouts dropouts_of(const SignalOptions& o)
{
    // A dropout_ms_to at or below dropout_ms gives every dropout the same length.
    const double longest = o.dropout_ms_to > o.dropout_ms ? o.dropout_ms_to : o.dropout_ms;
    // dropout_db_to counts only when it is negative and shallower: dropout_db -20 with
    // dropout_db_to -6 draws depths from -20 to -6, while dropout_db_to 0 keeps every dropout at
    // -20.
    const double shallowest = o.dropout_db_to < 0.0 && o.dropout_db_to > o.dropout_db ? o.dropout_db_to : o.dropout_db;
    // Lengths go from milliseconds to seconds; depths stay in dB and the rate stays per minute.
    return Dropouts(o.dropout_rate, o.dropout_ms / 1000.0, longest / 1000.0, o.dropout_db, shallowest, o.dropout_seed);
}

}  // namespace synth
