// The second-order step kit on its own, and the second-order procedures end
// to end: a JSON capability request through the engine's runner, the
// dispatcher, the compute function and its checked call.
//
// Values marked "true value" were confirmed with 120- to 800-digit arithmetic;
// the textbook closed forms evaluated literally in floats miss them.
#include <cmath>
#include <memory>
#include <string>

#include "ctrl/lib.h"
#include "ctrl/procedures.h"
#include "ctrl/second_order_kit.h"
#include "procedure_requests.h"
#include "test_values.h"

namespace {

using ctrl_test::ask;
using ctrl_test::Case;
using ctrl_test::check;
using ctrl_test::values;
using kz::PyResult;
using kz::PyValue;
using namespace kz::test_values;

// A result rounded to 12 significant digits, as the procedures report it.
std::string text12(const PyResult& r) {
    // A failure becomes text in angle brackets, so one table column of strings can hold values and
    // errors alike: a division by zero reads `<ZeroDivision>`, which no number can equal.
    if (!r.ok()) return "<" + kz::error_kind_debug(r.error()) + ">";
    // Rounding returns a result of its own and can fail separately from the computation. That
    // failure is given the distinct text `<round>`, so it can't be mistaken for an error of the
    // function under test.
    auto rounded = ctrl::clean_output(r.value());
    return rounded.ok() ? kz::value_repr(rounded.value()) : "<round>";
}

// The arguments stay dynamic values, so the tests can pass integers, floats or None and see how
// the kit treats each. The order is damping ratio, natural frequency, time.
PyResult step(const PyValue& zeta, const PyValue& wn, const PyValue& t) {
    return ctrl::second_order_step_value(zeta, wn, t);
}

// ---- The step kit ------------------------------------------------------------

TEST(StepKit, ResponseInEachDampingCase) {
    // The expected digits follow the closed forms where those are well behaved: at zeta 1, wn 1, t
    // 2 the response is 1 - (1 + 2) e^-2 = 0.593994, and integer and float arguments must agree.
    // The small rows can't come from subtracting a rounded number from 1. For t = 1e-10 the answer
    // is close to t^2 / 2 = 5e-21, far below the 1e-16 spacing of doubles near 1, so such a
    // subtraction would give 0. For zeta = 1e200 the square of zeta overflows, yet the answer is
    // about 1 / (2 zeta) = 5e-201.
    struct Row {
        PyValue zeta, wn, t;
        const char* y;
    } rows[] = {
        {F(0.5), I(2), I(1), "0.849425634854"},
        {I(1), I(1), I(2), "0.59399415029"},
        {F(1.0), F(1.0), F(2.0), "0.59399415029"},
        {I(2), I(1), I(1), "0.177736576098"},
        {I(0), I(2), I(1), "1.41614683655"},  // 1 - cos(2)
        // Just above and below critical damping the response is continuous
        // with the critically damped one (true value 0.264241117657).
        {F(1 + 1e-14), F(1.0), F(1.0), "0.264241117657"},
        {F(1 + 2.220446049250313e-16), F(1.0), F(1.0), "0.264241117657"},
        {F(1 - 1e-14), F(1.0), F(1.0), "0.264241117657"},
        // Small responses keep their digits: early times and heavy damping.
        {F(0.5), F(1.0), F(1e-10), "4.99999999983e-21"},
        {F(1e6), F(1.0), F(1.0), "4.99999625e-07"},
        {F(1e200), F(1.0), F(1.0), "5e-201"},
        // Back at the start of a period of the undamped response.
        {F(0.0), F(1.0), F(6.283185307179586), "2.99951956532e-32"},
    };
    // The damping ratio and time are added to the failure text because neighbouring rows differ in
    // a single input and would otherwise be hard to tell apart.
    for (const Row& r : rows)
        EXPECT_EQ(text12(step(r.zeta, r.wn, r.t)), r.y) << kz::value_repr(r.zeta) << " " << kz::value_repr(r.t);
}

// At t = 0 the response is exactly 0 and the remainder exactly 1, whatever the damping. None is
// among the damping ratios and must succeed too, which pins that the start is answered without
// doing arithmetic on zeta.
TEST(StepKit, StartOfTheResponse) {
    for (const PyValue& zeta : {F(0.0), F(0.5), I(1), F(3.0), PyValue::none()})
        for (const PyValue& t : {F(0.0), F(-0.0), I(0)}) {
            // Negative zero and integer zero count as the start just as 0.0 does. The result is
            // asserted before it is opened, since the lines below read its value.
            PyResult y = step(zeta, F(2.0), t);
            ASSERT_TRUE(y.ok());
            // An integer time must still give a float result, so callers see one type along the
            // whole response.
            EXPECT_TRUE(y.value().is(kz::Kind::Float));
            EXPECT_EQ(y.value().as_float(), 0.0);
            // Comparing with 0.0 also accepts -0.0, so the sign needs a test of its own. Without
            // it, a negative zero passed in as t could leak into the output as "-0.0".
            EXPECT_FALSE(std::signbit(y.value().as_float()));
            // The text "1.0" checks type and value together: an integer 1 would print without the
            // decimal point.
            EXPECT_EQ(kz::value_repr(ctrl::second_order_step_remainder(zeta, F(2.0), t).value()), "1.0");
        }
}

// For zeta 0.5 and t 30 the envelope is e^-15, about 3.06e-7, so y printed to 12 digits is
// 0.9999996652 and 1 minus that keeps just a few digits of the remainder. The separate function
// has to deliver the full 12.
TEST(StepKit, RemainderAfterSettling) {
    // 1 - y(t) on its own, where y itself is within rounding of 1.
    EXPECT_EQ(text12(ctrl::second_order_step_remainder(F(0.5), F(1.0), F(30.0))), "3.34799595221e-07");
    // Overdamped case: the slow pole is 2 - sqrt(3) = 0.267949, and e^(-0.267949 * 40) times (2 +
    // sqrt(3)) / (2 sqrt(3)) = 1.07735 gives 2.3856e-5. The fast pole has long died out.
    EXPECT_EQ(text12(ctrl::second_order_step_remainder(F(2.0), F(1.0), F(40.0))), "2.38562785139e-05");
    // Here the remainder is 901 e^-900, around 1e-388, which is below the smallest double. It must
    // underflow quietly to 0.0 and not be reported as an error.
    EXPECT_EQ(text12(ctrl::second_order_step_remainder(F(1.0), F(1.0), F(900.0))), "0.0");
}

// The step procedure refuses a negative damping ratio, so these inputs reach the kit through
// direct calls. The test pins which error each one gives. In the infinite-phase rows wn t is
// 1e600, which overflows to infinity: a cosine has no value there, but a decaying exponential has
// the limit 0.
TEST(StepKit, ErrorsOutsideTheCallersRange) {
    // Below zeta = -1 the underdamped form has no square root; at -1 it divides by zero.
    EXPECT_EQ(text12(step(F(-2.0), F(1.0), F(1.0))), "<Value(\"math domain error\")>");
    EXPECT_EQ(text12(step(F(-1.0), F(1.0), F(1.0))), "<ZeroDivision>");
    // An undamped oscillation at an infinite phase has no value ...
    EXPECT_EQ(text12(step(F(0.0), F(1e300), F(1e300))), "<Value(\"math domain error\")>");
    // ... while a damped one has settled.
    EXPECT_EQ(text12(step(F(0.5), F(1e300), F(1e300))), "1.0");
    // None as the time isn't taken for the start of the response; it must surface as a type error.
    PyResult none_t = step(F(0.5), F(1.0), PyValue::none());
    ASSERT_FALSE(none_t.ok());
    // The kind alone is compared, so the wording of the message may change without breaking this
    // test.
    EXPECT_EQ(none_t.error().kind, kz::ErrorKind::Type);
}

// The class comes from where zeta lies relative to exactly 0 and exactly 1, with no tolerance: 1 +
// 1e-15 is a double distinct from 1 and counts as overdamped, although its response is practically
// the critically damped one. A negative ratio such as -0.5 falls into the underdamped class.
TEST(StepKit, DampingClass) {
    struct Row {
        PyValue zeta;
        const char* name;
    } rows[] = {
        {I(0), "undamped"},           {F(0.0), "undamped"},        {F(0.5), "underdamped"},
        {F(-0.5), "underdamped"},     {I(1), "critically damped"}, {F(1.0), "critically damped"},
        {F(1 + 1e-15), "overdamped"}, {I(2), "overdamped"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(kz::value_str(ctrl::damping_class(r.zeta).value()), r.name) << kz::value_repr(r.zeta);
}

// f(t) = t - root, counting its evaluations.
PyValue counted_shift(double root, std::shared_ptr<int> calls) {
    // The counter is captured as a shared pointer by value, because the returned function outlives
    // this helper's parameters. The test holds another reference to the same integer and reads it
    // after the search.
    return kz::new_function([root, calls](std::span<const PyValue> args) -> PyResult {
        // Counting comes before the subtraction, so an evaluation is counted even if the
        // arithmetic fails.
        ++*calls;
        return kz::value_sub(args[0], F(root));
    });
}

// The expected values pin the stopping rule as well as the root. A caller that depends on
// reproducible digits would notice a change in either, so the located times are compared in full
// and not rounded to 12 digits.
TEST(StepKit, Bisection) {
    // After n midpoints the bracket 0..1 has width 2^-n. Doubles just above 0.5 are 2^-53 apart
    // and those around 0.3 are 2^-54 apart, hence 53 and 54 midpoints until no double is left
    // between the ends. Hitting the root doesn't stop the search: 0.5 is the very first midpoint,
    // yet 53 are evaluated. For the tiny root the bracket after 300 halvings is 0..2^-300, and the
    // result is its middle, 2^-301 = 2.45e-91.
    struct Row {
        double root;
        const char* located;
        int calls;  // f(lo) and one per midpoint
    } rows[] = {
        {0.5, "0.5", 1 + 53},
        {0.3, "0.30000000000000004", 1 + 54},
        // The 300-midpoint bound ends a search that runs towards lo.
        {1e-200, "2.4545467326488633e-91", 1 + 300},
    };
    for (const Row& r : rows) {
        // Each row gets a new counter, so the counts don't add up across rows.
        auto calls = std::make_shared<int>(0);
        PyResult t = ctrl::bisect_time(counted_shift(r.root, calls), F(0.0), F(1.0));
        ASSERT_TRUE(t.ok());
        EXPECT_EQ(kz::value_repr(t.value()), r.located);
        // The count guards the cost: one evaluation at the lower end, reused for the sign
        // comparisons, and one per midpoint. Evaluating the lower end again in each round would
        // roughly double it.
        EXPECT_EQ(*calls, r.calls) << r.root;
    }
    // Without a sign change the bracket closes on hi.
    for (double c : {1.0, -1.0}) {
        // A constant has the sign of f(lo) at each midpoint, so the lower end keeps moving up
        // until it meets 1. Trying both signs shows that the search compares with the sign at the
        // lower end and doesn't assume a rising function.
        PyValue constant = kz::new_function([c](std::span<const PyValue>) -> PyResult { return F(c); });
        EXPECT_EQ(kz::value_repr(ctrl::bisect_time(constant, F(0.0), F(1.0)).value()), "1.0");
    }
    // A number in place of the function must come back as an error result, before any bisection is
    // attempted.
    PyResult not_callable = ctrl::bisect_time(F(1.0), F(0.0), F(1.0));
    ASSERT_FALSE(not_callable.ok());
    // Kind and message are both compared here, unlike the None checks in this suite, which look at
    // the kind alone.
    EXPECT_EQ(not_callable.error(), kz::type_error("object is not callable"));
}

// Each factory binds the system parameters and returns a function of time whose zero is the wanted
// instant, which is the form the bisection takes. The sample point is zeta 0.5, wn 2, t 1, where y
// = 0.849425634854.
TEST(StepKit, Callables) {
    const PyValue at = F(1.0);
    // The span refers to the local value above and doesn't copy it, so that value has to stay
    // alive for the calls below.
    const std::span<const PyValue> one(&at, 1);
    // The four results are offsets of the same y: y - 0.1 = 0.7494, y - 0.9 = -0.0506, y - 1 =
    // -0.1506 and |y - 1| - 0.02 = 0.1306. The last is positive while the response is outside the
    // band and negative inside it.
    EXPECT_EQ(text12(kz::call_function(ctrl::rise_level_10(F(0.5), F(2.0)), one)), "0.749425634854");
    EXPECT_EQ(text12(kz::call_function(ctrl::rise_level_90(F(0.5), F(2.0)), one)), "-0.0505743651459");
    EXPECT_EQ(text12(kz::call_function(ctrl::step_minus_one(F(0.5), F(2.0)), one)), "-0.150574365146");
    EXPECT_EQ(text12(kz::call_function(ctrl::settling_excess(F(0.5), F(2.0), F(0.02)), one)), "0.130574365146");
    // Called without its argument, a callable evaluates y at None.
    PyResult bare = kz::call_function(ctrl::rise_level_10(F(0.5), F(2.0)), {});
    // A missing argument is turned into None, so the failure is the same type error as for an
    // explicit None time.
    ASSERT_FALSE(bare.ok());
    EXPECT_EQ(bare.error().kind, kz::ErrorKind::Type);
}

// ---- Step response, overshoot and peak time ---------------------------------

TEST(SecondOrderStep, ValuesAndRefusals) {
    // Each case holds a request, the expected outcome and the expected text, which is the list of
    // values when solved and the message otherwise. Without K the gain is 1. With K = 3 and y =
    // 0.177736576098 at unit gain, the output is 0.5332 and the error 3 - 0.5332 = 2.4668. The
    // settled row at t = 30 shows that the error isn't taken from the rounded output, since it
    // keeps 12 digits. K may be negative but not zero, and a missing t asks for input where a bad
    // one is refused.
    const Case cases[] = {
        {R"({"key": "ctrl_second_order_step", "inputs": {"zeta": 0.5, "wn": 2, "t": 1}})", "SOLVED",
         "y=0.849425634854 error=0.150574365146"},
        {R"({"key": "ctrl_second_order_step", "inputs": {"zeta": 1, "wn": 1, "t": 2}})", "SOLVED",
         "y=0.59399415029 error=0.40600584971"},
        {R"({"key": "ctrl_second_order_step", "inputs": {"zeta": 2, "wn": 1, "t": 1, "K": 3}})", "SOLVED",
         "y=0.533209728295 error=2.46679027171"},
        {R"({"key": "ctrl_second_order_step", "inputs": {"zeta": 2, "wn": 5, "t": 0, "K": 3}})", "SOLVED",
         "y=0.0 error=3.0"},
        {R"({"key": "ctrl_second_order_step", "inputs": {"zeta": 0, "wn": 2, "t": 1}})", "SOLVED",
         "y=1.41614683655 error=-0.416146836547"},
        {R"({"key": "ctrl_second_order_step", "inputs": {"zeta": 0.5, "wn": 2, "t": 1, "K": -2}})", "SOLVED",
         "y=-1.69885126971 error=-0.301148730292"},
        // True values where the literal closed forms lose digits: just above
        // critical damping, heavy damping, the error of a settled response.
        {R"({"key": "ctrl_second_order_step", "inputs": {"zeta": 1.00000000000001, "wn": 1, "t": 1}})", "SOLVED",
         "y=0.264241117657 error=0.735758882343"},
        {R"({"key": "ctrl_second_order_step", "inputs": {"zeta": 1.0000000001, "wn": 1, "t": 0.1}})", "SOLVED",
         "y=0.00467884016041 error=0.99532115984"},
        {R"({"key": "ctrl_second_order_step", "inputs": {"zeta": 1e6, "wn": 1, "t": 1}})", "SOLVED",
         "y=4.99999625e-7 error=0.9999995"},
        {R"({"key": "ctrl_second_order_step", "inputs": {"zeta": 1e200, "wn": 1, "t": 1}})", "SOLVED",
         "y=5e-201 error=1.0"},
        {R"({"key": "ctrl_second_order_step", "inputs": {"zeta": 0.5, "wn": 1, "t": 30}})", "SOLVED",
         "y=0.9999996652 error=3.34799595221e-7"},
        {R"({"key": "ctrl_second_order_step", "inputs": {"zeta": -0.1, "wn": 2, "t": 1}})", "INVALID_INPUT",
         "Step response of a standard second-order system: zeta must be zero or positive."},
        {R"({"key": "ctrl_second_order_step", "inputs": {"zeta": 0.5, "wn": 0, "t": 1}})", "INVALID_INPUT",
         "Step response of a standard second-order system: wn must be positive."},
        {R"({"key": "ctrl_second_order_step", "inputs": {"zeta": 0.5, "wn": 2, "t": -1}})", "INVALID_INPUT",
         "Step response of a standard second-order system: t must be zero or positive."},
        {R"({"key": "ctrl_second_order_step", "inputs": {"zeta": 0.5, "wn": 2, "t": 1, "K": 0}})", "INVALID_INPUT",
         "Step response of a standard second-order system: K must not be zero."},
        {R"({"key": "ctrl_second_order_step", "inputs": {"zeta": 0.5, "wn": 2}})", "NEEDS_INPUT",
         "ctrl_second_order_step needs t (time in seconds). Example: solve('ctrl_second_order_step', zeta=0.5, wn=2, "
         "t=1)."},
    };
    for (const Case& c : cases) check(c);
}

TEST(PercentOvershoot, ValuesAndRefusals) {
    // The fraction is e^(-pi zeta / sqrt(1 - zeta^2)): for 0.5 the exponent is -1.8138, giving
    // 0.16303 and 16.303 %. The pole angle is acos(zeta), here 60 degrees. Near zeta = 1 the
    // exponent is about -222, so a relative error in the square root is magnified some 222 times
    // in the result. A negative ratio and a ratio of 1 have different messages, so the two limits
    // are tested separately.
    const Case cases[] = {
        {R"({"key": "ctrl_percent_overshoot", "inputs": {"zeta": 0.5}})", "SOLVED",
         "PO=16.3033534822 Mp=0.163033534822 pole_angle_deg=60.0"},
        {R"({"key": "ctrl_percent_overshoot", "inputs": {"zeta": 0.7}})", "SOLVED",
         "PO=4.59879102603 Mp=0.0459879102603 pole_angle_deg=45.5729959992"},
        {R"({"key": "ctrl_percent_overshoot", "inputs": {"zeta": 0}})", "SOLVED",
         "PO=100.0 Mp=1.0 pole_angle_deg=90.0"},
        // True value close to zeta = 1.
        {R"({"key": "ctrl_percent_overshoot", "inputs": {"zeta": 0.9999}})", "SOLVED",
         "PO=3.39827608979e-95 Mp=3.39827608979e-97 pole_angle_deg=0.810291437066"},
        {R"({"key": "ctrl_percent_overshoot", "inputs": {"zeta": 1}})", "INVALID_INPUT",
         "Percent overshoot from the damping ratio: overshoot needs an underdamped system: 0 <= zeta < 1."},
        {R"({"key": "ctrl_percent_overshoot", "inputs": {"zeta": -0.5}})", "INVALID_INPUT",
         "Percent overshoot from the damping ratio: zeta must be zero or positive."},
    };
    for (const Case& c : cases) check(c);
}

TEST(PeakTime, ValuesAndRefusals) {
    // With zeta 0.6 and wn 5 the damped frequency is 5 * 0.8 = 4 and the peak comes at pi / 4. For
    // zeta = 0.99999999 the term 1 - zeta^2 is about 2e-8, and squaring first would round away
    // digits of it. The last row has two bad inputs and expects the message about wn, so that
    // check must precede the underdamped one.
    const Case cases[] = {
        {R"({"key": "ctrl_peak_time", "inputs": {"zeta": 0.6, "wn": 5}})", "SOLVED", "Tp=0.785398163397 wd=4.0"},
        {R"({"key": "ctrl_peak_time", "inputs": {"zeta": 0, "wn": 2}})", "SOLVED", "Tp=1.57079632679 wd=2.0"},
        // True value close to zeta = 1.
        {R"({"key": "ctrl_peak_time", "inputs": {"zeta": 0.99999999, "wn": 5}})", "SOLVED",
         "Tp=4442.8829381 wd=0.000707106781195"},
        {R"({"key": "ctrl_peak_time", "inputs": {"zeta": 1.5, "wn": 5}})", "INVALID_INPUT",
         "Peak time of a second-order step response: a peak needs an underdamped system: 0 <= zeta < 1."},
        {R"({"key": "ctrl_peak_time", "inputs": {"zeta": -1, "wn": 5}})", "INVALID_INPUT",
         "Peak time of a second-order step response: zeta must be zero or positive."},
        {R"({"key": "ctrl_peak_time", "inputs": {"zeta": 2, "wn": -1}})", "INVALID_INPUT",
         "Peak time of a second-order step response: wn must be positive."},
    };
    for (const Case& c : cases) check(c);
}

TEST(DampingFromOvershoot, ValuesAndRefusals) {
    // This inverts the overshoot formula: with L = ln(1 / 0.2) = 1.6094, zeta is L / sqrt(pi^2 +
    // L^2) = 0.45595. For 1e-250 the ratio is within 1.5e-5 of 1, so an angle computed from the
    // rounded ratio through acos would lose digits.
    const Case cases[] = {
        {R"({"key": "ctrl_damping_from_overshoot", "inputs": {"OS": 0.2}})", "SOLVED",
         "zeta=0.455949810769 pole_angle_deg=62.8739366084"},
        {R"({"key": "ctrl_damping_from_overshoot", "inputs": {"OS": 0.05}})", "SOLVED",
         "zeta=0.69010673056 pole_angle_deg=46.3614418901"},
        // True value for a vanishing overshoot, where zeta rounds close to 1.
        {R"({"key": "ctrl_damping_from_overshoot", "inputs": {"OS": 1e-250}})", "SOLVED",
         "zeta=0.99998510815 pole_angle_deg=0.312688922581"},
    };
    for (const Case& c : cases) check(c);
    // The overshoot is a fraction, so 20 is refused and not read as 20 %. Both ends are excluded:
    // 0 has no finite logarithm and 1 would mean no damping. The string built for each request is
    // a temporary that lives until the call to check returns, which keeps its character pointer
    // valid for that long.
    for (const char* os : {"0", "1", "20"})
        check({(std::string(R"({"key": "ctrl_damping_from_overshoot", "inputs": {"OS": )") + os + "}}").c_str(),
               "INVALID_INPUT",
               "Damping ratio from percent overshoot: the overshoot must lie strictly between 0 and 100 %."});
}

// ---- Rise time and exact settling time ------------------------------------------

TEST(RiseTime, ValuesAndRefusals) {
    // The 0 to 100 % time is (pi - acos(zeta)) / wd, for zeta 0.5 and wn 1 (3.14159 - 1.04720) /
    // 0.866025 = 2.4184. The 10 to 90 % time is the difference of the two crossing times, 2.12580
    // - 0.48823 = 1.63757.
    const Case cases[] = {
        {R"({"key": "ctrl_rise_time_second", "inputs": {"zeta": 0.5, "wn": 1}})", "SOLVED",
         "Tr_0_100=2.41839915231 Tr_10_90=1.63757294733 t10=0.488229295807 t90=2.12580224314"},
        {R"({"key": "ctrl_rise_time_second", "inputs": {"zeta": 0.7, "wn": 10}})", "SOLVED",
         "Tr_0_100=0.328532848418 Tr_10_90=0.212620186971 t10=0.0504835145754 t90=0.263103701546"},
        {R"({"key": "ctrl_rise_time_second", "inputs": {"zeta": 0.5, "wn": 0}})", "INVALID_INPUT",
         "Rise time of an underdamped second-order system: wn must be positive."},
    };
    for (const Case& c : cases) check(c);
    // Zero damping is refused here, although the overshoot and peak-time procedures accept it. One
    // message covers the whole range, negative ratios included.
    for (const char* zeta : {"1", "1.5", "0", "-0.5"})
        check(
            {(std::string(R"({"key": "ctrl_rise_time_second", "inputs": {"zeta": )") + zeta + R"(, "wn": 1}})").c_str(),
             "INVALID_INPUT",
             "Rise time of an underdamped second-order system: the rise-time formulas need an underdamped system: "
             "0 < zeta < 1."});
}

TEST(TrueSettlingTime, ValuesAndRefusals) {
    // The deviation at extremum n is e^(-n pi zeta / sqrt(1 - zeta^2)), and last_extremum is the
    // last n outside the band. For zeta 0.5 the deviations are 0.163, 0.0266 and 0.0043, so it is
    // 2 for the default 2 % band and 1 for 5 %. Settling follows between that extremum and the
    // next: 8.08 lies between 7.26 and 10.88. With zeta 1e-10, walking the extrema would take 12
    // billion steps, so the index has to come from a formula. The row with zeta 1.5 and band 2
    // pins that damping is checked before the band.
    const Case cases[] = {
        {R"({"key": "ctrl_true_settling_time", "inputs": {"zeta": 0.5, "wn": 1}})", "SOLVED",
         "Ts=8.07634897393 last_extremum=2"},
        // The response enters the band before its first peak, which lies inside it.
        {R"({"key": "ctrl_true_settling_time", "inputs": {"zeta": 0.9, "wn": 1, "band": 0.02}})", "SOLVED",
         "Ts=4.69959698909 last_extremum=0"},
        {R"({"key": "ctrl_true_settling_time", "inputs": {"zeta": 0.5, "wn": 1, "band": 0.05}})", "SOLVED",
         "Ts=5.2890932203 last_extremum=1"},
        {R"({"key": "ctrl_true_settling_time", "inputs": {"zeta": 0.1, "wn": 1}})", "SOLVED",
         "Ts=38.3832804869 last_extremum=12"},
        // Very light damping costs no more work.
        {R"({"key": "ctrl_true_settling_time", "inputs": {"zeta": 1e-10, "wn": 1}})", "SOLVED",
         "Ts=39120230054.1 last_extremum=12452355976"},
        // A zeta so small that the extremum index is beyond the float range,
        // and a half period beyond it (Ts about 1e324 s in both).
        {R"({"key": "ctrl_true_settling_time", "inputs": {"zeta": 1e-310, "wn": 1}})", "INVALID_INPUT",
         "Exact settling time of a second-order step response: the result is beyond the floating-point range for "
         "these inputs."},
        {R"({"key": "ctrl_true_settling_time", "inputs": {"zeta": 0.5, "wn": 5e-324}})", "INVALID_INPUT",
         "Exact settling time of a second-order step response: the result is beyond the floating-point range for "
         "these inputs."},
        {R"({"key": "ctrl_true_settling_time", "inputs": {"zeta": 1e-200, "wn": 1e-200}})", "INVALID_INPUT",
         "Exact settling time of a second-order step response: the result is beyond the floating-point range for "
         "these inputs."},
        // An extreme zeta and wn whose product is an ordinary decay rate.
        {R"({"key": "ctrl_true_settling_time", "inputs": {"zeta": 1e-300, "wn": 1e290}})", "SOLVED",
         "Ts=39120230054.3 "
         "last_extremum=1245235597606203970428002467182180537889689450903371996748158959777520865481747"
         "266548303700520394133370169048091620427837528064182363698253296675879270494904991777831152009259053701883188"
         "252748247275407982877536081470559850566832584238998792337015999399672568987962467348367661321049788572292836"
         "491264"},
        {R"({"key": "ctrl_true_settling_time", "inputs": {"zeta": 1.5, "wn": 1, "band": 2}})", "INVALID_INPUT",
         "Exact settling time of a second-order step response: this capability is for an underdamped system: 0 < "
         "zeta < 1."},
        {R"({"key": "ctrl_true_settling_time", "inputs": {"zeta": 0.5, "wn": -2}})", "INVALID_INPUT",
         "Exact settling time of a second-order step response: wn must be positive."},
    };
    for (const Case& c : cases) check(c);
    // Both ends of the band are excluded, and 2 isn't taken to mean 2 %: the band is a fraction,
    // as the overshoot is.
    for (const char* band : {"0", "0.5", "0.6", "2"})
        check({(std::string(R"({"key": "ctrl_true_settling_time", "inputs": {"zeta": 0.5, "wn": 1, "band": )") + band +
                "}}")
                   .c_str(),
               "INVALID_INPUT",
               "Exact settling time of a second-order step response: the band must lie between 0 and 50 %."});
}

TEST(TrueSettlingTime, ExtremumIndexBeyondExactFloats) {
    // Past 2^53 extrema a step of one extremum no longer changes the float
    // products of the correction, which then never ended; the closed-form
    // estimate stands and Ts is log(1/band) / (zeta wn) to all its digits.
    kz::Answer a = ask(R"({"key": "ctrl_true_settling_time", "inputs": {"zeta": 1e-30, "wn": 1}})");
    // The asserts stop the test here on failure, because the value list is indexed below. The
    // message is printed to show why the request was refused.
    ASSERT_EQ(a.outcome, "SOLVED") << a.message;
    ASSERT_EQ(a.values.size(), 2u);
    // ln(50) = 3.91202300543 divided by 1e-30 gives the expected time. The extremum index is
    // checked for presence by the size test above but its digits aren't pinned.
    EXPECT_EQ(kz::json::write(a.values[0].value), "3.91202300543e30");
    // A second point with other wn and band: ln(20) / (1e-17 * 2) = 1.49786613678e17. Its extremum
    // index is near 9.5e16, about ten times 2^53, so it is just past the limit where the first
    // request is far beyond it.
    a = ask(R"({"key": "ctrl_true_settling_time", "inputs": {"zeta": 1e-17, "wn": 2, "band": 0.05}})");
    ASSERT_EQ(a.outcome, "SOLVED") << a.message;
    EXPECT_EQ(kz::json::write(a.values[0].value), "1.49786613678e17");
}

// ---- Settling-time rule and poles from specifications ----------------------------

TEST(SettlingTimeRule, ValuesAndRefusals) {
    // The rule is 4 / (zeta wn) for the 2 % band and 3 / (zeta wn) for 5 %, here 4 / 2 = 2 and 3 /
    // 2 = 1.5. It has no multiple for another band, hence the refusal of 0.1. The envelope time is
    // ln(1 / (band sqrt(1 - zeta^2))) / (zeta wn) = 4.0559 / 2 = 2.0279; near zeta = 1 the square
    // root is tiny and the two times drift apart, 1.0 against 3.19. The last row again needs wn
    // checked before the damping range.
    const Case cases[] = {
        {R"({"key": "ctrl_settling_time", "inputs": {"zeta": 0.5, "wn": 4}})", "SOLVED",
         "Ts=2.0 Ts_envelope=2.02793202083 time_constant=0.5"},
        {R"({"key": "ctrl_settling_time", "inputs": {"zeta": 0.5, "wn": 4, "band": 0.05}})", "SOLVED",
         "Ts=1.5 Ts_envelope=1.56978665489 time_constant=0.5"},
        // True value close to zeta = 1.
        {R"({"key": "ctrl_settling_time", "inputs": {"zeta": 0.99999999, "wn": 4}})", "SOLVED",
         "Ts=1.00000001 Ts_envelope=3.19394747872 time_constant=0.2500000025"},
        {R"({"key": "ctrl_settling_time", "inputs": {"zeta": 0.5, "wn": 4, "band": 0.1}})", "INVALID_INPUT",
         "Settling time of a second-order system (rule and envelope): the rule of thumb is stated for a 2 % or a 5 % "
         "band."},
        {R"({"key": "ctrl_settling_time", "inputs": {"zeta": 0.5, "wn": 4, "band": 2}})", "INVALID_INPUT",
         "Settling time of a second-order system (rule and envelope): the rule of thumb is stated for a 2 % or a 5 % "
         "band."},
        {R"({"key": "ctrl_settling_time", "inputs": {"zeta": 1, "wn": 4}})", "INVALID_INPUT",
         "Settling time of a second-order system (rule and envelope): the settling-time rule is for an underdamped "
         "system: 0 < zeta < 1."},
        {R"({"key": "ctrl_settling_time", "inputs": {"zeta": 0, "wn": 4}})", "INVALID_INPUT",
         "Settling time of a second-order system (rule and envelope): the settling-time rule is for an underdamped "
         "system: 0 < zeta < 1."},
        {R"({"key": "ctrl_settling_time", "inputs": {"zeta": 2, "wn": -1}})", "INVALID_INPUT",
         "Settling time of a second-order system (rule and envelope): wn must be positive."},
    };
    for (const Case& c : cases) check(c);
}

TEST(SpecsToPoles, ValuesAndRefusals) {
    // The real part comes from the 2 % rule, sigma = 4 / Ts, and the damping from the overshoot,
    // so Ts = 2 gives sigma 2, wn = 2 / 0.5 = 4 and the polynomial [1, 2 sigma, wn^2] = [1, 4,
    // 16]. The overshoot in the first row is the rounded one of zeta 0.5 less one unit in the last
    // digit, which is why zeta ends in ...001. In the vanishing-overshoot row wd is sigma pi /
    // ln(1 / OS) = 0.02183, a number easily lost if taken from a zeta already rounded close to 1.
    const Case cases[] = {
        {R"({"key": "ctrl_specs_to_poles", "inputs": {"OS": 0.163033534821, "Ts": 2}})", "SOLVED",
         "zeta=0.500000000001 wn=3.99999999999 sigma=2.0 wd=3.46410161513 char_poly=[1.0,4.0,16.0]"},
        {R"({"key": "ctrl_specs_to_poles", "inputs": {"OS": 0.1, "Ts": 1}})", "SOLVED",
         "zeta=0.591155033799 wn=6.76641451278 sigma=4.0 wd=5.45750541537 char_poly=[1.0,8.0,45.7843653588]"},
        // True value for a vanishing overshoot, where zeta rounds close to 1.
        {R"({"key": "ctrl_specs_to_poles", "inputs": {"OS": 1e-250, "Ts": 1}})", "SOLVED",
         "zeta=0.99998510815 wn=4.00005956829 sigma=4.0 wd=0.0218300216615 char_poly=[1.0,8.0,16.0004765498]"},
        {R"({"key": "ctrl_specs_to_poles", "inputs": {"OS": 0.1, "Ts": -1}})", "INVALID_INPUT",
         "Desired closed-loop poles from overshoot and settling time: Ts must be positive."},
    };
    for (const Case& c : cases) check(c);
    // The limits are those of the damping-from-overshoot procedure, and 10 is likewise refused and
    // not read as a percentage.
    for (const char* os : {"0", "1", "10"})
        check({(std::string(R"({"key": "ctrl_specs_to_poles", "inputs": {"OS": )") + os + R"(, "Ts": 1}})").c_str(),
               "INVALID_INPUT",
               "Desired closed-loop poles from overshoot and settling time: the overshoot must lie strictly between 0 "
               "and 100 %."});
}

// ---- Second-order parameters ---------------------------------------------------------

TEST(SecondOrderParams, ValuesAndRefusals) {
    // Dividing by the leading coefficient gives s^2 + 2 sigma s + wn^2: [2, 12, 50] becomes 1, 6,
    // 25, so wn is 5, sigma 3, zeta 0.6 and wd sqrt(25 - 9) = 4. The gain is K / a0, and leaving K
    // out gives 1. A common negative sign cancels in the poles but stays in the gain, 50 / -25 =
    // -2. Without oscillation wd is reported as 0. In the first overflow row both sides of the
    // discriminant would be infinite and compare equal, which would wrongly read as critical
    // damping.
    const Case cases[] = {
        {R"({"key": "ctrl_second_order_params", "inputs": {"den": [1, 4, 25]}})", "SOLVED",
         R"(wn=5.0 zeta=0.4 sigma=2.0 wd=4.58257569496 damping="underdamped" dc_gain=1.0)"},
        {R"({"key": "ctrl_second_order_params", "inputs": {"den": [2, 12, 50], "K": 50}})", "SOLVED",
         R"(wn=5.0 zeta=0.6 sigma=3.0 wd=4.0 damping="underdamped" dc_gain=1.0)"},
        {R"({"key": "ctrl_second_order_params", "inputs": {"den": [-1, -4, -25], "K": 50}})", "SOLVED",
         R"(wn=5.0 zeta=0.4 sigma=2.0 wd=4.58257569496 damping="underdamped" dc_gain=-2.0)"},
        {R"({"key": "ctrl_second_order_params", "inputs": {"den": [1, 2, 1]}})", "SOLVED",
         R"(wn=1.0 zeta=1.0 sigma=1.0 wd=0.0 damping="critically damped" dc_gain=1.0)"},
        {R"({"key": "ctrl_second_order_params", "inputs": {"den": [1, 5, 4]}})", "SOLVED",
         R"(wn=2.0 zeta=1.25 sigma=2.5 wd=0.0 damping="overdamped" dc_gain=1.0)"},
        {R"({"key": "ctrl_second_order_params", "inputs": {"den": [1, 0, 4]}})", "SOLVED",
         R"(wn=2.0 zeta=0.0 sigma=0.0 wd=2.0 damping="undamped" dc_gain=1.0)"},
        // b1^2 and 4 b0 both overflow: not a double root (true zeta 5e5).
        {R"({"key": "ctrl_second_order_params", "inputs": {"den": [1, 1e160, 1e308]}})", "SOLVED",
         R"(wn=1e154 zeta=500000.0 sigma=5e159 wd=0.0 damping="overdamped" dc_gain=1.0)"},
        // wn^2 = a0 / a2 of 1e-600 and of 1e600, beyond the float range:
        // found in the variable s / 2^e with 2^e near wn.
        {R"({"key": "ctrl_second_order_params", "inputs": {"den": [1e300, 1, 1e-300]}})", "SOLVED",
         R"(wn=1e-300 zeta=0.5 sigma=5e-301 wd=8.66025403784e-301 damping="underdamped" dc_gain=1.0)"},
        {R"({"key": "ctrl_second_order_params", "inputs": {"den": [1e-300, 1, 1e300], "K": 1e300}})", "SOLVED",
         R"(wn=1e300 zeta=0.5 sigma=5e299 wd=8.66025403784e299 damping="underdamped" dc_gain=1.0)"},
        {R"({"key": "ctrl_second_order_params", "inputs": {"den": [1, 4, -25]}})", "INVALID_INPUT",
         "Natural frequency and damping ratio of a second-order denominator: the polynomial must be s^2 + 2 zeta wn "
         "s + wn^2 with wn^2 > 0 and zeta >= 0."},
        {R"({"key": "ctrl_second_order_params", "inputs": {"den": [1, -4, 25]}})", "INVALID_INPUT",
         "Natural frequency and damping ratio of a second-order denominator: the polynomial must be s^2 + 2 zeta wn "
         "s + wn^2 with wn^2 > 0 and zeta >= 0."},
        {R"({"key": "ctrl_second_order_params", "inputs": {"den": [0, 1, 2]}})", "INVALID_INPUT",
         "Natural frequency and damping ratio of a second-order denominator: the s^2 coefficient must not be zero."},
        // The pack's length bounds refuse a short list before the procedure runs.
        {R"({"key": "ctrl_second_order_params", "inputs": {"den": [1, 4]}})", "INVALID_INPUT",
         "den: needs at least 3 entries, got 2."},
        {R"({"key": "ctrl_second_order_params", "inputs": {"K": 50}})", "NEEDS_INPUT",
         "ctrl_second_order_params needs den (denominator [a2, a1, a0]). Example: solve('ctrl_second_order_params', "
         "den=[2, 12, 50], K=50)."},
    };
    for (const Case& c : cases) check(c);
    // Called directly, the procedure makes the same length test itself.
    const ctrl::ProcedureRow* row = ctrl::find_procedure_row("ctrl_second_order_params");
    // The row pointer is dereferenced below, so a failed lookup has to end the test here.
    ASSERT_NE(row, nullptr);
    // Direct calls pass the arguments by position, the denominator first and then K, with None
    // standing for an omitted K.
    const PyValue args[] = {L({I(1), I(4)}), None()};
    PyResult short_den = row->compute(std::span<const PyValue>(args));
    ASSERT_FALSE(short_den.ok());
    // The wording differs from the pack's "needs at least 3 entries, got 2", so this match proves
    // that the procedure's own check answered.
    EXPECT_EQ(short_den.error(), kz::value_error("den needs between 3 and 3 entries"));
}

TEST(SecondOrderFromPoles, ValuesAndRefusals) {
    // The pole distance is sqrt(3^2 + 4^2) = 5, so zeta is 3 / 5, the peak comes at pi / 4, the
    // settling time is 4 / 3 and the overshoot is 100 e^(-3 pi / 4) = 9.478 %. Scaling both parts
    // by 1e200 must leave zeta and the overshoot unchanged even though 9e400 isn't a double. Both
    // parts must be strictly positive, since the times divide by them.
    const Case cases[] = {
        {R"({"key": "ctrl_second_order_from_poles", "inputs": {"sigma": 3, "wd": 4}})", "SOLVED",
         "wn=5.0 zeta=0.6 Tp=0.785398163397 Ts=1.33333333333 PO=9.47802248422"},
        {R"({"key": "ctrl_second_order_from_poles", "inputs": {"sigma": 2, "wd": 2}})", "SOLVED",
         "wn=2.82842712475 zeta=0.707106781187 Tp=1.57079632679 Ts=2.0 PO=4.32139182638"},
        // Pole parts whose squares overflow or vanish keep their distance.
        {R"({"key": "ctrl_second_order_from_poles", "inputs": {"sigma": 3e200, "wd": 4e200}})", "SOLVED",
         "wn=5e200 zeta=0.6 Tp=7.85398163397e-201 Ts=1.33333333333e-200 PO=9.47802248422"},
        {R"({"key": "ctrl_second_order_from_poles", "inputs": {"sigma": 3e-200, "wd": 4e-200}})", "SOLVED",
         "wn=5e-200 zeta=0.6 Tp=7.85398163397e199 Ts=1.33333333333e200 PO=9.47802248422"},
        {R"({"key": "ctrl_second_order_from_poles", "inputs": {"sigma": -3, "wd": 4}})", "INVALID_INPUT",
         "Second-order specifications from the pole location: sigma must be positive."},
        {R"({"key": "ctrl_second_order_from_poles", "inputs": {"sigma": 3, "wd": 0}})", "INVALID_INPUT",
         "Second-order specifications from the pole location: wd must be positive."},
    };
    for (const Case& c : cases) check(c);
}

TEST(MassSpringDamper, ValuesAndRefusals) {
    // Here wn = sqrt(k / m) and zeta = c / (2 sqrt(k m)): for 1, 2, 4 that is 2 and 2 / 4 = 0.5,
    // with a static gain of 1 / k = 0.25. Mass and stiffness are divisors and must be positive,
    // while zero damping is a valid undamped system. The 2e-200 row has to be classed as exactly
    // critical although c^2 and k m both vanish. In the last solved row k / m is 1e-600, which
    // underflows, yet wn must still come out as 1e-300.
    const Case cases[] = {
        {R"({"key": "ctrl_mass_spring_damper", "inputs": {"m": 1, "c": 2, "k": 4}})", "SOLVED",
         R"(wn=2.0 zeta=0.5 wd=1.73205080757 dc_gain=0.25 damping="underdamped")"},
        {R"({"key": "ctrl_mass_spring_damper", "inputs": {"m": 2, "c": 8, "k": 8}})", "SOLVED",
         R"(wn=2.0 zeta=1.0 wd=0.0 dc_gain=0.125 damping="critically damped")"},
        {R"({"key": "ctrl_mass_spring_damper", "inputs": {"m": 1, "c": 0, "k": 4}})", "SOLVED",
         R"(wn=2.0 zeta=0.0 wd=2.0 dc_gain=0.25 damping="undamped")"},
        {R"({"key": "ctrl_mass_spring_damper", "inputs": {"m": 1, "c": 10, "k": 4}})", "SOLVED",
         R"(wn=2.0 zeta=2.5 wd=0.0 dc_gain=0.25 damping="overdamped")"},
        // Parameters whose products leave the float range: c^2 and 4 k m both
        // overflow (not critical), or k m vanishes (no division by zero).
        {R"({"key": "ctrl_mass_spring_damper", "inputs": {"m": 1e200, "c": 1e200, "k": 1e200}})", "SOLVED",
         R"(wn=1.0 zeta=0.5 wd=0.866025403784 dc_gain=1e-200 damping="underdamped")"},
        {R"({"key": "ctrl_mass_spring_damper", "inputs": {"m": 1e-200, "c": 1e-200, "k": 1e-200}})", "SOLVED",
         R"(wn=1.0 zeta=0.5 wd=0.866025403784 dc_gain=1e200 damping="underdamped")"},
        {R"({"key": "ctrl_mass_spring_damper", "inputs": {"m": 1e-200, "c": 2e-200, "k": 1e-200}})", "SOLVED",
         R"(wn=1.0 zeta=1.0 wd=0.0 dc_gain=1e200 damping="critically damped")"},
        {R"({"key": "ctrl_mass_spring_damper", "inputs": {"m": 1e300, "c": 1e10, "k": 1e-300}})", "SOLVED",
         R"(wn=1e-300 zeta=5000000000.0 wd=0.0 dc_gain=1e300 damping="overdamped")"},
        {R"({"key": "ctrl_mass_spring_damper", "inputs": {"m": 0, "c": 2, "k": 4}})", "INVALID_INPUT",
         "Mass-spring-damper natural frequency and damping ratio: m must be positive."},
        {R"({"key": "ctrl_mass_spring_damper", "inputs": {"m": 1, "c": -1, "k": 4}})", "INVALID_INPUT",
         "Mass-spring-damper natural frequency and damping ratio: c must be zero or positive."},
        {R"({"key": "ctrl_mass_spring_damper", "inputs": {"m": 1, "c": 2, "k": 0}})", "INVALID_INPUT",
         "Mass-spring-damper natural frequency and damping ratio: k must be positive."},
    };
    for (const Case& c : cases) check(c);
}

}  // namespace
