// Every procedure at the extremes of its numeric inputs. Legal finite inputs
// are answered or refused in words: never an internal error, never a message
// of the runtime's arithmetic that names nothing the user gave.
#include <string>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/model.h"
#include "ctrl/procedures.h"
#include "kz/pack.h"
#include "procedure_requests.h"

namespace {

using ctrl_test::Case;
using kz::json::Value;

// The runtime's own messages, which name nothing the user gave.
bool in_words(const std::string& message) {
    for (const char* raw : {"math domain error", "cannot convert", "integer ratio", "division by zero", "ZeroDivision",
                            "Overflow", "work limit"})
        if (message.find(raw) != std::string::npos) return false;
    return true;
}

// ---- Reproducers -------------------------------------------------------------------

TEST(Extremes, ReproducersAreAnsweredOrRefusedInWords) {
    const std::string range = ": the result is beyond the floating-point range for these inputs.";
    const std::string tustin = "Tustin discretization with frequency prewarping";
    const std::string settling = "Settling time of a second-order system (rule and envelope)";
    const std::string exact_settling = "Exact settling time of a second-order step response";
    const std::string constants = "System type, static error constant and steady-state error";
    const std::string scalar_lqr = "LQR for a first-order system";
    const struct {
        const char* request;
        const char* outcome;
        std::string text;
    } cases[] = {
        // A subnormal T: the prewarped constant 2 / T is beyond the float range.
        {R"({"key": "ctrl_tustin_prewarp", "inputs": {"num": [1], "den": [1, 1], "T": 5e-324, "w": 1}})",
         "INVALID_INPUT", tustin + range},
        // A subnormal w T / 2: the constant w / tan(w T / 2) is 2 / T.
        {R"({"key": "ctrl_tustin_prewarp", "inputs": {"num": [1], "den": [1, 1], "T": 1, "w": 5e-324}})", "SOLVED",
         "numz=[0.333333333333,0.333333333333] denz=[1.0,-0.333333333333]"},
        {R"({"key": "ctrl_tustin_prewarp", "inputs": {"num": [1], "den": [1, 1], "T": 1e-200, "w": 1e-200}})", "SOLVED",
         "numz=[5e-201,5e-201] denz=[1.0,-1.0]"},
        // zeta wn underflows: 4 / (zeta wn) is far beyond the float range.
        {R"({"key": "ctrl_settling_time", "inputs": {"zeta": 0.5, "wn": 5e-324}})", "INVALID_INPUT", settling + range},
        {R"({"key": "ctrl_settling_time", "inputs": {"zeta": 1e-200, "wn": 1e-200, "band": 0.05}})", "INVALID_INPUT",
         settling + range},
        {R"({"key": "ctrl_settling_time", "inputs": {"zeta": 1e-200, "wn": 1e200}})", "SOLVED",
         "Ts=4.0 Ts_envelope=3.91202300543 time_constant=1.0"},
        {R"({"key": "ctrl_true_settling_time", "inputs": {"zeta": 1e-310, "wn": 1}})", "INVALID_INPUT",
         exact_settling + range},
        {R"({"key": "ctrl_true_settling_time", "inputs": {"zeta": 0.5, "wn": 5e-324}})", "INVALID_INPUT",
         exact_settling + range},
        // The static gain 1e-400 underflows; with the ramp's Kv, ess would be 1e400.
        {R"({"key": "ctrl_error_constants", "inputs": {"num": [1e-200], "den": [1, 1e200, 0], "input": "ramp"}})",
         "INVALID_INPUT", constants + range},
        {R"({"key": "ctrl_error_constants", "inputs": {"num": [1e-200], "den": [1, 1, 1e200], "input": "step"}})",
         "INVALID_INPUT", constants + range},
        // D + N beyond the float range: the stability test is exact.
        {R"({"key": "ctrl_error_constants", "inputs": {"num": [1e308], "den": [1, 3, 1e308], "input": "step"}})",
         "SOLVED", "system_type=0 K_static=1.0 ess=0.5"},
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": 1, "b": 5e-324, "q": 3, "r": 1}})", "INVALID_INPUT",
         scalar_lqr + range},
        {R"({"key": "ctrl_scalar_lqr", "inputs": {"a": -1, "b": 1e-200, "q": 3, "r": 1}})", "SOLVED",
         "P=1.5 K=1.5e-200 pole=-1.0"},
        // Closed-loop poles 1e300 and 2e-300, too far apart for one scale of
        // the variable: found group by group (once refused as beyond the range).
        {R"({"key": "ctrl_pid_closed_loop", "inputs": {"num": [1], "den": [1, 1], "Kp": -1e300, "Ki": 2}})", "SOLVED",
         "char_poly=[1.0,-1e300,2.0] poles=[2e-300,1e300] max_real_part=1e300 stable=false"},
    };
    for (const auto& c : cases) {
        kz::Answer a = ctrl_test::ask(c.request);
        EXPECT_EQ(a.outcome, c.outcome) << c.request << "\n" << a.message;
        EXPECT_EQ(a.outcome == "SOLVED" ? ctrl_test::values(a) : a.message, c.text) << c.request;
    }
    // Roots and Riccati solutions whose float arithmetic leaves the range on
    // the way are refused, whatever words the solvers choose.
    for (
        const char* request : {
            R"({"key": "ctrl_lqr", "inputs": {"A": [[1e308, 1], [0, 0]], "B": [0, 1], "Q": [[1, 0], [0, 1]], "R": 1}})",
            R"({"key": "ctrl_lqr", "inputs": {"A": [[0, 1], [0, 1e308]], "B": [0, 1], "Q": [[1, 0], [0, 1]], "R": 1}})",
            R"({"key": "ctrl_poles_zeros", "inputs": {"num": [1, 2], "den": [5e-324, 1e308, 3]}})",
        }) {
        kz::Answer a = ctrl_test::ask(request);
        EXPECT_EQ(a.outcome, "INVALID_INPUT") << request << "\n" << a.message;
        EXPECT_TRUE(in_words(a.message)) << request << "\n" << a.message;
    }
}

// Answers that exist although the formula's plain products or quotients
// leave the float range (true values, 50-digit arithmetic).
TEST(Extremes, RepresentableAnswersOfExtremeInputs) {
    const Case cases[] = {
        {R"({"key": "ctrl_lead_max_phase", "inputs": {"z": 1e-200, "p": 1e200}})", "SOLVED",
         "phi_max_deg=90.0 w_max=1.0 alpha=0.0 magnitude_db=-4000.0"},
        {R"({"key": "ctrl_lead_max_phase", "inputs": {"z": 5e-324, "p": 9}})", "SOLVED",
         "phi_max_deg=90.0 w_max=6.66827624846e-162 alpha=0.0 magnitude_db=-3242.60457853"},
        {R"({"key": "ctrl_second_order_freq", "inputs": {"zeta": 1e308, "wn": 10, "w": 10}})", "SOLVED",
         "magnitude=5e-309 magnitude_db=-6166.02059991 phase_deg=-90.0"},
        {R"({"key": "ctrl_second_order_freq", "inputs": {"zeta": 0.5, "wn": 1e-200, "w": 1e200}})", "SOLVED",
         "magnitude=0.0 magnitude_db=-16000.0 phase_deg=-180.0"},
    };
    for (const Case& c : cases) ctrl_test::check(c);
}

// ---- The sweep -------------------------------------------------------------------------

// Every number leaf of a JSON value, in document order.
void number_leaves(Value& v, std::vector<Value*>& out) {
    if (v.is_number()) out.push_back(&v);
    if (v.is_array())
        for (Value& item : v.items()) number_leaves(item, out);
}

std::vector<Value*> leaves_of(Value& request) {
    std::vector<Value*> out;
    for (auto& [name, value] : const_cast<Value&>(*request.find("inputs")).members()) number_leaves(value, out);
    return out;
}

Value number(const char* text) { return *Value::number(text); }

struct Sweep {
    int runs = 0;
    std::vector<std::string> faults;

    void run(const Value& request) {
        const std::string text = kz::json::write(request);
        kz::Answer a = ctrl_test::ask(text);
        ++runs;
        if (a.outcome == "INTERNAL_ERROR" || (a.outcome != "SOLVED" && !in_words(a.message)))
            faults.push_back(text + " -> " + a.outcome + ": " + a.message);
    }
};

// Each number of every worked example replaced by extreme values, one at a
// time and all numbers of one input at once; every pair of scalar inputs, the
// optional ones included, at extremes together; and every pair of numbers at
// the three extremes named for the sweep.
TEST(Extremes, EveryProcedureAtTheExtremesOfEachInput) {
    const char* const singles[] = {"5e-324", "-5e-324", "1e-308", "1e-300", "1e-200",
                                   "1e154",  "1e200",   "-1e300", "1e308",  "1.7976931348623157e308"};
    const char* const scalar_pairs[] = {"5e-324", "1e-200", "1e-10", "1e10", "1e200", "-1e300", "1e308"};
    const char* const leaf_pairs[] = {"5e-324", "-1e300", "1e308"};
    Sweep sweep;
    for (const kz::ProcedureSpec& p : ctrl::control_model().procedures) {
        auto request = ctrl_test::example_request(p.structured_example);
        ASSERT_TRUE(request) << p.key;
        auto parsed = kz::json::parse(*request);
        ASSERT_TRUE(parsed.ok()) << *request;
        const Value base = parsed.value();

        // One input at a time: each of its numbers, then all of them.
        for (std::size_t m = 0; m < base.find("inputs")->members().size(); ++m) {
            Value probe = base;
            std::vector<Value*> leaves;
            number_leaves(const_cast<Value&>(*probe.find("inputs")).members()[m].second, leaves);
            for (const char* x : singles)
                for (std::size_t k = 0; k <= leaves.size(); ++k) {
                    if (k == leaves.size() && leaves.size() < 2) break;
                    Value trial = base;
                    std::vector<Value*> at;
                    number_leaves(const_cast<Value&>(*trial.find("inputs")).members()[m].second, at);
                    for (std::size_t i = 0; i < at.size(); ++i)
                        if (i == k || k == at.size()) *at[i] = number(x);
                    sweep.run(trial);
                }
        }

        // Two scalar inputs together, given in the example or not.
        std::vector<std::string> scalars;
        for (const kz::InputSpec& in : p.inputs)
            if (in.type.empty() || in.type == "number") scalars.push_back(in.symbol);
        for (std::size_t i = 0; i < scalars.size(); ++i)
            for (std::size_t j = i + 1; j < scalars.size(); ++j)
                for (const char* x : scalar_pairs)
                    for (const char* y : scalar_pairs) {
                        Value trial = base;
                        Value& inputs = const_cast<Value&>(*trial.find("inputs"));
                        inputs.set(scalars[i], number(x));
                        inputs.set(scalars[j], number(y));
                        sweep.run(trial);
                    }

        // Two numbers anywhere in the inputs.
        Value probe = base;
        const std::size_t n = leaves_of(probe).size();
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j)
                for (const char* x : leaf_pairs)
                    for (const char* y : leaf_pairs) {
                        Value trial = base;
                        std::vector<Value*> at = leaves_of(trial);
                        *at[i] = number(x);
                        *at[j] = number(y);
                        sweep.run(trial);
                    }
    }
    EXPECT_GT(sweep.runs, 10000);
    for (std::size_t i = 0; i < sweep.faults.size() && i < 20; ++i) ADD_FAILURE() << sweep.faults[i];
    EXPECT_EQ(sweep.faults.size(), 0u) << "faults in " << sweep.runs << " runs";
}

}  // namespace
