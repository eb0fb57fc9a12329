/*
 * Tests the control pack's calculation layer from the bottom up: input validators, output
 * rounding, the relative difference of two results, the checked run, and the procedure table with
 * its model. The checked-run tests put a scripted function in place of a real procedure; it hands
 * out prepared results and records its inputs in file-level globals. The run helper resets those
 * globals, makes the first call itself and passes the result to run_checked, which makes the
 * second call when it checks. A test that looks at the call count or the recorded inputs must
 * therefore do so before the next run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "ctrl/procedures.h"
#include "test_values.h"

namespace {

using kz::PyResult;
using kz::PyValue;
using namespace kz::test_values;

// A Value error gives its bare message and any other kind its debug text, so an expected message
// also proves the kind. Success is wrapped as "<ok ...>", which lets a table of refusals hold a
// passing row too.
std::string refusal(const PyResult& r) {
    if (r.ok()) return "<ok " + kz::value_repr(r.value()) + ">";
    return r.error().kind == kz::ErrorKind::Value ? r.error().message : kz::error_kind_debug(r.error());
}

std::string repr(const PyResult& r) { return r.ok() ? kz::value_repr(r.value()) : "<" + refusal(r) + ">"; }

// ---- Validators ----

TEST(Validators, FiniteNumbers) {
    // An accepted integer comes back as a float, so later arithmetic sees one number type.
    EXPECT_EQ(repr(ctrl::check_finite(I(3), S("k"))), "3.0");
    // True is refused although Python counts it as an integer, and the text "2" is not parsed.
    for (const PyValue& bad : {B(true), Frac(1, 2), C(1, 0), S("2"), PyValue::none(), F(kNaN), F(kInf), F(-kInf)})
        EXPECT_EQ(refusal(ctrl::check_finite(bad, S("k"))), "k must be a finite number") << kz::value_repr(bad);
    EXPECT_EQ(refusal(ctrl::check_positive(F(0.0), S("x"))), "x must be positive");
    EXPECT_EQ(refusal(ctrl::check_positive(F(-0.0), S("x"))), "x must be positive");
    // The finite check comes before the sign check, so NaN is reported as not finite and not as
    // failing to be positive.
    EXPECT_EQ(refusal(ctrl::check_positive(F(kNaN), S("x"))), "x must be a finite number");
    auto neg_zero = ctrl::check_nonnegative(F(-0.0), S("x"));
    ASSERT_TRUE(neg_zero.ok());
    // Negative zero equals zero, so it passes here and fails check_positive. Its sign survives the
    // validator; round12 is what drops it later.
    EXPECT_TRUE(std::signbit(neg_zero.value().as_float()));
    EXPECT_EQ(refusal(ctrl::check_nonnegative(F(-1), S("x"))), "x must be zero or positive");
    // An integer beyond the float range is a failure, not a refusal.
    auto big = ctrl::check_finite(PyValue::from_bigint(kz::BigInt(1) << 2000), S("k"));
    // 2^2000 is far above the largest double, just under 2^1024. The Overflow kind keeps this
    // apart from the Value errors that carry a message for the asker.
    ASSERT_FALSE(big.ok());
    EXPECT_EQ(big.error().kind, kz::ErrorKind::Overflow);
}

TEST(Validators, NumberLists) {
    // Both bounds are inclusive: two entries pass a range of 2 to 2. A tuple is taken like a list
    // and comes back as a list of floats.
    EXPECT_EQ(repr(ctrl::check_number_list(T({I(1), I(2)}), S("p"), I(2), I(2))), "[1.0, 2.0]");
    EXPECT_EQ(refusal(ctrl::check_number_list(L({}), S("p"), I(1), I(10))), "p needs between 1 and 10 entries");
    EXPECT_EQ(refusal(ctrl::check_number_list(L({I(1), B(true)}), S("p"), I(1), I(10))), "p must be a finite number");
    EXPECT_EQ(refusal(ctrl::check_number_list(S("12"), S("p"), I(1), I(10))), "p must be a list of numbers");
    // Eleven entries break the limit of 10 and entry 5 is NaN. The message is about the number, so
    // entries are checked before the count.
    std::vector<PyValue> eleven(11, F(1.0));
    eleven[5] = F(kNaN);
    EXPECT_EQ(refusal(ctrl::check_number_list(L(eleven), S("p"), I(1), I(10))), "p must be a finite number");
}

TEST(Validators, Matrices) {
    // Several rows break two rules at once and so fix the order of the checks. The 2 x 7 matrix is
    // neither square nor within 6 x 6, and the limit is reported. In the row with NaN followed by
    // a bare 2, the NaN is met first, so rows are read in turn. The last row passes, which refusal
    // shows as "<ok ...>".
    struct Case {
        PyValue m;
        const char* result;
    } cases[] = {
        {L({}), "M must be a matrix"},
        {L({I(1), I(2)}), "M must be a matrix (a list of rows)"},
        {L({L({I(1), I(2)}), L({I(3)})}), "M must be rectangular"},
        {L({L({I(1), I(2), I(3)})}), "M must be square"},
        {L({L({})}), "M must be square"},
        {L({L({I(1), F(kInf)}), L({I(0), I(1)})}), "M must be a finite number"},
        {L({L({I(1), F(kNaN)}), I(2)}), "M must be a finite number"},
        {L(std::vector<PyValue>(7, L(std::vector<PyValue>(7, I(0))))), "M is limited to 6 x 6"},
        {L(std::vector<PyValue>(2, L(std::vector<PyValue>(7, I(0))))), "M is limited to 6 x 6"},
        {L({T({I(1), I(2)}), T({I(3), I(4)})}), "<ok [[1.0, 2.0], [3.0, 4.0]]>"},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(ctrl::check_matrix(c.m, S("M"), I(6))), c.result);

    // The integer 2 and the float 2.0 count as equal across the diagonal.
    PyValue sym = L({L({I(1), I(2)}), L({F(2.0), I(1)})});
    auto same = ctrl::check_symmetric(sym, S("Q"));
    ASSERT_TRUE(same.ok());
    // The caller gets back the very same object, not a converted copy, so the integers in it stay
    // integers.
    EXPECT_TRUE(kz::value_is(same.value(), sym));
    // A gap of 1e-7 between mirrored entries is already too much.
    EXPECT_EQ(refusal(ctrl::check_symmetric(L({L({I(1), I(2)}), L({F(2.0000001), I(1)})}), S("Q"))),
              "Q must be symmetric");
}

TEST(Validators, StateSpace) {
    PyValue a = L({L({I(0), I(1)}), L({I(-2), I(-3)})});
    // The None in third place is left out of the result, which has three items for four arguments,
    // and the integer 0 becomes 0.0.
    EXPECT_EQ(repr(ctrl::check_state_space(a, L({I(1), I(0)}), PyValue::none(), I(0))),
              "[[[0.0, 1.0], [-2.0, -3.0]], [1.0, 0.0], 0.0]");
    // The 2 x 2 matrix sets both bounds for the list that follows it, hence the odd wording
    // "between 2 and 2".
    EXPECT_EQ(refusal(ctrl::check_state_space(a, L({I(1), I(0), I(0)}), PyValue::none(), PyValue::none())),
              "B needs between 2 and 2 entries");
    // The condition follows Python truth: 0 and an empty list refuse, while a list holding a
    // single 0 passes because it is not empty. Success carries None.
    EXPECT_EQ(refusal(ctrl::require(I(0), S("no"))), "no");
    EXPECT_EQ(refusal(ctrl::require(L({}), S("no"))), "no");
    EXPECT_EQ(repr(ctrl::require(L({I(0)}), S("no"))), "None");
}

// ---- Output normalisation ----

TEST(Output, Round12AndCleanOutput) {
    // Rounding keeps twelve significant digits, not twelve decimals: 1234567.891234567 keeps seven
    // digits before the point and five after, and 1e-20 is not flattened to zero. Integers and
    // truth values become floats, and NaN and infinity pass through.
    struct Case {
        PyValue x;
        const char* repr;
    } cases[] = {
        {F(-0.0), "0.0"},        {F(kNaN), "nan"},      {F(kInf), "inf"},
        {I(7), "7.0"},           {B(true), "1.0"},      {F(1234567.891234567), "1234567.89123"},
        {F(2.5e-07), "2.5e-07"}, {F(0.1 + 0.2), "0.3"}, {F(2.0 / 3.0), "0.666666666667"},
        {F(1e-20), "1e-20"},
    };
    for (const auto& c : cases) EXPECT_EQ(repr(ctrl::round12(c.x)), c.repr);

    // Unlike round12, this leaves the integer 1 an integer. It works through nested lists and
    // turns the inner tuple into a list.
    EXPECT_EQ(repr(ctrl::clean_output(L({L({I(1), F(0.1 + 0.2)}), T({F(2.0), C(0, 3)})}))), "[[1, 0.3], [2.0, 3j]]");
    // A complex number becomes a plain float only when its imaginary part is exactly zero, of
    // either sign. The next case shows that even 1e-15 keeps it complex.
    EXPECT_EQ(repr(ctrl::clean_output(C(1.5, -0.0))), "1.5");
    EXPECT_EQ(repr(ctrl::clean_output(C(1.5, 1e-15))), "(1.5+1e-15j)");
    EXPECT_EQ(repr(ctrl::clean_output(kz::new_dict(
                  {{S("a"), F(0.30000000000000004)}, {S("b"), I(3)}, {S("c"), B(true)}, {S("d"), S("x")}}))),
              "{'a': 0.3, 'b': 3, 'c': True, 'd': 'x'}");
    // A fraction is exact, so it is passed on without rounding.
    EXPECT_EQ(repr(ctrl::clean_output(Frac(1, 3))), "Fraction(1, 3)");
    EXPECT_EQ(repr(ctrl::clean_output(PyValue::none())), "None");
    EXPECT_EQ(repr(ctrl::get_pi()), "3.141592653589793");
    EXPECT_EQ(repr(ctrl::get_inf()), "inf");
}

// ---- Result difference ----

TEST(ResultDifference, Table) {
    // Numbers differ by |a - b| / max(|a|, |b|): 2 and 1 give 1/2 = 0.5, -1 and 1 give 2/1 = 2,
    // and 3+4j against 3 gives 4/5 = 0.8. Equal values give 0 first, which covers two zeros and
    // two infinities. Values of unlike kinds, lists of unlike length, NaN operands and dicts give
    // infinity. True matches 1 but has no partial distance to 2. In the list starting with
    // infinity, that pair yields NaN, which does not carry into the list's result.
    struct Case {
        PyValue a, b;
        double d;
    } cases[] = {
        {S("abc"), S("abc"), 0.0},
        {S("1"), I(1), kInf},
        {B(true), I(1), 0.0},
        {B(true), F(1.0), 0.0},
        {B(true), B(false), kInf},
        {B(true), I(2), kInf},
        {PyValue::none(), PyValue::none(), 0.0},
        {PyValue::none(), I(0), kInf},
        {PyValue::none(), L({}), kInf},
        {L({}), L({}), 0.0},
        {L({I(1), I(2)}), T({I(1), I(2)}), 0.0},
        {L({I(1), I(2)}), L({I(1), I(2), I(3)}), kInf},
        {L({I(1)}), I(1), kInf},
        {I(3), F(3.0), 0.0},
        {Frac(1, 3), F(1.0 / 3.0), 0.0},
        {F(2.0), F(1.0), 0.5},
        {F(1.0), F(2.0), 0.5},
        {F(-1.0), F(1.0), 2.0},
        {F(0.0), F(-0.0), 0.0},
        {C(0, 1), C(0, -1), 2.0},
        {C(3, 4), I(3), 0.8},
        {F(kNaN), F(kNaN), kInf},
        {F(kNaN), F(1.0), kInf},
        {F(kInf), F(kInf), 0.0},
        {F(1e-300), F(2e-300), 0.5},
        {F(0.0), F(1e-20), 1.0},
        {L({L({I(1), I(2)}), L({I(3), I(4)})}), L({L({I(1), I(2)}), L({I(3), I(4)})}), 0.0},
        {L({F(kInf), F(1.0)}), L({F(1.0), F(1.0)}), 0.0},
        {kz::new_dict({}), kz::new_dict({}), kInf},
    };
    for (const auto& c : cases) {
        auto r = ctrl::result_difference(c.a, c.b);
        // Even a hopeless mismatch has to come back as a number; an error here would itself be a
        // failure.
        ASSERT_TRUE(r.ok()) << kz::value_repr(c.a) << " vs " << kz::value_repr(c.b);
        EXPECT_EQ(r.value().as_float(), c.d) << kz::value_repr(c.a) << " vs " << kz::value_repr(c.b);
    }
    // Infinity against anything unequal divides infinity by infinity, so the answer is NaN and has
    // to be tested with isnan, as NaN equals nothing.
    EXPECT_TRUE(std::isnan(ctrl::result_difference(F(kInf), F(1.0)).value().as_float()));
    EXPECT_TRUE(std::isnan(ctrl::result_difference(F(kInf), F(-kInf)).value().as_float()));
    // The first pair gives 0 and the second 0.2 / 2.2, about 0.0909, which is the result for the
    // whole list.
    EXPECT_NEAR(ctrl::result_difference(L({F(1.0), F(2.0)}), L({F(1.0), F(2.2)})).value().as_float(), 0.0909, 1e-4);
}

// ---- The checked call ----

// A fixture compute function driven by a script of results: each call
// takes the next result.
std::vector<PyResult>* script = nullptr;
// Doubles as the index of the next scripted result and as the number of calls made. A script must
// hold at least as many results as there will be calls, since the index is not checked.
int calls = 0;
std::vector<std::vector<PyValue>> seen_inputs;

// Copies the inputs before answering, because the span only views the caller's values and the
// tests read them after the call has ended.
PyResult scripted(std::span<const PyValue> inputs) {
    seen_inputs.emplace_back(inputs.begin(), inputs.end());
    return (*script)[static_cast<std::size_t>(calls++)];
}

// x has no default and so is required, while k falls back to 1.0. The read-back tests rely on
// exactly this pair.
ctrl::ProcedureRow fixture_row() {
    return {"ctrl_fixture",
            {{"x", std::nullopt}, {"k", ctrl::InputDefault{ctrl::InputDefault::Kind::Float, 1.0, ""}}},
            &scripted};
}

// Takes a list of pairs and not a map, so entries keep the order written; the tests on output
// order and on the first output named depend on it.
PyValue dict(std::vector<std::pair<const char*, PyValue>> entries) {
    std::vector<kz::DictPair> pairs;
    for (auto& [k, v] : entries) pairs.emplace_back(S(k), v);
    return kz::new_dict(std::move(pairs));
}

// Holds what one checked run leaves behind: its outcome, and the diagnostics it wrote while stderr
// was captured.
struct CheckRun {
    kz::ProcedureOutcome outcome;
    std::string stderr_text;
};

// Makes the first call here, with 2.0 and the default 1.0 spelled out, then lets run_checked make
// the check call from the inputs map. So calls stays at 1 when no check ran and reaches 2 when one
// did. The script points at the results parameter and is valid only until this function returns.
CheckRun run(std::vector<PyResult> results, bool debug,
             kz::CoercedInputs inputs = {{"x", kz::CoercedValue{kz::CoercedValue::Number{2.0}}}}) {
    script = &results;
    calls = 0;
    seen_inputs.clear();
    // KZ_DEBUG decides whether diagnostics reach stderr. It is set or cleared for every run and
    // removed at the end, so neither the outer environment nor an earlier test can change the
    // result.
    if (debug)
        setenv("KZ_DEBUG", "", 1);
    else
        unsetenv("KZ_DEBUG");
    ::testing::internal::CaptureStderr();
    ctrl::ProcedureRow row = fixture_row();
    PyResult first = row.compute(std::vector<PyValue>{F(2.0), F(1.0)});
    kz::ProcedureOutcome o = ctrl::run_checked(row, std::move(first), inputs);
    std::string err = ::testing::internal::GetCapturedStderr();
    unsetenv("KZ_DEBUG");
    return {std::move(o), err};
}

TEST(RunChecked, RefusalsAndFailures) {
    CheckRun refused = run({kz::value_error("b must not be zero")}, true);
    EXPECT_EQ(refused.outcome.kind, kz::ProcedureOutcome::Kind::Refused);
    EXPECT_EQ(refused.outcome.message, "b must not be zero");
    EXPECT_EQ(calls, 1);
    // Diagnostics are on and still nothing is printed: a refusal is a proper answer, not a defect.
    EXPECT_EQ(refused.stderr_text, "");

    // Float arithmetic that left its range on the way is the range refusal,
    // without a check run and without a diagnostic.
    for (const kz::ErrorKind& e :
         {kz::zero_division_error(), kz::overflow_error(), kz::unsupported_error("nan"),
          kz::value_error("math domain error"), kz::value_error("cannot convert float NaN to integer"),
          kz::value_error("cannot convert NaN to integer ratio")}) {
        // Some of these share their kind with errors treated otherwise: "math domain error" is a
        // Value error like "b must not be zero", and Unsupported "nan" has the kind of "work
        // limit" below. The text of the message is what tells them apart.
        CheckRun range = run({e}, true);
        EXPECT_EQ(range.outcome.kind, kz::ProcedureOutcome::Kind::Refused) << kz::error_kind_debug(e);
        EXPECT_EQ(range.outcome.message, ctrl::kBeyondFloatRange);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(range.stderr_text, "");
    }

    // Any other failure is a defect.
    for (const kz::ErrorKind& e : {kz::type_error("unsupported operand"), kz::unsupported_error("work limit")}) {
        CheckRun failed = run({e}, true);
        EXPECT_EQ(failed.outcome.kind, kz::ProcedureOutcome::Kind::Failed) << kz::error_kind_debug(e);
        EXPECT_EQ(failed.stderr_text, "internal error: " + kz::error_kind_debug(e) + "\n");
        // The same failure with diagnostics off must stay silent.
        EXPECT_EQ(run({e}, false).stderr_text, "");
    }

    // A compute function has to return a dict. A list is a failure at once, without a check run,
    // and prints nothing even with diagnostics on.
    CheckRun not_dict = run({L({I(1)})}, true);
    EXPECT_EQ(not_dict.outcome.kind, kz::ProcedureOutcome::Kind::Failed);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(not_dict.stderr_text, "");
}

TEST(RunChecked, ResidualRules) {
    const PyValue one = dict({{"y", F(1.0)}, {"z", S("a")}});
    // The check goes through the second result's keys and looks each one up in the first: an extra
    // key gives infinity, while a key the second lacks costs nothing. A second run that refuses
    // gives infinity, but one that runs out of budget gives NaN and an extra error line. A NaN
    // difference, as between 1 and infinity, leaves the residual as it was.
    struct Case {
        const char* what;
        std::vector<PyResult> results;
        double residual;  // NaN: expect NaN
        const char* err;
    } cases[] = {
        {"equal runs", {one, one}, 0.0, ""},
        {"empty dicts", {dict({}), dict({})}, 0.0, ""},
        {"a key more", {one, dict({{"y", F(1.0)}, {"z", S("a")}, {"w", I(1)}})}, kInf, "check failed: residual inf\n"},
        {"any key against an empty first", {dict({}), dict({{"y", F(1.0)}})}, kInf, "check failed: residual inf\n"},
        {"a key fewer", {one, dict({{"y", F(1.0)}})}, 0.0, ""},
        {"second run refuses", {one, kz::value_error("no")}, kInf, "check failed: residual inf\n"},
        {"second run out of budget",
         {one, kz::unsupported_error("work limit")},
         kNaN,
         "check error: Unsupported(\"work limit\")\ncheck failed: residual NaN\n"},
        {"second result not a dict",
         {one, L({})},
         kNaN,
         "check error: Unsupported(\"list.items\")\ncheck failed: residual NaN\n"},
        {"exactly 1e-9", {dict({{"y", F(1.0)}}), dict({{"y", F(1.0 - 1e-9)}})}, -1.0, ""},
        {"NaN difference keeps the residual", {dict({{"y", F(1.0)}}), dict({{"y", F(kInf)}})}, 0.0, ""},
    };
    for (auto& c : cases) {
        CheckRun r = run(c.results, true);
        // A failed check does not withdraw the answer: the outcome stays Solved, and only the
        // residual and the diagnostics show the disagreement.
        ASSERT_EQ(r.outcome.kind, kz::ProcedureOutcome::Kind::Solved) << c.what;
        if (std::isnan(c.residual)) {
            EXPECT_TRUE(std::isnan(r.outcome.residual)) << c.what;
        } else if (c.residual >= 0) {
            // The 1e-9 row carries -1.0, which skips this comparison, as 1.0 - 1e-9 is not exact
            // in binary. Its empty stderr is what shows that a residual of about 1e-9 still
            // passes.
            EXPECT_EQ(r.outcome.residual, c.residual) << c.what;
        }
        // For this row only the closing residual line is compared; the wording of the error line
        // before it is left open.
        if (std::string(c.what) != "second result not a dict") {
            EXPECT_EQ(r.stderr_text, c.err) << c.what;
        } else {
            EXPECT_NE(r.stderr_text.find("check failed: residual NaN\n"), std::string::npos);
        }
    }
    // The outputs are the first run's, in its order, whatever the check says.
    CheckRun differ = run({one, dict({{"z", S("b")}, {"y", F(2.0)}})}, false);
    ASSERT_EQ(differ.outcome.values.size(), 2u);
    EXPECT_EQ(differ.outcome.values[0].name, "y");
    EXPECT_EQ(kz::json::write(differ.outcome.values[0].value), "1.0");
    // y alone would give 0.5, but the texts "a" and "b" differ, which counts as infinite and
    // decides the residual.
    EXPECT_EQ(differ.outcome.residual, kInf);
}

// A first result holding a number that is not finite is refused, naming
// the output, without a check run; texts, truth values and None are no numbers.
TEST(RunChecked, NonFiniteOutputsAreRefused) {
    // An exact ratio of 2^1100 has no finite float value, so it is refused like an infinity.
    const PyValue huge = PyValue::from_rational(kz::Rational(kz::BigInt(1) << 1100));
    // Outputs are examined in order and the first bad one is named, so w is reported before gain.
    // A bad number inside a list, matrix or inner dict is reported under the name of the outer
    // output.
    const std::vector<std::pair<PyValue, const char*>> cases = {
        {dict({{"gain", F(kInf)}}), "gain is not a finite number for these inputs"},
        {dict({{"y", F(1.0)}, {"gain", F(-kInf)}}), "gain is not a finite number for these inputs"},
        {dict({{"w", F(kNaN)}, {"gain", F(kInf)}}), "w is not a finite number for these inputs"},
        {dict({{"poles", L({F(-1.0), C(kNaN, 1.0)})}}), "poles is not a finite number for these inputs"},
        {dict({{"K", L({L({F(1.0)}), L({F(kInf)})})}}), "K is not a finite number for these inputs"},
        {dict({{"parts", dict({{"re", F(kNaN)}})}}), "parts is not a finite number for these inputs"},
        {dict({{"ratio", huge}}), "ratio is not a finite number for these inputs"},
    };
    for (const auto& [result, message] : cases) {
        // The result is scripted twice so that an unwanted check run would show up as a count of 2
        // and not read past the end of the script.
        CheckRun r = run({result, result}, false);
        EXPECT_EQ(r.outcome.kind, kz::ProcedureOutcome::Kind::Refused) << kz::value_repr(result);
        EXPECT_EQ(r.outcome.message, message);
        EXPECT_EQ(calls, 1);
    }
    // The integer 2^1100 passes although the ratio of the same size does not, and the text "inf"
    // is not read as a number. Both parts of the complex entry are large but finite.
    const PyValue fine = dict({{"name", S("inf")},
                               {"stable", B(false)},
                               {"none", PyValue::none()},
                               {"big", PyValue::from_bigint(kz::BigInt(1) << 1100)},
                               {"z", C(1e308, -1e308)}});
    EXPECT_EQ(run({fine, fine}, false).outcome.kind, kz::ProcedureOutcome::Kind::Solved);
}

TEST(RunChecked, ReadsInputsBackWithDefaults) {
    const PyValue one = dict({{"y", F(1.0)}});
    run({one, one}, false);
    ASSERT_EQ(seen_inputs.size(), 2u);
    // Entry 0 is the helper's own call and entry 1 the check's. The request holds only x, so the
    // 1.0 must come from the row's default.
    EXPECT_EQ(kz::value_repr(kz::new_list(seen_inputs[1])), "[2.0, 1.0]");
    // A required input missing from the request: the read-back fails with
    // Key and the residual is infinite.
    CheckRun missing = run({one, one}, false, {});
    EXPECT_EQ(missing.outcome.residual, kInf);
    // The check fails while it gathers the inputs, before it can call the compute function a
    // second time.
    EXPECT_EQ(calls, 1);
}

TEST(RunChecked, ResidualTextHasNoExponent) {
    // The residual is 1e-7 / 1.0000001, just under 1e-7, so in plain decimals it starts with 0.
    // and seven zeros. A number this small would usually print with an exponent.
    CheckRun r = run({dict({{"y", F(1.0)}}), dict({{"y", F(1.0 + 1e-7)}})}, true);
    const std::string prefix = "check failed: residual ";
    ASSERT_EQ(r.stderr_text.substr(0, prefix.size()), prefix);
    const std::string text = r.stderr_text.substr(prefix.size());
    EXPECT_EQ(text.substr(0, 9), "0.0000000");
    EXPECT_EQ(text.find('e'), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    // Reading the text back gives exactly the same double, so the plain form loses no digits.
    EXPECT_EQ(std::stod(text), r.outcome.residual);
}

// ---- The dispatcher and the model record ----

TEST(Dispatcher, TableAndDefaults) {
    const auto& table = ctrl::procedure_table();
    ASSERT_EQ(table.size(), ctrl::control_model().procedures.size());
    // Strictly rising keys also rule out duplicates.
    for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(std::string(table[i - 1].key), std::string(table[i].key));
    std::size_t defaults = 0;
    for (const auto& row : table)
        for (const auto& in : row.inputs) defaults += in.default_value ? 1 : 0;
    // The total is fixed: adding or removing a default in any row means changing this number too.
    EXPECT_EQ(defaults, 22u);
    const ctrl::ProcedureRow* feedback = ctrl::find_procedure_row("ctrl_feedback_connection");
    ASSERT_NE(feedback, nullptr);
    ASSERT_EQ(feedback->inputs.size(), 5u);
    EXPECT_EQ(kz::value_repr(feedback->inputs[4].default_value->value()), "'negative'");
    EXPECT_EQ(kz::value_repr(ctrl::find_procedure_row("ctrl_pid_closed_loop")->inputs[3].default_value->value()),
              "0.0");
    EXPECT_EQ(kz::value_repr(ctrl::find_procedure_row("ctrl_dc_gain")->inputs[2].default_value->value()), "1.0");
    // Lookup is exact: neither another letter case nor a trailing space finds the row.
    EXPECT_EQ(ctrl::find_procedure_row("CTRL_DC_GAIN"), nullptr);
    EXPECT_EQ(ctrl::find_procedure_row("ctrl_dc_gain "), nullptr);
}

TEST(Dispatcher, UnknownKeysMissingInputsAndUnbuiltProcedures) {
    const kz::CoercedInputs none;
    EXPECT_EQ(ctrl::dispatch_procedure("ctrl_nope", none).kind, kz::ProcedureOutcome::Kind::Failed);
    // A known key without its inputs ends the same way as an unknown one.
    EXPECT_EQ(ctrl::dispatch_procedure("ctrl_dc_gain", none).kind, kz::ProcedureOutcome::Kind::Failed);
    // A procedure whose compute function is not built answers as an unknown
    // key does, never with a made-up value, even with every input given.
    for (const ctrl::ProcedureRow& row : ctrl::procedure_table()) {
        // Rows that have a compute function are passed over, so once every row has one this loop
        // checks nothing.
        if (row.compute) continue;
        kz::CoercedInputs all;
        for (const auto& in : row.inputs) all.emplace(in.symbol, kz::CoercedValue{kz::CoercedValue::Number{1}});
        EXPECT_EQ(ctrl::dispatch_procedure(row.key, all).kind, kz::ProcedureOutcome::Kind::Failed) << row.key;
    }
}

TEST(ControlModel, BuiltOnceWithBothSlots) {
    // Each thread writes only its own element, so no lock is needed, and the joins come before the
    // first read.
    const kz::Model* seen[4] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&seen, i] { seen[i] = &ctrl::control_model(); });
    for (auto& t : threads) t.join();
    for (const kz::Model* m : seen) EXPECT_EQ(m, seen[0]);
    const kz::Model& m = ctrl::control_model();
    EXPECT_EQ(&m, seen[0]);
    EXPECT_TRUE(m.native_solve);
    EXPECT_TRUE(m.native_figures);
    EXPECT_EQ(m.model, "control_systems");
    // A fresh load of the same pack has both slots empty.
    auto fresh = kz::load_pack(ctrl::control_pack_text());
    ASSERT_TRUE(fresh.ok());
    EXPECT_FALSE(fresh.value().native_solve);
    EXPECT_FALSE(fresh.value().native_figures);
}

}  // namespace
