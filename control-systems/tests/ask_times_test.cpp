// Times, rates and periods of typed questions placed on the control pack's
// inputs: the other names of a dead, integral and derivative time, a rate
// written for a period, the time after "after" and the period after
// "every", and the unit of an input taken from the input it defaults to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "kz/ask.h"
#include "reading_helpers.h"

namespace {

using ctrl_test::placed_text;
using ctrl_test::read;

struct Case {
    const char* key;
    const char* question;
    const char* placed;
    std::size_t unread;
};

void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const kz::Reading r = read(c.key, c.question);
        EXPECT_EQ(placed_text(r), c.placed) << c.question;
        EXPECT_EQ(r.unread, c.unread) << c.question;
    }
}

TEST(ControlTimes, TheOtherNamesOfADeadIntegralAndDerivativeTime) {
    check({
        {"ctrl_simc_pi", "SIMC tuning: process gain 0.5, time constant 20 s, delay 4 s", "K=0.5 tau=20.0 theta=4.0", 0},
        {"ctrl_fopdt_step",
         "a process with a gain of 1.8, a time constant of 12 s and a delay of 3 s: output at t = 10",
         "K=1.8 tau=12.0 theta=3.0 t=10.0", 0},
        {"ctrl_pid_standard_to_parallel", "controller gain 1.5, reset time 0.2 min, rate time 2 s (ideal form)",
         "Kp=1.5 Ti=12.0 Td=2.0", 0},
        // A rate time is no dead time, a reset time no time constant.
        {"ctrl_simc_pi", "SIMC tuning: process gain 0.5, time constant 20 s, rate time 4 s", "K=0.5 tau=20.0", 1},
    });
}

TEST(ControlTimes, ARateWrittenForAPeriodOfTheSamplingOrTheOscillation) {
    check({
        {"ctrl_zoh_first_order", "Sampling a 4/(0.3s+1) actuator at 20 Hz with a ZOH", "K=4.0 tau=0.3 T=0.05", 0},
        {"ctrl_zoh_first_order", "a lag of gain 4 and time constant 0.3 s sampled at 50 Hz", "K=4.0 tau=0.3 T=0.02", 0},
        {"ctrl_zn_ultimate", "sustained cycling at Ku = 4.4, oscillation frequency 0.125 Hz, PI",
         "Ku=4.4 Pu=8.0 controller=\"PI\"", 0},
        {"ctrl_zn_ultimate", "Ku = 3 and the oscillation is at 2 rad/s: PID",
         "Ku=3.0 Pu=3.141592653589793 controller=\"PID\"", 0},
        // No sampling or oscillation is said: a rate stays a rate.
        {"ctrl_zoh_first_order", "a lag of gain 4 and time constant 0.3 s at 20 Hz", "K=4.0 tau=0.3", 1},
        // An input takes the rate as written: no period is read from it.
        {"ctrl_tustin_prewarp", "Tustin with prewarping at 10 rad/s for 100/(s^2 + 4s + 100), sample time 0.05 s",
         "num=[100.0] den=[1.0,4.0,100.0] T=0.05 w=10.0", 0},
        // A time constant is no period.
        {"ctrl_first_order_step", "a lag of gain 2 sampled at 4 Hz: step response at t = 1", "K=2.0 t=1.0", 1},
    });
}

TEST(ControlTimes, TheRateALoopRunsAtIsItsSamplingRate) {
    check({
        {"ctrl_c2d_zoh", "the controller runs at 100 Hz; zoh discretization of 1/(s+2), denominator?",
         "num=[1.0] den=[1.0,2.0] T=0.01", 0},
        {"ctrl_c2d_zoh", "discretize 3/(s+1) with ZOH; the PLC executes at 20 Hz. numerator in z?",
         "num=[3.0] den=[1.0,1.0] T=0.05", 0},
        {"ctrl_s_to_z_pole", "Our current loop runs on an MCU at 2 kHz; map the pole s = -400 to the z-plane",
         "s_re=-400.0 s_im=0.0 T=0.0005", 0},
        {"ctrl_c2d_zoh", "the 2 kHz loop discretizes 10/(s+10) by zoh: pole in z?",
         "num=[10.0] den=[1.0,10.0] T=0.0005", 0},
        // A rate named as the sampling rate, before or after its value.
        {"ctrl_s_to_z_pole", "Map the s-plane pole s = -300 + j400 to the z-plane for a 2 kHz sampling rate.",
         "s_re=-300.0 s_im=400.0 T=0.0005", 0},
        {"ctrl_s_to_z_pole", "Map the s-plane pole s = -300 + j400 to the z-plane, sampling rate of 2 kHz.",
         "s_re=-300.0 s_im=400.0 T=0.0005", 0},
        // The rate the loop runs at is the period's even where a frequency
        // input would take it; the prewarping frequency keeps its own.
        {"ctrl_tustin_prewarp", "tustin with prewarping at 10 rad/s of 1/(s+1), the loop runs in a PLC at 200 Hz",
         "num=[1.0] den=[1.0,1.0] T=0.005 w=10.0", 0},
        // Without a sampling period a running rate stays a frequency.
        {"ctrl_first_order_freq", "the drive runs at 50 Hz; magnitude of a lag with K = 2, tau = 0.01 s at 50 Hz",
         "K=2.0 tau=0.01 w=314.1592653589793", 1},
        // A rate in no hertz is no sampling rate; nor one no running verb says.
        {"ctrl_zoh_first_order", "a lag of gain 4 and time constant 0.3 s; the motor runs at 300 rad/s",
         "K=4.0 tau=0.3", 1},
        {"ctrl_zoh_first_order", "a lag of gain 4 and time constant 0.3 s, the loop is tuned at 20 Hz", "K=4.0 tau=0.3",
         1},
    });
}

TEST(ControlTimes, TheRateADiscretizationIsWrittenAtIsItsSamplingRate) {
    check({
        {"ctrl_c2d_zoh", "ZOH of 10/(s+10) at 100 Hz: pole in z", "num=[10.0] den=[1.0,10.0] T=0.01", 0},
        {"ctrl_zoh_first_order", "zero-order hold of a first-order lag with gain 2 and time constant 1 s at 2 Hz",
         "K=2.0 tau=1.0 T=0.5", 0},
        {"ctrl_tustin", "Tustin of 1/(s+3) at 100 Hz", "num=[1.0] den=[1.0,3.0] T=0.01", 0},
        {"ctrl_backward_euler", "backward Euler of 2/(s+4) at 20 Hz", "num=[2.0] den=[1.0,4.0] T=0.05", 0},
        {"ctrl_c2d_foh", "FOH of 1/(s+2) at 50 Hz", "num=[1.0] den=[1.0,2.0] T=0.02", 0},
        // The hold the question names is the capability's own.
        {"ctrl_zoh_first_order", "FOH of 1/(s+2) at 50 Hz", "K=0.5 tau=0.5", 1},
        {"ctrl_c2d_foh", "ZOH of 1/(s+2) at 50 Hz", "num=[1.0] den=[1.0,2.0]", 1},
        // A rate the words name as another frequency, one in rad/s, and one
        // in a question that discretizes nothing stay unplaced.
        {"ctrl_tustin", "Tustin of 1/(s+3) prewarped at 5 Hz", "num=[1.0] den=[1.0,3.0]", 1},
        {"ctrl_tustin", "Tustin of 1/(s+1), crossover at 2 Hz", "num=[1.0] den=[1.0,1.0]", 1},
        {"ctrl_c2d_zoh", "ZOH of 1/(s+1) at 10 rad/s", "num=[1.0] den=[1.0,1.0]", 1},
        {"ctrl_s_to_z_pole", "map the pole s = -2 at 10 Hz", "s_re=-2.0 s_im=0.0", 1},
    });
}

// A frequency the words say a discrete equivalent is made to agree at
// ("match ... exactly at 8 Hz") is the prewarping frequency, and a rate
// after "at" in a question that discretizes is then the sampling rate, even
// where a frequency input could take it. A rate named by no such words stays
// where it was read before.
TEST(ControlTimes, AFrequencyToMatchAtIsThePrewarpingOneBesideTheSamplingRate) {
    check({
        {"ctrl_tustin_prewarp",
         "the lag 20/(s + 20) implemented digitally at 100 Hz should match the analogue response exactly at 8 Hz; "
         "Tustin with prewarping",
         "num=[20.0] den=[1.0,20.0] T=0.01 w=50.26548245743669", 0},
        {"ctrl_tustin_prewarp", "Tustin with prewarping of 5/(s + 5), sampled at 50 Hz, matched at 3 Hz",
         "num=[5.0] den=[1.0,5.0] T=0.02 w=18.84955592153876", 0},
        {"ctrl_tustin_prewarp",
         "bilinear with prewarp of 10/(s + 10) clocked at 200 Hz; it has to agree with the analogue one at 40 rad/s",
         "num=[10.0] den=[1.0,10.0] T=0.005 w=40.0", 0},
        // The clause of the rate is read back over its words only: "exact"
        // in the clause before says nothing of "running at 20 Hz".
        {"ctrl_tustin_prewarp", "Bilinear transform with prewarping, exact at 2 Hz, of 1/(s + 2) running at 20 Hz",
         "num=[1.0] den=[1.0,2.0] T=0.05 w=12.566370614359172", 0},
        // A frequency to match is no sampling rate of a plain Tustin map.
        {"ctrl_tustin", "Tustin of 1/(s + 3) matched at 5 Hz", "num=[1.0] den=[1.0,3.0]", 1},
    });
}

TEST(ControlTimes, TheTimeAfterAfterAndThePeriodAfterEvery) {
    check({
        {"ctrl_fopdt_step",
         "FOPDT with gain 0.8, time constant 2 min and 30 s dead time. If I step the input by 10 units, where is the "
         "output after 3 minutes?",
         "K=0.8 tau=120.0 theta=30.0 t=180.0 A=10.0", 0},
        {"ctrl_fopdt_step", "gain 1.8, time constant 12 s, dead time 3 s: the output after 10 s",
         "K=1.8 tau=12.0 theta=3.0 t=10.0", 0},
        {"ctrl_zoh_first_order", "a lag with a gain of 4 and a time constant of 0.25 s is sampled every 10 ms",
         "K=4.0 tau=0.25 T=0.01", 0},
        // The time of a peak is no time a response is asked at: it is the
        // time of the peak.
        {"ctrl_identify_second_order", "the response settles at 1.0 and peaks at 1.25 after 0.8 s",
         "y_peak=1.25 y_final=1.0 t_peak=0.8", 0},
    });
}

TEST(ControlTimes, AnInputTakesTheUnitOfTheInputItDefaultsTo) {
    check({
        {"ctrl_simc_pi",
         "SIMC PI tuning for a process gain of 3, a time constant of 30 s, a delay of 5 s and a desired closed-loop "
         "time constant of 10 s",
         "K=3.0 tau=30.0 theta=5.0 tau_c=10.0", 0},
        {"ctrl_simc_pi", "SIMC PI tuning: K = 1, tau = 4 s, theta = 0.5 s, tau_c = 2 s",
         "K=1.0 tau=4.0 theta=0.5 tau_c=2.0", 0},
        {"ctrl_simc_pi", "SIMC PI tuning: K = 1, tau = 4 s, theta = 0.5 s, tau_c = 2 kg", "K=1.0 tau=4.0 theta=0.5", 1},
    });
}

TEST(ControlTimes, ATimeBeforeAfterAStepIsTheTimeSinceTheStep) {
    check({
        {"ctrl_fopdt_step", "fopdt K=2.2 tau=18s with a delay of 5 s, output 20s after a unit step",
         "K=2.2 tau=18.0 theta=5.0 t=20.0 A=1.0", 0},
        {"ctrl_fopdt_step",
         "A process with a gain of 3, a time constant of 12 s and a dead time of 4 s receives a unit step. What is the "
         "output 10 s after the step?",
         "K=3.0 tau=12.0 theta=4.0 t=10.0 A=1.0", 0},
        {"ctrl_first_order_step", "first order lag with K = 2 and tau = 4 s, output 3 s after a unit step",
         "K=2.0 tau=4.0 t=3.0 A=1.0", 0},
        // Without a time constant the time stays the time, not tau.
        {"ctrl_first_order_step", "1st order lag, gain 3, whats the output 5s after a unit step?", "K=3.0 t=5.0 A=1.0",
         0},
        // A size said for the step is its size; "unit" alone says 1.
        {"ctrl_fopdt_step", "gain 2, time constant 10 s, dead time 3 s: output 20 s after a step of 4",
         "K=2.0 tau=10.0 theta=3.0 t=20.0 A=4.0", 0},
        // A time after the step that the output starts to move at is no
        // time the response is asked at. One in another clause ("20 s
        // after it") is placed by its unit alone, as the one time input
        // left.
        {"ctrl_fopdt_step",
         "FOPDT process, gain 2, time constant 10 s; the output starts to move 3 s after the step. Output at t = 20 s?",
         "K=2.0 tau=10.0 t=20.0", 1},
        {"ctrl_fopdt_step", "gain 2, time constant 10 s, dead time 3 s, a unit step at t = 0: output 20 s after it",
         "K=2.0 tau=10.0 theta=3.0 t=20.0 A=1.0", 0},
    });
}

}  // namespace
