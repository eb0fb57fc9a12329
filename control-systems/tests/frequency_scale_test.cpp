// The frequency-domain procedures follow the frequency scale of the loop
// they are given: the answers for G(s / w0) are those for G(s) with every
// frequency (and every point of the s-plane) times w0, and every gain,
// phase and count unchanged, for time constants from picoseconds to tens of
// thousands of years. True values from 50-digit arithmetic or closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "procedure_requests.h"

namespace {

struct Loop {
    std::vector<double> num, den;
};

// G(s / w0): the coefficient of s^k divided by w0^k.
std::string scaled_list(const std::vector<double>& p, double w0) {
    std::string out = "[";
    const std::size_t degree = p.size() - 1;
    for (std::size_t i = 0; i < p.size(); ++i) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", p[i] / std::pow(w0, static_cast<double>(degree - i)));
        out += (i ? ", " : "") + std::string(text);
    }
    return out + "]";
}

// One output and its value for w0 = 1; `power` is the power of w0 it scales
// with (1 for a frequency or a point, -1 for a period, 0 otherwise). `index`
// picks an entry of a list output.
struct Expected {
    const char* name;
    double value;
    int power = 0;
    int index = -1;
};

struct Row {
    const char* key;
    Loop loop;
    const char* extra;  // further inputs, as JSON members
    std::vector<Expected> outputs;
    const char* refusal = nullptr;  // the start of the refusal, when refused
};

const Loop kTypeOne{{1}, {1, 3, 2, 0}};    // 1 / (s (s + 1) (s + 2))
const Loop kTripleLag{{2}, {1, 3, 3, 1}};  // 2 / (s + 1)^3
const Loop kResonant{{1}, {1, 0.2, 1}};    // 1 / (s^2 + 0.2 s + 1)
const Loop kLeadZero{{1, 3}, {1, 1, 0}};   // (s + 3) / (s (s + 1))

double value_of(const kz::Answer& a, const Expected& e) {
    for (const auto& v : a.values) {
        if (v.name != e.name) continue;
        const kz::json::Value& x = e.index < 0 ? v.value : v.value.items().at(static_cast<std::size_t>(e.index));
        return std::strtod(x.number_text().c_str(), nullptr);
    }
    ADD_FAILURE() << "no output " << e.name;
    return NAN;
}

TEST(FrequencyScale, AnswersFollowTheLoopsFrequencyScale) {
    const Row rows[] = {
        {"ctrl_stability_margins",
         kTypeOne,
         "",
         {{"gm", 6.0}, {"w_pc", 1.4142135623731, 1}, {"pm_deg", 53.4107861776992}, {"w_gc", 0.445747959631895, 1}}},
        {"ctrl_stability_margins",
         kTripleLag,
         "",
         {{"gm", 4.0}, {"w_pc", 1.73205080756888, 1}, {"pm_deg", 67.5980663671909}, {"w_gc", 0.76642093654088, 1}}},
        {"ctrl_sensitivity_peak", kTypeOne, "", {{"Ms", 1.56838074675424}, {"w_ms", 0.726309322294535, 1}}},
        {"ctrl_sensitivity_peak", kTripleLag, "", {{"Ms", 1.66666666666667}, {"w_ms", 1.22474487139159, 1}}},
        // The peak 1 / (2 zeta sqrt(1 - zeta^2)) at wn sqrt(1 - 2 zeta^2).
        {"ctrl_hinf_norm", kResonant, "", {{"hinf", 5.02518907629606}, {"w_peak", 0.989949493661167, 1}}},
        {"ctrl_bandwidth", kTripleLag, "", {{"wb", 0.509824528533959, 1}, {"dc_gain", 2.0}}},
        // wn sqrt(1 - 2 zeta^2 + sqrt(4 zeta^4 - 4 zeta^2 + 2)).
        {"ctrl_bandwidth", kResonant, "", {{"wb", 1.54277115926341, 1}, {"dc_gain", 1.0}}},
        {"ctrl_stable_gain_range", kTypeOne, "", {{"K_min", 0.0}, {"K_max", 6.0}, {"w_cross", 1.4142135623731, 1}}},
        {"ctrl_breakaway_points",
         kTypeOne,
         "",
         {{"points", -0.422649730810374, 1, 0}, {"gains", 0.384900179459751, 0, 0}, {"count", 1}}},
        // -3 -+ sqrt(6), with K = -(x^2 + x) / (x + 3).
        {"ctrl_breakaway_points",
         kLeadZero,
         "",
         {{"points", -5.44948974278318, 1, 0},
          {"points", -0.550510257216822, 1, 1},
          {"gains", 9.89897948556636, 0, 0},
          {"gains", 0.101020514433644, 0, 1}}},
        {"ctrl_nyquist", kTripleLag, R"(, "K": 10)", {{"P", 0}, {"Z", 2}, {"N", 2}}},
        {"ctrl_nyquist", kResonant, "", {{"P", 0}, {"Z", 0}, {"N", 0}}},
        // The open loop's pole at 0 is on the axis at every scale.
        {"ctrl_nyquist", kTypeOne, "", {}, "the open loop has a pole on the imaginary axis"},
        // Ku = 1 / |G(j sqrt 3)| = 4, Pu = 2 pi / sqrt 3.
        {"ctrl_zn_from_plant", kTripleLag, R"(, "controller": "P")", {{"Ku", 4.0}, {"Pu", 3.62759872846844, -1}}},
    };
    // 1e100 and 1e-100: far beyond the ordinary range, where the phase
    // margin of the triple lag once came out as -17.7 degrees.
    for (const double w0 : {1e-100, 1e-12, 3e-9, 1e-3, 1.0, 7e3, 1e6, 1e12, 1e100}) {
        for (const Row& row : rows) {
            const std::string request = std::string(R"({"key": ")") + row.key + R"(", "inputs": {"num": )" +
                                        scaled_list(row.loop.num, w0) + R"(, "den": )" + scaled_list(row.loop.den, w0) +
                                        row.extra + "}}";
            const kz::Answer a = ctrl_test::ask(request);
            if (row.refusal) {
                EXPECT_NE(a.message.find(row.refusal), std::string::npos) << request << "\n" << a.message;
                continue;
            }
            EXPECT_EQ(a.outcome, "SOLVED") << request << "\n" << a.message;
            if (a.outcome != "SOLVED") continue;
            for (const Expected& e : row.outputs) {
                const double want = e.value * std::pow(w0, e.power);
                EXPECT_NEAR(value_of(a, e), want, 1e-9 * std::fabs(want)) << request << " " << e.name;
            }
        }
    }
}

// Frequencies that no one scale holds (poles at 0, -1e-150 and -1e150, the
// gain crossover near 1): the squared magnitudes leave the float range, so
// the answer is the range refusal, never a crossing lost to rounding.
TEST(FrequencyScale, FrequenciesSpreadBeyondOneScaleAreRefusedAsBeyondTheRange) {
    const kz::Answer a =
        ctrl_test::ask(R"({"key": "ctrl_stability_margins", "inputs": {"num": [1e150], "den": [1, 1e150, 1, 0]}})");
    EXPECT_EQ(a.message, "Gain and phase margins: the result is beyond the floating-point range for these inputs.");
}

}  // namespace
