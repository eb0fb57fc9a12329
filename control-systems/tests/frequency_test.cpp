// The frequency-response, norm, root-locus and compensator procedures end to
// end: a JSON capability request through the engine's runner, the control
// model's dispatcher, the compute function and its checked call.
//
// Values marked "true value" were confirmed with 250-bit arithmetic on the
// exact float inputs (the H2 norms with exact rational arithmetic); the
// closed forms evaluated literally in floats miss them.
#include <string>

#include "ctrl/procedures.h"
#include "procedure_requests.h"

namespace {

using ctrl_test::ask;
using ctrl_test::Case;
using ctrl_test::check;
using ctrl_test::values;

// ---- Frequency-response points ------------------------------------------------------

TEST(FrequencyResponsePoints, FirstOrderLag) {
    const Case cases[] = {
        {R"({"key": "ctrl_first_order_freq", "inputs": {"K": 10, "tau": 1, "w": 1}})", "SOLVED",
         "magnitude=7.07106781187 magnitude_db=16.9897000434 phase_deg=-45.0"},
        {R"({"key": "ctrl_first_order_freq", "inputs": {"K": 1, "tau": 0.5, "w": 4}})", "SOLVED",
         "magnitude=0.4472135955 magnitude_db=-6.98970004336 phase_deg=-63.4349488229"},
        // w = 0: the phase is -0.0 before the rounding, 0.0 after it.
        {R"({"key": "ctrl_first_order_freq", "inputs": {"K": 2, "tau": 3, "w": 0}})", "SOLVED",
         "magnitude=2.0 magnitude_db=6.02059991328 phase_deg=0.0"},
        // A unit gain at a low frequency: the small decibel value keeps its
        // digits (true value; 20 log10 of the rounded magnitude gives
        // -4.34294517848e-10).
        {R"({"key": "ctrl_first_order_freq", "inputs": {"K": 1, "tau": 1, "w": 1e-5}})", "SOLVED",
         "magnitude=0.99999999995 magnitude_db=-4.34294481882e-10 phase_deg=-0.000572957795112"},
        // w tau far beyond 1.3e154, where (w tau)^2 overflows: the magnitude
        // is K / (w tau).
        {R"({"key": "ctrl_first_order_freq", "inputs": {"K": 1, "tau": 1, "w": 1e160}})", "SOLVED",
         "magnitude=1e-160 magnitude_db=-3200.0 phase_deg=-90.0"},
        // w tau beyond the float range, a magnitude that underflows to zero
        // (its nearest float): the decibels are still 20 log10 K - 20 log10
        // (w tau), and the phase is -90 degrees.
        {R"({"key": "ctrl_first_order_freq", "inputs": {"K": 1e-300, "tau": 1e200, "w": 1e200}})", "SOLVED",
         "magnitude=0.0 magnitude_db=-14000.0 phase_deg=-90.0"},
        {R"({"key": "ctrl_first_order_freq", "inputs": {"K": 1, "tau": 1e200, "w": 1e200}})", "SOLVED",
         "magnitude=0.0 magnitude_db=-8000.0 phase_deg=-90.0"},
        {R"({"key": "ctrl_first_order_freq", "inputs": {"K": 1e300, "tau": 1e200, "w": 1e200}})", "SOLVED",
         "magnitude=1e-100 magnitude_db=-2000.0 phase_deg=-90.0"},
        // A subnormal magnitude keeps the digits of its decibels.
        {R"({"key": "ctrl_first_order_freq", "inputs": {"K": 1e-310, "tau": 1, "w": 1}})", "SOLVED",
         "magnitude=7.07106781187e-311 magnitude_db=-6203.01029996 phase_deg=-45.0"},
    };
    for (const Case& c : cases) check(c);
}

TEST(FrequencyResponsePoints, SecondOrderSystem) {
    const Case cases[] = {
        {R"({"key": "ctrl_second_order_freq", "inputs": {"zeta": 0.5, "wn": 10, "w": 10}})", "SOLVED",
         "magnitude=1.0 magnitude_db=0.0 phase_deg=-90.0"},
        {R"({"key": "ctrl_second_order_freq", "inputs": {"zeta": 0.1, "wn": 1, "w": 1}})", "SOLVED",
         "magnitude=5.0 magnitude_db=13.9794000867 phase_deg=-90.0"},
        {R"({"key": "ctrl_second_order_freq", "inputs": {"zeta": 1, "wn": 1, "w": 1}})", "SOLVED",
         "magnitude=0.5 magnitude_db=-6.02059991328 phase_deg=-90.0"},
        // Undamped: 0 degrees below the resonance, -180 above it.
        {R"({"key": "ctrl_second_order_freq", "inputs": {"zeta": 0, "wn": 1, "w": 2}})", "SOLVED",
         "magnitude=0.333333333333 magnitude_db=-9.54242509439 phase_deg=-180.0"},
        {R"({"key": "ctrl_second_order_freq", "inputs": {"zeta": 0, "wn": 2, "w": 1}})", "SOLVED",
         "magnitude=1.33333333333 magnitude_db=2.49877473217 phase_deg=0.0"},
        // Lightly damped, next to the resonance (true values; wn^2 - w^2 from
        // the rounded squares gave a magnitude 2e-11 off).
        {R"({"key": "ctrl_second_order_freq", "inputs": {"zeta": 1e-6, "wn": 1, "w": 1.000001}})", "SOLVED",
         "magnitude=353553.125443 magnitude_db=110.969093616 phase_deg=-134.999985674"},
        // A low frequency: |G| is 1 plus a small amount (true value).
        {R"({"key": "ctrl_second_order_freq", "inputs": {"zeta": 0.5, "wn": 10, "w": 0.01}})", "SOLVED",
         "magnitude=1.0000005 magnitude_db=4.34294264756e-6 phase_deg=-0.0572958177103"},
        // Frequencies whose squares leave the float range (NaN and a false
        // resonance refusal before).
        {R"({"key": "ctrl_second_order_freq", "inputs": {"zeta": 0.5, "wn": 1e200, "w": 1e200}})", "SOLVED",
         "magnitude=1.0 magnitude_db=0.0 phase_deg=-90.0"},
        {R"({"key": "ctrl_second_order_freq", "inputs": {"zeta": 0.5, "wn": 1e-200, "w": 1e-200}})", "SOLVED",
         "magnitude=1.0 magnitude_db=0.0 phase_deg=-90.0"},
        {R"({"key": "ctrl_second_order_freq", "inputs": {"zeta": 0.5, "wn": 1e200, "w": 3e200}})", "SOLVED",
         "magnitude=0.117041147196 magnitude_db=-18.6332286012 phase_deg=-159.44395478"},
        {R"({"key": "ctrl_second_order_freq", "inputs": {"zeta": 0, "wn": 1, "w": 1}})", "INVALID_INPUT",
         "Frequency response of a standard second-order system: the frequency is at an undamped resonance."},
    };
    for (const Case& c : cases) check(c);
}

TEST(FrequencyResponsePoints, ResonantPeak) {
    const Case cases[] = {
        {R"({"key": "ctrl_resonant_peak", "inputs": {"zeta": 0.5, "wn": 10}})", "SOLVED",
         "Mr=1.15470053838 Mr_db=1.24938736608 wr=7.07106781187"},
        {R"({"key": "ctrl_resonant_peak", "inputs": {"zeta": 0.1, "wn": 1}})", "SOLVED",
         "Mr=5.0251890763 Mr_db=14.0230481407 wr=0.989949493661"},
        // Just below the limit Mr is 1 plus a tiny amount. True values: the
        // decibels of the rounded Mr came out 1.59764953007e-09, and with
        // zeta = 0.70710678 the literal wr came out 5.79315379918e-05.
        {R"({"key": "ctrl_resonant_peak", "inputs": {"zeta": 0.7071, "wn": 1}})", "SOLVED",
         "Mr=1.00000000018 Mr_db=1.59764953396e-9 wr=0.00437949768811"},
        {R"({"key": "ctrl_resonant_peak", "inputs": {"zeta": 0.70710678, "wn": 1}})", "SOLVED",
         "Mr=1.0 Mr_db=4.89152794676e-17 wr=0.0000579315377869"},
        {R"({"key": "ctrl_resonant_peak", "inputs": {"zeta": 1e-5, "wn": 1}})", "SOLVED",
         "Mr=50000.0000025 Mr_db=93.9794000872 wr=0.9999999999"},
        // The limit is 1/sqrt(2) computed as 1 / sqrt(2), 0.7071067811865475.
        {R"({"key": "ctrl_resonant_peak", "inputs": {"zeta": 0.7071067811865475, "wn": 1}})", "INVALID_INPUT",
         "Resonant peak and resonant frequency: there is no resonant peak unless zeta < 0.7071."},
        {R"({"key": "ctrl_resonant_peak", "inputs": {"zeta": 0.7071067811865476, "wn": 1}})", "INVALID_INPUT",
         "Resonant peak and resonant frequency: there is no resonant peak unless zeta < 0.7071."},
        {R"({"key": "ctrl_resonant_peak", "inputs": {"zeta": 0.8, "wn": 1}})", "INVALID_INPUT",
         "Resonant peak and resonant frequency: there is no resonant peak unless zeta < 0.7071."},
        {R"({"key": "ctrl_resonant_peak", "inputs": {"zeta": 0, "wn": 1}})", "INVALID_INPUT",
         "Resonant peak and resonant frequency: zeta must be positive."},
        {R"({"key": "ctrl_resonant_peak", "inputs": {"zeta": 0.5}})", "NEEDS_INPUT",
         "ctrl_resonant_peak needs wn (natural frequency in rad/s). Example: solve('ctrl_resonant_peak', zeta=0.5, "
         "wn=10)."},
    };
    for (const Case& c : cases) check(c);
}

TEST(FrequencyResponsePoints, SecondOrderBandwidth) {
    const Case cases[] = {
        {R"({"key": "ctrl_bandwidth_second", "inputs": {"zeta": 0.7071067811865476, "wn": 1}})", "SOLVED", "wb=1.0"},
        {R"({"key": "ctrl_bandwidth_second", "inputs": {"zeta": 0.5, "wn": 10}})", "SOLVED", "wb=12.7201964951"},
        {R"({"key": "ctrl_bandwidth_second", "inputs": {"zeta": 1, "wn": 1}})", "SOLVED", "wb=0.643594252906"},
        // Heavy damping, where a + sqrt(a^2 + 1) cancels (it gave 0.0 for
        // zeta = 10000): true values, about wn / (2 zeta).
        {R"({"key": "ctrl_bandwidth_second", "inputs": {"zeta": 10000, "wn": 1}})", "SOLVED", "wb=0.000050000000125"},
        {R"({"key": "ctrl_bandwidth_second", "inputs": {"zeta": 1e10, "wn": 3}})", "SOLVED", "wb=1.5e-10"},
        {R"({"key": "ctrl_bandwidth_second", "inputs": {"zeta": 1e200, "wn": 1}})", "SOLVED", "wb=5e-201"},
        {R"({"key": "ctrl_bandwidth_second", "inputs": {"zeta": 1e-200, "wn": 1}})", "SOLVED", "wb=1.55377397403"},
        {R"({"key": "ctrl_bandwidth_second", "inputs": {"zeta": 0, "wn": 10}})", "INVALID_INPUT",
         "Bandwidth of a standard second-order system: zeta must be positive."},
    };
    for (const Case& c : cases) check(c);
}

TEST(FrequencyResponsePoints, BodePoint) {
    const Case cases[] = {
        // A pole at the origin is allowed; only a pole at j w refuses.
        {R"({"key": "ctrl_bode_point", "inputs": {"num": [10], "den": [1, 1, 0], "w": 1}})", "SOLVED",
         "magnitude=7.07106781187 magnitude_db=16.9897000434 phase_deg=-135.0"},
        {R"({"key": "ctrl_bode_point", "inputs": {"num": [100], "den": [1, 10, 100], "w": 10}})", "SOLVED",
         "magnitude=1.0 magnitude_db=0.0 phase_deg=-90.0"},
        // The continuous phase is -190.3 degrees; the principal value shows.
        {R"({"key": "ctrl_bode_point", "inputs": {"num": [1], "den": [1, 3, 3, 1], "w": 2}})", "SOLVED",
         "magnitude=0.0894427191 magnitude_db=-20.9691001301 phase_deg=169.695153531"},
        // G real and negative: +180, never -180.
        {R"({"key": "ctrl_bode_point", "inputs": {"num": [1], "den": [1, 0, 1], "w": 2}})", "SOLVED",
         "magnitude=0.333333333333 magnitude_db=-9.54242509439 phase_deg=180.0"},
        {R"({"key": "ctrl_bode_point", "inputs": {"num": [1, 0], "den": [1, 1], "w": 1}})", "SOLVED",
         "magnitude=0.707106781187 magnitude_db=-3.01029995664 phase_deg=45.0"},
        {R"({"key": "ctrl_bode_point", "inputs": {"num": [1, 0, 4], "den": [1, 1, 1], "w": 1}})", "SOLVED",
         "magnitude=3.0 magnitude_db=9.54242509439 phase_deg=-90.0"},
        {R"({"key": "ctrl_bode_point", "inputs": {"num": [1], "den": [1, 2e-6, 1], "w": 1}})", "SOLVED",
         "magnitude=500000.0 magnitude_db=113.979400087 phase_deg=-90.0"},
        {R"({"key": "ctrl_bode_point", "inputs": {"num": [1], "den": [1, 0, 4], "w": 2}})", "INVALID_INPUT",
         "Bode magnitude and phase at one frequency: the transfer function has a pole at this point."},
        {R"({"key": "ctrl_bode_point", "inputs": {"num": [1, 0, 4], "den": [1, 1, 1], "w": 2}})", "INVALID_INPUT",
         "Bode magnitude and phase at one frequency: G(jw) is zero at this frequency."},
        {R"({"key": "ctrl_bode_point", "inputs": {"num": [1, 2, 3], "den": [1, 1], "w": 1}})", "INVALID_INPUT",
         "Bode magnitude and phase at one frequency: the transfer function must be proper (numerator degree at most "
         "the denominator's)."},
        // Ten coefficients pass the pack's bound and are refused here.
        {R"({"key": "ctrl_bode_point", "inputs": {"num": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1], "den": [1, 1], "w": 1}})",
         "INVALID_INPUT", "Bode magnitude and phase at one frequency: num needs between 1 and 9 entries."},
        {R"({"key": "ctrl_bode_point", "inputs": {"num": [1], "den": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1], "w": 1}})",
         "INVALID_INPUT", "Bode magnitude and phase at one frequency: den needs between 1 and 9 entries."},
        {R"({"key": "ctrl_bode_point", "inputs": {"num": [1], "den": [1, 1], "w": 0}})", "INVALID_INPUT",
         "Bode magnitude and phase at one frequency: w must be positive."},
        {R"({"key": "ctrl_bode_point", "inputs": {"num": [10], "den": [1, 1, 0]}})", "NEEDS_INPUT",
         "ctrl_bode_point needs w (angular frequency in rad/s). Example: solve('ctrl_bode_point', num=[10], den=[1, "
         "1, 0], w=1)."},
    };
    for (const Case& c : cases) check(c);
}

TEST(FrequencyResponsePoints, InputRefusalsInOrder) {
    const Case cases[] = {
        {R"({"key": "ctrl_first_order_freq", "inputs": {"K": 0, "tau": 1, "w": 1}})", "INVALID_INPUT",
         "Frequency response of a first-order lag: K must be positive."},
        {R"({"key": "ctrl_first_order_freq", "inputs": {"K": 1, "tau": -1, "w": -1}})", "INVALID_INPUT",
         "Frequency response of a first-order lag: tau must be positive."},
        {R"({"key": "ctrl_first_order_freq", "inputs": {"K": 1, "tau": 1, "w": -1}})", "INVALID_INPUT",
         "Frequency response of a first-order lag: w must be zero or positive."},
        {R"({"key": "ctrl_second_order_freq", "inputs": {"zeta": -0.1, "wn": 0, "w": 1}})", "INVALID_INPUT",
         "Frequency response of a standard second-order system: zeta must be zero or positive."},
        {R"({"key": "ctrl_second_order_freq", "inputs": {"zeta": 0.1, "wn": 0, "w": 1}})", "INVALID_INPUT",
         "Frequency response of a standard second-order system: wn must be positive."},
        // w = 0 is refused here, unlike for the first-order lag.
        {R"({"key": "ctrl_second_order_freq", "inputs": {"zeta": 0.1, "wn": 1, "w": 0}})", "INVALID_INPUT",
         "Frequency response of a standard second-order system: w must be positive."},
        {R"({"key": "ctrl_resonant_peak", "inputs": {"zeta": 0.5, "wn": -1}})", "INVALID_INPUT",
         "Resonant peak and resonant frequency: wn must be positive."},
        {R"({"key": "ctrl_bandwidth_second", "inputs": {"zeta": 0.5, "wn": 0}})", "INVALID_INPUT",
         "Bandwidth of a standard second-order system: wn must be positive."},
        {R"({"key": "ctrl_first_order_freq", "inputs": {"K": 10, "w": 1}})", "NEEDS_INPUT",
         "ctrl_first_order_freq needs tau (time constant in seconds). Example: solve('ctrl_first_order_freq', K=10, "
         "tau=1, w=1)."},
    };
    for (const Case& c : cases) check(c);
}

// ---- H-infinity and H2 norms --------------------------------------------------------

TEST(SystemNorms, HInfinityPeak) {
    const Case cases[] = {
        // The only candidate is w = 0.
        {R"({"key": "ctrl_hinf_norm", "inputs": {"num": [1], "den": [1, 1]}})", "SOLVED",
         "hinf=1.0 hinf_db=0.0 w_peak=0.0"},
        {R"({"key": "ctrl_hinf_norm", "inputs": {"num": [1], "den": [1, 0.2, 1]}})", "SOLVED",
         "hinf=5.0251890763 hinf_db=14.0230481407 w_peak=0.989949493661"},
        {R"({"key": "ctrl_hinf_norm", "inputs": {"num": [5], "den": [1, 2, 5]}})", "SOLVED",
         "hinf=1.25 hinf_db=1.93820026016 w_peak=1.73205080757"},
        // Biproper, 2 at w = 0 and 1 at infinity.
        {R"({"key": "ctrl_hinf_norm", "inputs": {"num": [1, 2], "den": [1, 1]}})", "SOLVED",
         "hinf=2.0 hinf_db=6.02059991328 w_peak=0.0"},
        // A lightly damped pair (true value 500000.00000025): the peak taken
        // from the expanded |N(jw)|^2 / |D(jw)|^2 came out 500005.530522.
        {R"({"key": "ctrl_hinf_norm", "inputs": {"num": [1], "den": [1, 2e-6, 1]}})", "SOLVED",
         "hinf=500000.0 hinf_db=113.979400087 w_peak=0.999999999999"},
        // Two resonances; the one at the lower frequency is higher.
        {R"({"key": "ctrl_hinf_norm", "inputs": {"num": [1], "den": [1, 0.02, 1.0001, 0.01, 0.0001]}})", "SOLVED",
         "hinf=11547.9679471 hinf_db=81.2501113954 w_peak=0.00707230540567"},
        // Very small and very large coefficients give the same peak.
        {R"({"key": "ctrl_hinf_norm", "inputs": {"num": [1e-150], "den": [1e-150, 2e-151, 1e-150]}})", "SOLVED",
         "hinf=5.0251890763 hinf_db=14.0230481407 w_peak=0.989949493661"},
        {R"({"key": "ctrl_hinf_norm", "inputs": {"num": [1e150], "den": [1e150, 2e149, 1e150]}})", "SOLVED",
         "hinf=5.0251890763 hinf_db=14.0230481407 w_peak=0.989949493661"},
    };
    for (const Case& c : cases) check(c);
}

TEST(SystemNorms, HTwoExact) {
    const Case cases[] = {
        {R"({"key": "ctrl_h2_norm", "inputs": {"num": [1], "den": [1, 1]}})", "SOLVED",
         "h2=0.707106781187 h2_squared=0.5"},
        {R"({"key": "ctrl_h2_norm", "inputs": {"num": [1], "den": [1, 2, 1]}})", "SOLVED", "h2=0.5 h2_squared=0.25"},
        {R"({"key": "ctrl_h2_norm", "inputs": {"num": [1, 3], "den": [1, 3, 2]}})", "SOLVED",
         "h2=0.957427107756 h2_squared=0.916666666667"},
        // (s + 1)^3: exactly 3/16.
        {R"({"key": "ctrl_h2_norm", "inputs": {"num": [1], "den": [1, 3, 3, 1]}})", "SOLVED",
         "h2=0.433012701892 h2_squared=0.1875"},
        // The largest size, s^7 / (s + 1)^8: exactly 429/4096.
        {R"({"key": "ctrl_h2_norm", "inputs": {"num": [1, 0, 0, 0, 0, 0, 0, 0], "den": [1, 8, 28, 56, 70, 56, 28, 8, 1]}})",
         "SOLVED", "h2=0.323629924644 h2_squared=0.104736328125"},
        // A leading coefficient other than 1 and decimal coefficients, whose
        // exact binary fractions enter the Lyapunov equation.
        {R"({"key": "ctrl_h2_norm", "inputs": {"num": [0.5, -1.2], "den": [2, 1.3, 1.7, 0.4]}})", "SOLVED",
         "h2=1.32220533593 h2_squared=1.74822695035"},
        {R"({"key": "ctrl_h2_norm", "inputs": {"num": [1], "den": [-1, -2, -1]}})", "SOLVED", "h2=0.5 h2_squared=0.25"},
        // Stable by a margin below the rounding of den / 3 (a1 a2 - a0 a3 =
        // 5.6e-17): dividing by the leading coefficient in floats made the
        // realisation unstable and the answer an internal error (true value).
        {R"({"key": "ctrl_h2_norm", "inputs": {"num": [1], "den": [3, 1, 1, 0.3333333333333333]}})", "SOLVED",
         "h2=164382474.018 h2_squared=2.70215977642e16"},
        // Norms whose squares leave the float range: the square root is taken
        // of the exact fraction (it came out inf and 0.0 from the float of
        // the square).
        {R"({"key": "ctrl_h2_norm", "inputs": {"num": [1e-200], "den": [1, 1]}})", "SOLVED",
         "h2=7.07106781187e-201 h2_squared=0.0"},
        {R"({"key": "ctrl_h2_norm", "inputs": {"num": [3e-170], "den": [1, 2, 1]}})", "SOLVED",
         "h2=1.5e-170 h2_squared=0.0"},
    };
    for (const Case& c : cases) check(c);
}

TEST(SystemNorms, Refusals) {
    const Case cases[] = {
        {R"({"key": "ctrl_hinf_norm", "inputs": {"num": [2, 1], "den": [1, 1]}})", "INVALID_INPUT",
         "H-infinity norm (peak gain) of a stable transfer function: the peak gain is approached only as w -> "
         "infinity."},
        {R"({"key": "ctrl_hinf_norm", "inputs": {"num": [1, 1], "den": [1, 2]}})", "INVALID_INPUT",
         "H-infinity norm (peak gain) of a stable transfer function: the peak gain is approached only as w -> "
         "infinity."},
        {R"({"key": "ctrl_hinf_norm", "inputs": {"num": [1], "den": [1, -1]}})", "INVALID_INPUT",
         "H-infinity norm (peak gain) of a stable transfer function: the system must be stable."},
        // Poles on the imaginary axis are not stable either.
        {R"({"key": "ctrl_hinf_norm", "inputs": {"num": [1], "den": [1, 0, 1]}})", "INVALID_INPUT",
         "H-infinity norm (peak gain) of a stable transfer function: the system must be stable."},
        {R"({"key": "ctrl_hinf_norm", "inputs": {"num": [1, 2, 3], "den": [1, 1]}})", "INVALID_INPUT",
         "H-infinity norm (peak gain) of a stable transfer function: the transfer function must be proper (numerator "
         "degree at most the denominator's)."},
        {R"({"key": "ctrl_h2_norm", "inputs": {"num": [1], "den": [1, -1]}})", "INVALID_INPUT",
         "H2 norm of a stable transfer function: the system must be stable."},
        {R"({"key": "ctrl_h2_norm", "inputs": {"num": [1], "den": [1, 0, 1]}})", "INVALID_INPUT",
         "H2 norm of a stable transfer function: the system must be stable."},
        {R"({"key": "ctrl_h2_norm", "inputs": {"num": [1, 1], "den": [1, 2]}})", "INVALID_INPUT",
         "H2 norm of a stable transfer function: the transfer function must be strictly proper (numerator degree "
         "below the denominator's)."},
        {R"({"key": "ctrl_h2_norm", "inputs": {"num": [1], "den": [0, 0]}})", "INVALID_INPUT",
         "H2 norm of a stable transfer function: the denominator must not be zero."},
        {R"({"key": "ctrl_hinf_norm", "inputs": {"num": [1]}})", "NEEDS_INPUT",
         "ctrl_hinf_norm needs den (denominator). Example: solve('ctrl_hinf_norm', num=[1], den=[1, 0.2, 1])."},
    };
    for (const Case& c : cases) check(c);
}

// The checked call of the H-infinity norm: both runs agree exactly, and the
// outputs come in the record's order.
TEST(SystemNorms, CheckedCallAgrees) {
    const kz::CoercedInputs inputs = {{"num", kz::CoercedValue{kz::CoercedValue::Vector{{1.0}}}},
                                      {"den", kz::CoercedValue{kz::CoercedValue::Vector{{1.0, 0.2, 1.0}}}}};
    const kz::ProcedureOutcome o = ctrl::dispatch_procedure("ctrl_hinf_norm", inputs);
    ASSERT_EQ(o.kind, kz::ProcedureOutcome::Kind::Solved);
    EXPECT_EQ(o.residual, 0.0);
    ASSERT_EQ(o.values.size(), 3u);
    EXPECT_EQ(o.values[0].name, "hinf");
    EXPECT_EQ(o.values[1].name, "hinf_db");
    EXPECT_EQ(o.values[2].name, "w_peak");
}

// ---- Bandwidth of a transfer function ------------------------------------------------

TEST(Bandwidth, SmallestCrossingOfTheLevel) {
    const Case cases[] = {
        {R"({"key": "ctrl_bandwidth", "inputs": {"num": [1], "den": [1, 1]}})", "SOLVED", "wb=1.0 dc_gain=1.0"},
        {R"({"key": "ctrl_bandwidth", "inputs": {"num": [100], "den": [1, 10, 100]}})", "SOLVED",
         "wb=12.7201964951 dc_gain=1.0"},
        // The gain first rises above its DC value.
        {R"({"key": "ctrl_bandwidth", "inputs": {"num": [1], "den": [1, 0.2, 1]}})", "SOLVED",
         "wb=1.54277115926 dc_gain=1.0"},
        {R"({"key": "ctrl_bandwidth", "inputs": {"num": [1, 3], "den": [1, 3, 2]}})", "SOLVED",
         "wb=0.901345845468 dc_gain=1.5"},
        // The level is relative to |G(0)|.
        {R"({"key": "ctrl_bandwidth", "inputs": {"num": [-2], "den": [1, 1]}})", "SOLVED", "wb=1.0 dc_gain=-2.0"},
        // Near-repeated poles at -1, -1.000001 and -1.000002.
        {R"({"key": "ctrl_bandwidth", "inputs": {"num": [1], "den": [1, 3.000003, 3.000006000002, 1.000003000002]}})",
         "SOLVED", "wb=0.509825038358 dc_gain=0.999997000007"},
        // Very small and very large coefficients.
        {R"({"key": "ctrl_bandwidth", "inputs": {"num": [1e-150], "den": [1e-150, 1e-150]}})", "SOLVED",
         "wb=1.0 dc_gain=1.0"},
        {R"({"key": "ctrl_bandwidth", "inputs": {"num": [1e150], "den": [1, 1e150]}})", "SOLVED",
         "wb=1e150 dc_gain=1.0"},
        {R"({"key": "ctrl_bandwidth", "inputs": {"num": [1, 0], "den": [1, 1, 1]}})", "INVALID_INPUT",
         "-3 dB bandwidth of a transfer function: the DC gain is zero."},
        // Stability is tested before the DC gain.
        {R"({"key": "ctrl_bandwidth", "inputs": {"num": [1], "den": [1, -1]}})", "INVALID_INPUT",
         "-3 dB bandwidth of a transfer function: the system must be stable."},
        {R"({"key": "ctrl_bandwidth", "inputs": {"num": [1, 0], "den": [1, -1, 1]}})", "INVALID_INPUT",
         "-3 dB bandwidth of a transfer function: the system must be stable."},
        {R"({"key": "ctrl_bandwidth", "inputs": {"num": [1, 1], "den": [1, 2]}})", "INVALID_INPUT",
         "-3 dB bandwidth of a transfer function: the transfer function must be strictly proper (numerator degree "
         "below the denominator's)."},
        {R"({"key": "ctrl_bandwidth", "inputs": {"num": [100]}})", "NEEDS_INPUT",
         "ctrl_bandwidth needs den (denominator). Example: solve('ctrl_bandwidth', num=[100], den=[1, 10, 100])."},
    };
    for (const Case& c : cases) check(c);
}

// ---- Root-locus gain and asymptotes -------------------------------------------------

TEST(RootLocus, GainAndAngleAtAPoint) {
    const Case cases[] = {
        {R"({"key": "ctrl_locus_gain_at_point", "inputs": {"num": [1], "den": [1, 2, 0], "s_re": -1, "s_im": 1}})",
         "SOLVED", "K=2.0 angle_deg=180.0 angle_error_deg=0.0"},
        // The crossing of the imaginary axis.
        {R"({"key": "ctrl_locus_gain_at_point", "inputs": {"num": [1], "den": [1, 3, 2, 0], "s_re": 0, "s_im": 1.4142135623730951}})",
         "SOLVED", "K=6.0 angle_deg=180.0 angle_error_deg=0.0"},
        // Off the locus (G positive real): the gain is still reported.
        {R"({"key": "ctrl_locus_gain_at_point", "inputs": {"num": [1], "den": [1, 2, 0], "s_re": 1, "s_im": 0}})",
         "SOLVED", "K=3.0 angle_deg=0.0 angle_error_deg=180.0"},
        // Leading zeros do not count.
        {R"({"key": "ctrl_locus_gain_at_point", "inputs": {"num": [1], "den": [0, 1, 2, 0], "s_re": -1, "s_im": 1}})",
         "SOLVED", "K=2.0 angle_deg=180.0 angle_error_deg=0.0"},
        {R"({"key": "ctrl_locus_gain_at_point", "inputs": {"num": [1], "den": [1, 2, 0], "s_re": 0, "s_im": 0}})",
         "INVALID_INPUT",
         "Root-locus gain and angle at a test point: the point is a pole of G(s): the gain there is 0."},
        {R"({"key": "ctrl_locus_gain_at_point", "inputs": {"num": [1, 1], "den": [1, 2, 0], "s_re": -1, "s_im": 0}})",
         "INVALID_INPUT", "Root-locus gain and angle at a test point: the point is a zero of G(s)."},
        // Both a pole and a zero: the zero is tested first.
        {R"({"key": "ctrl_locus_gain_at_point", "inputs": {"num": [1, 1], "den": [1, 2, 1], "s_re": -1, "s_im": 0}})",
         "INVALID_INPUT", "Root-locus gain and angle at a test point: the point is a zero of G(s)."},
        {R"({"key": "ctrl_locus_gain_at_point", "inputs": {"num": [1], "den": [0, 0, 3], "s_re": -1, "s_im": 1}})",
         "INVALID_INPUT", "Root-locus gain and angle at a test point: the denominator needs degree 1 or more."},
        {R"({"key": "ctrl_locus_gain_at_point", "inputs": {"num": [1], "den": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10], "s_re": -1, "s_im": 1}})",
         "INVALID_INPUT", "Root-locus gain and angle at a test point: den needs between 1 and 9 entries."},
        {R"({"key": "ctrl_locus_gain_at_point", "inputs": {"num": [1], "den": [1, 2, 0], "s_re": -1}})", "NEEDS_INPUT",
         "ctrl_locus_gain_at_point needs s_im (imaginary part of the test point). Example: "
         "solve('ctrl_locus_gain_at_point', num=[1], den=[1, 2, 0], s_re=-1, s_im=1)."},
    };
    for (const Case& c : cases) check(c);
}

// A test point where N or D cannot be told from zero by its Horner sum is a
// zero or a pole of G: 1e-9 from a double pole D(s0) is 1e-18, far below the
// sum's rounding noise. Elsewhere near a pole or a zero the gain keeps its
// digits. True values from 50-digit mpmath at the same doubles.
TEST(RootLocus, GainNextToAPoleOrAZero) {
    const Case cases[] = {
        {R"({"key": "ctrl_locus_gain_at_point", "inputs": {"num": [1, 1], "den": [1, 2, 1], "s_re": -0.999999999, "s_im": 0}})",
         "INVALID_INPUT",
         "Root-locus gain and angle at a test point: the point is a pole of G(s): the gain there is 0."},
        {R"({"key": "ctrl_locus_gain_at_point", "inputs": {"num": [1], "den": [1, 3, 3, 1], "s_re": -0.99999, "s_im": 0}})",
         "INVALID_INPUT",
         "Root-locus gain and angle at a test point: the point is a pole of G(s): the gain there is 0."},
        {R"({"key": "ctrl_locus_gain_at_point", "inputs": {"num": [1, 2, 1], "den": [1, 5], "s_re": -0.999999999, "s_im": 0}})",
         "INVALID_INPUT", "Root-locus gain and angle at a test point: the point is a zero of G(s)."},
        {R"({"key": "ctrl_locus_gain_at_point", "inputs": {"num": [1], "den": [1, 2, 1], "s_re": -0.9999, "s_im": 0}})",
         "SOLVED", "K=1e-8 angle_deg=0.0 angle_error_deg=180.0"},
        {R"({"key": "ctrl_locus_gain_at_point", "inputs": {"num": [1], "den": [1, 2, 1], "s_re": -1.000001, "s_im": 0}})",
         "SOLVED", "K=9.99999999835e-13 angle_deg=0.0 angle_error_deg=180.0"},
        {R"({"key": "ctrl_locus_gain_at_point", "inputs": {"num": [1, 2, 1], "den": [1, 5], "s_re": -0.9999, "s_im": 0}})",
         "SOLVED", "K=400010000.0 angle_deg=0.0 angle_error_deg=180.0"},
        // 1e-9 from a simple complex pole.
        {R"({"key": "ctrl_locus_gain_at_point", "inputs": {"num": [1], "den": [1, 2, 2], "s_re": -1, "s_im": 0.999999999}})",
         "SOLVED", "K=1.99999994244e-9 angle_deg=0.0 angle_error_deg=180.0"},
    };
    for (const Case& c : cases) check(c);
}

TEST(RootLocus, Asymptotes) {
    const Case cases[] = {
        {R"({"key": "ctrl_locus_asymptotes", "inputs": {"num": [1], "den": [1, 3, 2, 0]}})", "SOLVED",
         "n_asymptotes=3 centroid=-1.0 angles_deg=[60.0,180.0,300.0]"},
        {R"({"key": "ctrl_locus_asymptotes", "inputs": {"num": [1, 3], "den": [1, 6, 8, 0]}})", "SOLVED",
         "n_asymptotes=2 centroid=-1.5 angles_deg=[90.0,270.0]"},
        {R"({"key": "ctrl_locus_asymptotes", "inputs": {"num": [1], "den": [1, 0, 0, 0, 0]}})", "SOLVED",
         "n_asymptotes=4 centroid=0.0 angles_deg=[45.0,135.0,225.0,315.0]"},
        {R"({"key": "ctrl_locus_asymptotes", "inputs": {"num": [2], "den": [1, 3]}})", "SOLVED",
         "n_asymptotes=1 centroid=-3.0 angles_deg=[180.0]"},
        // A leading zero: the numerator has degree 0 and no zeros to sum.
        {R"({"key": "ctrl_locus_asymptotes", "inputs": {"num": [0, 1], "den": [1, 3, 2]}})", "SOLVED",
         "n_asymptotes=2 centroid=-1.5 angles_deg=[90.0,270.0]"},
        {R"({"key": "ctrl_locus_asymptotes", "inputs": {"num": [1, 2], "den": [1, 3]}})", "INVALID_INPUT",
         "Root-locus asymptotes (centroid and angles): asymptotes need more poles than zeros."},
    };
    for (const Case& c : cases) check(c);
}

// ---- Breakaway points -----------------------------------------------------------------

TEST(RootLocus, BreakawayPoints) {
    const Case cases[] = {
        // -1 + 1/sqrt(3) with gain 2 / (3 sqrt(3)); the point near -1.577 has
        // a negative gain.
        {R"({"key": "ctrl_breakaway_points", "inputs": {"num": [1], "den": [1, 3, 2, 0]}})", "SOLVED",
         "points=[-0.42264973081] gains=[0.38490017946] count=1"},
        // A break-in point first, then a breakaway point.
        {R"({"key": "ctrl_breakaway_points", "inputs": {"num": [1, 3], "den": [1, 3, 2]}})", "SOLVED",
         "points=[-4.41421356237,-1.58578643763] gains=[5.82842712475,0.171572875254] count=2"},
        // The signs of the gains flip.
        {R"({"key": "ctrl_breakaway_points", "inputs": {"num": [-1], "den": [1, 3, 2, 0]}})", "SOLVED",
         "points=[-1.57735026919] gains=[0.38490017946] count=1"},
        // A double root of N D' - N' D at -1 counts twice.
        {R"({"key": "ctrl_breakaway_points", "inputs": {"num": [1], "den": [1, 3, 3, 0]}})", "SOLVED",
         "points=[-1.0,-1.0] gains=[1.0,1.0] count=2"},
        // Near-repeated poles at 0, -1, -1.000001 and -1.000002.
        {R"({"key": "ctrl_breakaway_points", "inputs": {"num": [1], "den": [1, 3.000003, 3.000006000002, 1.000003000002, 0]}})",
         "SOLVED", "points=[-0.25000025] gains=[0.105469171875] count=1"},
        // No point: a constant N D' - N' D, a double open-loop pole (gain 0),
        // only negative gains, and equal polynomials.
        {R"({"key": "ctrl_breakaway_points", "inputs": {"num": [1], "den": [1, 1]}})", "SOLVED",
         "points=[] gains=[] count=0"},
        {R"({"key": "ctrl_breakaway_points", "inputs": {"num": [1], "den": [1, 2, 1]}})", "SOLVED",
         "points=[] gains=[] count=0"},
        {R"({"key": "ctrl_breakaway_points", "inputs": {"num": [1, 1], "den": [1, 5, 6]}})", "SOLVED",
         "points=[] gains=[] count=0"},
        {R"({"key": "ctrl_breakaway_points", "inputs": {"num": [1, 1], "den": [1, 1]}})", "SOLVED",
         "points=[] gains=[] count=0"},
        {R"({"key": "ctrl_breakaway_points", "inputs": {"num": [0, 0, 1], "den": [1, 2]}})", "SOLVED",
         "points=[] gains=[] count=0"},
        {R"({"key": "ctrl_breakaway_points", "inputs": {"num": [1, 2, 3], "den": [1, 2]}})", "INVALID_INPUT",
         "Root-locus breakaway and break-in points: the transfer function must be proper (numerator degree at most "
         "the denominator's)."},
        {R"({"key": "ctrl_breakaway_points", "inputs": {"num": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10], "den": [1, 2]}})",
         "INVALID_INPUT", "Root-locus breakaway and break-in points: num needs between 1 and 9 entries."},
    };
    for (const Case& c : cases) check(c);
}

// ---- Departure and arrival angles --------------------------------------------------------

// Poles far from 1 in size: the products of N D' - N' D and of |N(jw)|^2 and
// |D(jw)|^2 would leave the float range; in the variable s / 2^e they do not.
TEST(RootLocus, BreakawayAndBandwidthWithPolesFarFromOne) {
    const Case cases[] = {
        {R"({"key": "ctrl_breakaway_points", "inputs": {"num": [1e300], "den": [1, 3e100, 2e200, 0]}})", "SOLVED",
         "points=[-4.2264973081e99] gains=[0.38490017946] count=1"},
        {R"({"key": "ctrl_breakaway_points", "inputs": {"num": [1e-300], "den": [1, 3e-100, 2e-200, 0]}})", "SOLVED",
         "points=[-4.2264973081e-101] gains=[0.38490017946] count=1"},
        {R"({"key": "ctrl_bandwidth", "inputs": {"num": [1e300], "den": [1, 1e300]}})", "SOLVED",
         "wb=1e300 dc_gain=1.0"},
        {R"({"key": "ctrl_bandwidth", "inputs": {"num": [1e-300], "den": [1, 1e-300]}})", "SOLVED",
         "wb=1e-300 dc_gain=1.0"},
    };
    for (const Case& c : cases) check(c);
}

TEST(RootLocus, DepartureAndArrivalAngles) {
    const Case cases[] = {
        {R"({"key": "ctrl_departure_angle", "inputs": {"num": [1], "den": [1, 2, 2, 0]}})", "SOLVED",
         R"(pole={"re":-1.0,"im":1.0} departure_deg=-45.0)"},
        // 90 + atan(2) in degrees.
        {R"({"key": "ctrl_departure_angle", "inputs": {"num": [1, 2], "den": [1, 2, 5]}})", "SOLVED",
         R"(pole={"re":-1.0,"im":2.0} departure_deg=153.434948823)"},
        // Same-sign negative leading coefficients and a leading zero.
        {R"({"key": "ctrl_departure_angle", "inputs": {"num": [-1], "den": [-1, -2, -2, 0]}})", "SOLVED",
         R"(pole={"re":-1.0,"im":1.0} departure_deg=-45.0)"},
        {R"({"key": "ctrl_departure_angle", "inputs": {"num": [1], "den": [0, 1, 2, 2, 0]}})", "SOLVED",
         R"(pole={"re":-1.0,"im":1.0} departure_deg=-45.0)"},
        // A triple pole at the origin beside the pair.
        {R"({"key": "ctrl_departure_angle", "inputs": {"num": [1], "den": [1, 2, 2, 0, 0, 0]}})", "SOLVED",
         R"(pole={"re":-1.0,"im":1.0} departure_deg=45.0)"},
        // The total 225 is brought into range; an improper G is admitted.
        {R"({"key": "ctrl_arrival_angle", "inputs": {"num": [1, 2, 2], "den": [1, 0]}})", "SOLVED",
         R"(zero={"re":-1.0,"im":1.0} arrival_deg=-135.0)"},
        {R"({"key": "ctrl_arrival_angle", "inputs": {"num": [1, 2, 5], "den": [1, 3, 0]}})", "SOLVED",
         R"(zero={"re":-1.0,"im":2.0} arrival_deg=-108.434948823)"},
        {R"({"key": "ctrl_arrival_angle", "inputs": {"num": [1, 0, 0, 1], "den": [1, 2, 2]}})", "SOLVED",
         R"(zero={"re":0.5,"im":0.866025403784} arrival_deg=106.102113752)"},
        {R"({"key": "ctrl_departure_angle", "inputs": {"num": [1, 0, 0, 1], "den": [1, 2, 2]}})", "INVALID_INPUT",
         "Root-locus angle of departure from a complex pole: the transfer function must be proper (numerator degree "
         "at most the denominator's)."},
        {R"({"key": "ctrl_departure_angle", "inputs": {"num": [1], "den": [1, 3, 2]}})", "INVALID_INPUT",
         "Root-locus angle of departure from a complex pole: this capability needs exactly one complex-conjugate pair "
         "of poles."},
        // A repeated pair, (s^2 + 2s + 2)^2, is not one pair.
        {R"({"key": "ctrl_departure_angle", "inputs": {"num": [1], "den": [1, 4, 8, 8, 4]}})", "INVALID_INPUT",
         "Root-locus angle of departure from a complex pole: this capability needs exactly one complex-conjugate pair "
         "of poles."},
        {R"({"key": "ctrl_departure_angle", "inputs": {"num": [-1], "den": [1, 2, 2, 0]}})", "INVALID_INPUT",
         "Root-locus angle of departure from a complex pole: the leading coefficients must have the same sign (the K "
         "> 0 locus)."},
        {R"({"key": "ctrl_arrival_angle", "inputs": {"num": [1, 3, 2], "den": [1, 2, 0]}})", "INVALID_INPUT",
         "Root-locus angle of arrival at a complex zero: this capability needs exactly one complex-conjugate pair of "
         "zeros."},
        {R"({"key": "ctrl_arrival_angle", "inputs": {"num": [1, 2, 2], "den": [-1, 0]}})", "INVALID_INPUT",
         "Root-locus angle of arrival at a complex zero: the leading coefficients must have the same sign (the K > 0 "
         "locus)."},
        {R"({"key": "ctrl_departure_angle", "inputs": {"num": [1]}})", "NEEDS_INPUT",
         "ctrl_departure_angle needs den (denominator of G(s) (exactly one complex pole pair)). Example: "
         "solve('ctrl_departure_angle', num=[1], den=[1, 2, 2, 0])."},
    };
    for (const Case& c : cases) check(c);
}

// ---- Lead and lag compensators ---------------------------------------------------------

TEST(Compensators, LeadMaximumPhase) {
    const Case cases[] = {
        {R"({"key": "ctrl_lead_max_phase", "inputs": {"z": 1, "p": 9}})", "SOLVED",
         "phi_max_deg=53.1301023542 w_max=3.0 alpha=0.111111111111 magnitude_db=-9.54242509439"},
        {R"({"key": "ctrl_lead_max_phase", "inputs": {"z": 2, "p": 8}})", "SOLVED",
         "phi_max_deg=36.8698976458 w_max=4.0 alpha=0.25 magnitude_db=-6.02059991328"},
        {R"({"key": "ctrl_lead_max_phase", "inputs": {"z": 1, "p": 100}})", "SOLVED",
         "phi_max_deg=78.578813725 w_max=10.0 alpha=0.01 magnitude_db=-20.0"},
        // Corners close together: a small magnitude keeps its digits (true
        // value; log10 of the rounded z/p gave -4.34294460477e-07).
        {R"({"key": "ctrl_lead_max_phase", "inputs": {"z": 1, "p": 1.0000001}})", "SOLVED",
         "phi_max_deg=2.86478883409e-6 w_max=1.00000005 alpha=0.9999999 magnitude_db=-4.34294460442e-7"},
        // Corners far apart (true value; asin of the rounded sine gave
        // 89.9998854065) and corners whose product overflows.
        {R"({"key": "ctrl_lead_max_phase", "inputs": {"z": 1e-12, "p": 1}})", "SOLVED",
         "phi_max_deg=89.9998854084 w_max=1e-6 alpha=1e-12 magnitude_db=-120.0"},
        {R"({"key": "ctrl_lead_max_phase", "inputs": {"z": 1e160, "p": 1e170}})", "SOLVED",
         "phi_max_deg=89.9988540844 w_max=1e165 alpha=1e-10 magnitude_db=-100.0"},
        {R"({"key": "ctrl_lead_max_phase", "inputs": {"z": 9, "p": 1}})", "INVALID_INPUT",
         "Maximum phase lead of a lead compensator: a lead compensator has its zero below its pole (z < p)."},
        {R"({"key": "ctrl_lead_max_phase", "inputs": {"z": 1, "p": 1}})", "INVALID_INPUT",
         "Maximum phase lead of a lead compensator: a lead compensator has its zero below its pole (z < p)."},
        {R"({"key": "ctrl_lead_max_phase", "inputs": {"z": 0, "p": 1}})", "INVALID_INPUT",
         "Maximum phase lead of a lead compensator: z must be positive."},
        {R"({"key": "ctrl_lead_max_phase", "inputs": {"z": 1, "p": -1}})", "INVALID_INPUT",
         "Maximum phase lead of a lead compensator: p must be positive."},
    };
    for (const Case& c : cases) check(c);
}

TEST(Compensators, LeadDesign) {
    const Case cases[] = {
        {R"({"key": "ctrl_lead_design", "inputs": {"phi_max_deg": 30, "w_m": 1}})", "SOLVED",
         "alpha=0.333333333333 T=1.73205080757 zero=0.57735026919 pole=1.73205080757 gain_db=4.7712125472"},
        // The inverse of the maximum phase of z = 1, p = 9.
        {R"({"key": "ctrl_lead_design", "inputs": {"phi_max_deg": 53.13010235415598, "w_m": 3}})", "SOLVED",
         "alpha=0.111111111111 T=1.0 zero=1.0 pole=9.0 gain_db=9.54242509439"},
        {R"({"key": "ctrl_lead_design", "inputs": {"phi_max_deg": 1, "w_m": 1}})", "SOLVED",
         "alpha=0.965693910935 T=1.01760739297 zero=0.982697263116 pole=1.01760739297 gain_db=0.151605069769"},
        // Near 90 degrees 1 - sin phi cancels; true values (the literal form
        // gave alpha = 7.61557483742e-13, and 0.0 with a division by zero at
        // 89.9999999).
        {R"({"key": "ctrl_lead_design", "inputs": {"phi_max_deg": 89.9999, "w_m": 1}})", "SOLVED",
         "alpha=7.61543549518e-13 T=1145915.59022 zero=8.72664626026e-7 pole=1145915.59022 gain_db=121.183052561"},
        {R"({"key": "ctrl_lead_design", "inputs": {"phi_max_deg": 89.9999999, "w_m": 1}})", "SOLVED",
         "alpha=7.61543459044e-19 T=1145915658.29 zero=8.72664574189e-10 pole=1145915658.29 gain_db=181.183053077"},
        // A small lead: the small decibel value keeps its digits (true value).
        {R"({"key": "ctrl_lead_design", "inputs": {"phi_max_deg": 0.001, "w_m": 1}})", "SOLVED",
         "alpha=0.999965094024 T=1.00001745344 zero=0.99998254686 pole=1.00001745344 gain_db=0.000151597372657"},
        {R"({"key": "ctrl_lead_design", "inputs": {"phi_max_deg": 0, "w_m": 1}})", "INVALID_INPUT",
         "Lead compensator design for a required phase lead: the phase lead must lie between 0 and 90 degrees."},
        {R"({"key": "ctrl_lead_design", "inputs": {"phi_max_deg": 90, "w_m": 1}})", "INVALID_INPUT",
         "Lead compensator design for a required phase lead: the phase lead must lie between 0 and 90 degrees."},
        {R"({"key": "ctrl_lead_design", "inputs": {"phi_max_deg": 95, "w_m": 1}})", "INVALID_INPUT",
         "Lead compensator design for a required phase lead: the phase lead must lie between 0 and 90 degrees."},
        // The validators come first.
        {R"({"key": "ctrl_lead_design", "inputs": {"phi_max_deg": 95, "w_m": -1}})", "INVALID_INPUT",
         "Lead compensator design for a required phase lead: w_m must be positive."},
    };
    for (const Case& c : cases) check(c);
}

TEST(Compensators, LagDesign) {
    const Case cases[] = {
        // ratio defaults to 10.0, in both runs of the checked call.
        {R"({"key": "ctrl_lag_design", "inputs": {"beta": 10, "w_c": 1}})", "SOLVED",
         "zero=0.1 pole=0.01 dc_gain=10.0 phase_deg=-5.13765443982 magnitude_db=0.0427794650578"},
        {R"({"key": "ctrl_lag_design", "inputs": {"beta": 10, "w_c": 1, "ratio": 10}})", "SOLVED",
         "zero=0.1 pole=0.01 dc_gain=10.0 phase_deg=-5.13765443982 magnitude_db=0.0427794650578"},
        {R"({"key": "ctrl_lag_design", "inputs": {"beta": 5, "w_c": 2, "ratio": 4}})", "SOLVED",
         "zero=0.5 pole=0.1 dc_gain=5.0 phase_deg=-11.1738382418 magnitude_db=0.252445574301"},
        // The smallest accepted ratio.
        {R"({"key": "ctrl_lag_design", "inputs": {"beta": 10, "w_c": 1, "ratio": 2}})", "SOLVED",
         "zero=0.5 pole=0.05 dc_gain=10.0 phase_deg=-23.702645951 magnitude_db=0.958256317158"},
        {R"({"key": "ctrl_lag_design", "inputs": {"beta": 100, "w_c": 10}})", "SOLVED",
         "zero=1.0 pole=0.01 dc_gain=100.0 phase_deg=-5.65329737709 magnitude_db=0.0432093948838"},
        // A zero three decades below the crossover (true value; 20 log10 |C|
        // gave 4.29951320054e-06).
        {R"({"key": "ctrl_lag_design", "inputs": {"beta": 10, "w_c": 1, "ratio": 1000}})", "SOLVED",
         "zero=0.001 pole=0.0001 dc_gain=10.0 phase_deg=-0.0515661824823 magnitude_db=4.29951319959e-6"},
        {R"({"key": "ctrl_lag_design", "inputs": {"beta": 0.5, "w_c": 1}})", "INVALID_INPUT",
         "Lag compensator placement: beta must exceed 1 (the factor by which the low-frequency gain is raised)."},
        {R"({"key": "ctrl_lag_design", "inputs": {"beta": 1, "w_c": 1}})", "INVALID_INPUT",
         "Lag compensator placement: beta must exceed 1 (the factor by which the low-frequency gain is raised)."},
        {R"({"key": "ctrl_lag_design", "inputs": {"beta": 10, "w_c": 1, "ratio": 1.5}})", "INVALID_INPUT",
         "Lag compensator placement: the zero should be at least a factor 2 below the crossover (ratio >= 2)."},
        // beta is tested first.
        {R"({"key": "ctrl_lag_design", "inputs": {"beta": 0.5, "w_c": 1, "ratio": 1.5}})", "INVALID_INPUT",
         "Lag compensator placement: beta must exceed 1 (the factor by which the low-frequency gain is raised)."},
        {R"({"key": "ctrl_lag_design", "inputs": {"beta": 0.5, "w_c": 0}})", "INVALID_INPUT",
         "Lag compensator placement: w_c must be positive."},
        {R"({"key": "ctrl_lag_design", "inputs": {"beta": 10}})", "NEEDS_INPUT",
         "ctrl_lag_design needs w_c (gain-crossover frequency in rad/s). Example: solve('ctrl_lag_design', beta=10, "
         "w_c=1)."},
    };
    for (const Case& c : cases) check(c);
}

}  // namespace
