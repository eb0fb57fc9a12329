// The shared driver of the continuous and discrete Riccati solves: the
// exact controllability test, the passes from the structured start or the
// exact one, the verdict on the final closed loop, and the thread's last
// few solves.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "closed_loop.h"
#include "ctrl/lib.h"
#include "ctrl/matrix.h"
#include "ctrl/riccati.h"
#include "dense.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace detail {
namespace {

// ---- The thread's last solves -------------------------------------------------------------

// A finished solve: the equation, the bits of every input entry, the work
// units it charged, and its result (P and K) or its refusal.
struct RememberedSolve {
    Equation eq = Equation::Continuous;
    std::vector<std::uint64_t> key;
    std::uint64_t units = 0;
    bool refused = false;
    std::string refusal;
    Mat p;
    Vec k;
};

constexpr std::size_t kRemembered = 4;
thread_local std::vector<RememberedSolve> g_solves;
thread_local std::size_t g_next_solve = 0;

// The bits of every entry of A, B, Q and R, in that order, when all are
// Floats of the regulator's shapes; nullopt otherwise (such inputs are not
// remembered).
std::optional<std::vector<std::uint64_t>> input_bits(const PyValue& a, const PyValue& b, const PyValue& q,
                                                     const PyValue& r) {
    std::vector<std::uint64_t> key;
    auto add = [&key](const PyValue& x) {
        if (!x.is(kz::Kind::Float)) return false;
        key.push_back(std::bit_cast<std::uint64_t>(x.as_float()));
        return true;
    };
    auto add_list = [&add, &key](const PyValue& v) {
        if (!v.is(kz::Kind::List)) return false;
        key.push_back(v.items().size());
        for (const PyValue& x : v.items())
            if (!add(x)) return false;
        return true;
    };
    auto add_matrix = [&add_list, &key](const PyValue& m) {
        if (!m.is(kz::Kind::List)) return false;
        key.push_back(m.items().size());
        for (const PyValue& row : m.items())
            if (!add_list(row)) return false;
        return true;
    };
    if (!add_matrix(a) || !add_list(b) || !add_matrix(q) || !add(r)) return std::nullopt;
    return key;
}

PyResult tuple_of(const Mat& p, const Vec& k) { return kz::new_tuple({matrix_value(p), vector_value(k)}); }

// ---- The passes ---------------------------------------------------------------------------

// Entries below 2^-96 of the largest one become 0. The refined solves leave
// an entry that is exactly 0 (by a symmetry of the problem) at about 2^-140
// of the largest, far below what a float solve can resolve; they show as
// the 0 they are.
template <class M>
void chop_below_noise(M& m) {
    const double floor = 0x1p-96 * m.cwiseAbs().maxCoeff();
    for (Eigen::Index j = 0; j < m.cols(); ++j)
        for (Eigen::Index i = 0; i < m.rows(); ++i)
            if (std::fabs(m(i, j)) <= floor) m(i, j) = 0.0;
}

// The off-diagonal entries of a positive definite P below 2^-96 of
// sqrt(P_ii P_jj), the bound of their size, become 0: the refined solves
// leave an entry that is exactly 0 (by a symmetry of the problem) at about
// 2^-140 of that bound. The diagonal stays: its entries may differ in size
// by far more than a float's digits and are all meaningful.
void chop_p_below_noise(Mat& p) {
    for (Eigen::Index j = 0; j < p.cols(); ++j)
        for (Eigen::Index i = 0; i < p.rows(); ++i)
            if (i != j && std::fabs(p(i, j)) <= 0x1p-96 * std::sqrt(std::fabs(p(i, i))) * std::sqrt(std::fabs(p(j, j))))
                p(i, j) = 0.0;
}

// Whether P satisfies the Riccati equation of d to within 1e-8 of the size
// of its terms: the largest entry of the residual against the largest entry
// of the same sums and products formed from the magnitudes of the entries,
// which bounds what rounding leaves. The passes stop once the gain stops
// changing, which in a problem whose sizes the doubles cannot resolve can
// be far from the solution.
bool satisfies_equation(Equation eq, const RegulatorData& d, const Mat& p) {
    const Mat pm = p.cwiseAbs();
    const Mat am = d.a.cwiseAbs();
    const Vec bm = d.b.cwiseAbs();
    Mat residual;
    Mat size;
    if (eq == Equation::Continuous) {
        const Mat pa = p * d.a;
        const Vec pb = p * d.b;
        const Mat pa_m = pm * am;
        const Vec pb_m = pm * bm;
        residual = pa.transpose() + pa - pb * pb.transpose() / d.r + d.q;
        size = pa_m.transpose() + pa_m + pb_m * pb_m.transpose() / d.r + d.q.cwiseAbs();
    } else {
        const Vec bpa = d.a.transpose() * (p * d.b);
        const Vec bpa_m = am.transpose() * (pm * bm);
        const double denom = d.r + d.b.dot(p * d.b);
        residual = d.a.transpose() * p * d.a - p - bpa * bpa.transpose() / denom + d.q;
        size = am.transpose() * pm * am + pm + bpa_m * bpa_m.transpose() / std::fabs(denom) + d.q.cwiseAbs();
    }
    return residual.cwiseAbs().maxCoeff() <= 1e-8 * size.maxCoeff();
}

// Kleinman's or Hewer's passes from the gain k, then the cost of the last
// gain and its update.
kz::Result<Solved> run_passes(Equation eq, const RegulatorData& d, Vec k) {
    const int last_pass = eq == Equation::Continuous ? 199 : 200;
    double previous = 0.0;
    for (int pass = 0; pass <= last_pass; ++pass) {
        KZ_TRY(Solved step, cost_and_gain(eq, d, k));
        if (!step.ok()) return step;
        const double change = (step.value.k - k).cwiseAbs().maxCoeff();
        // Relative to the gain itself: a gain of 1e-100 (a weight R of 1e200)
        // is as ordinary as one of 1.
        const double scale = step.value.k.cwiseAbs().maxCoeff();
        k = step.value.k;
        // The first discrete pass never ends the iteration, even with no change.
        const bool may_settle = eq == Equation::Continuous || pass > 0;
        if (may_settle && change <= 1e-15 * scale) break;
        if (pass > 0 && change <= 1e-5 * scale && previous <= change) break;
        previous = change;
    }
    return cost_and_gain(eq, d, k);
}

kz::Result<CostAndGain> solve_once(Equation eq, const PyValue& a, const PyValue& b, const PyValue& q, const PyValue& r,
                                   PyResult (*exact_start)(const PyValue& a, const PyValue& b)) {
    // Controllability, decided exactly before anything is solved.
    KZ_CHECK(require_controllable(a, b));
    std::optional<RegulatorData> data = read_regulator(a, b, q, r);
    if (!data) return kz::type_error("the Riccati equation needs square A and Q of one order, B of that length and R");
    // Weights far apart in size are both divided by a power of two c: the
    // gain of (Q / c, R / c) is that of (Q, R) and its solution is P / c, so
    // that such weights meet the starts and the passes as ordinary ones. An
    // expensive input (R |B|^2 beyond |Q|) gets weights of one size, c =
    // sqrt(|Q| R) / |B|^2 (R = 1e200 on a double integrator then solves as
    // R = 1e100 beside Q = 1e-100); a cheap one R near 1. Both ways are
    // exact while Q / c stays in the normal float range. Within 2^64 of 1
    // the weights stay as they are: the structured starts are no similarity
    // of the scaling, and their rounding would move.
    int weight_exponent = 0;
    {
        const double lq = std::log2(data->q.cwiseAbs().maxCoeff());
        const double lb = std::log2(data->b.cwiseAbs().maxCoeff());
        const double lr = std::log2(data->r);
        const double lc = lr + 2 * lb > lq ? 0.5 * (lq + lr) - lb : lr;
        weight_exponent = std::isfinite(lc) ? static_cast<int>(std::lround(lc)) : 0;
    }
    if (std::abs(weight_exponent) <= 64) weight_exponent = 0;
    data->r = std::ldexp(data->r, -weight_exponent);
    for (Eigen::Index j = 0; j < data->q.cols(); ++j)
        for (Eigen::Index i = 0; i < data->q.rows(); ++i) {
            const double x = data->q(i, j);
            data->q(i, j) = std::ldexp(x, -weight_exponent);
            if (x != 0.0 && !std::isnormal(data->q(i, j))) return kz::value_error(kBeyondFloatRange);
        }
    // Everything native runs in balanced state coordinates (exact powers of
    // two): a model whose states have very different units would otherwise
    // hand the Schur forms and the passes entries of very different sizes.
    const Vec s = balancing_scales(*data);
    const RegulatorData d = scaled_problem(*data, s);
    auto unscaled_gain = [&s](const Vec& k) { return Vec(k.cwiseQuotient(s)); };

    // The exact test of a closed loop, made when the float verdict is unsure.
    std::optional<ClosedLoopTest> exact_test;
    auto stabilising = [&](const Vec& k) -> kz::Result<bool> {
        const Verdict verdict = closed_loop_verdict(eq, d, k);
        if (verdict != Verdict::Unsure) return verdict == Verdict::Stable;
        if (!exact_test) {
            KZ_TRY(PyValue a_exact, to_fraction_matrix(a));
            KZ_TRY(PyValue b_exact, to_fraction_matrix(b));
            KZ_TRY(ClosedLoopTest made, ClosedLoopTest::make(a_exact, b_exact));
            exact_test = std::move(made);
        }
        const PyValue gain = vector_value(unscaled_gain(k));
        return eq == Equation::Continuous ? exact_test->stabilising(gain) : exact_test->schur_stabilising(gain);
    };

    // The passes from the scaled gain k0; the solution back in the given
    // coordinates when it is the stabilising one.
    auto attempt = [&](const Vec& k0) -> kz::Result<std::optional<CostAndGain>> {
        KZ_TRY(Solved solved, run_passes(eq, d, k0));
        if (!solved.ok()) return std::optional<CostAndGain>();
        if (!satisfies_equation(eq, d, solved.value.p)) return std::optional<CostAndGain>();
        KZ_TRY(bool stable, stabilising(solved.value.k));
        if (!stable) return std::optional<CostAndGain>();
        chop_p_below_noise(solved.value.p);
        chop_below_noise(solved.value.k);
        CostAndGain out{solved.value.p, unscaled_gain(solved.value.k)};
        for (int i = 0; i < d.n(); ++i)
            for (int j = 0; j < d.n(); ++j)
                out.p(i, j) = std::ldexp(solved.value.p(i, j) / (s(i) * s(j)), weight_exponent);
        if (!all_finite(out.p) || !out.k.allFinite()) return std::optional<CostAndGain>();
        return std::optional<CostAndGain>(std::move(out));
    };

    // In exact arithmetic every pass from a stabilising gain keeps the loop
    // stable and the passes reach the stabilising solution. In floats a
    // badly scaled start can make a pass singular or carry the passes to
    // another solution of the equation, so the result is checked, and the
    // second structured start and then the exact start are the next tries.
    for (int which = 0; which < 2; ++which) {
        KZ_TRY(std::optional<Vec> start, structured_start(eq, d, which));
        if (!start) continue;
        KZ_TRY(std::optional<CostAndGain> got, attempt(*start));
        if (got) return std::move(*got);
    }
    KZ_TRY(PyValue exact_gain, exact_start(a, b));
    KZ_TRY(PyValue gain_floats, to_floats(exact_gain));
    const std::optional<Vec> k0 = read_vector(gain_floats);
    if (k0 && k0->size() == d.n()) {
        KZ_TRY(std::optional<CostAndGain> got, attempt(Vec(k0->cwiseProduct(s))));
        if (got) return std::move(*got);
    }
    // The inputs are controllable with a positive definite weight, so a
    // stabilising solution exists: not reaching it means that the float
    // arithmetic could not (its values left the range, or the spread of
    // its sizes is beyond what doubles resolve).
    return kz::Result<CostAndGain>(kz::value_error(kBeyondFloatRange));
}

}  // namespace

PyResult solve_riccati(Equation eq, const PyValue& a, const PyValue& b, const PyValue& q, const PyValue& r,
                       PyResult (*exact_start)(const PyValue& a, const PyValue& b)) {
    std::optional<std::vector<std::uint64_t>> key = input_bits(a, b, q, r);
    if (key) {
        for (const RememberedSolve& s : g_solves) {
            if (s.eq != eq || s.key != *key) continue;
            KZ_CHECK(kz::WorkBudget::charge(s.units));
            if (s.refused) return kz::value_error(s.refusal);
            return tuple_of(s.p, s.k);
        }
    }
    const std::uint64_t before = kz::WorkBudget::used();
    kz::Result<CostAndGain> result = solve_once(eq, a, b, q, r, exact_start);
    // Only answers and refusals are remembered: another error (a work limit
    // among them) depends on more than the inputs.
    if (!result.ok() && result.error().kind != kz::ErrorKind::Value) return std::move(result).error();
    PyResult out = result.ok() ? tuple_of(result.value().p, result.value().k) : PyResult(result.error());
    if (!key) return out;
    RememberedSolve s;
    s.eq = eq;
    s.key = std::move(*key);
    s.units = kz::WorkBudget::used() - before;
    if (result.ok()) {
        s.p = std::move(result.value().p);
        s.k = std::move(result.value().k);
    } else {
        s.refused = true;
        s.refusal = result.error().message;
    }
    if (g_solves.size() < kRemembered) {
        g_solves.push_back(std::move(s));
    } else {
        g_solves[g_next_solve] = std::move(s);
        g_next_solve = (g_next_solve + 1) % kRemembered;
    }
    return out;
}

}  // namespace detail

void forget_riccati_solves() {
    detail::g_solves.clear();
    detail::g_next_solve = 0;
}

}  // namespace ctrl
