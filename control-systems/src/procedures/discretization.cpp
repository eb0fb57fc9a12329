// Discretization: substitutions, hold equivalents, pole mapping between s and
// z, and discrete-time systems.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/matrix.h"
#include "ctrl/poly.h"
#include "group.h"
#include "kz/pymath.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

PyResult list_of(std::vector<PyValue> items) { return kz::new_list(std::move(items)); }

// Every entry of a list divided by d, as a new list.
PyResult divided_by(const PyValue& list, const PyValue& d) {
    std::vector<PyValue> out;
    out.reserve(list.items().size());
    for (const PyValue& x : list.items()) {
        KZ_TRY(PyValue q, kz::value_truediv(x, d));
        out.push_back(std::move(q));
    }
    return list_of(std::move(out));
}

// The largest magnitude among the entries of a non-empty list; complex
// entries count with their modulus.
PyResult largest_magnitude(const PyValue& list) {
    std::vector<PyValue> magnitudes;
    magnitudes.reserve(list.items().size());
    for (const PyValue& x : list.items()) {
        KZ_TRY(PyValue m, kz::value_abs(x));
        magnitudes.push_back(std::move(m));
    }
    const PyValue all = kz::new_list(std::move(magnitudes));
    return kz::builtin_min_max(std::span<const PyValue>(&all, 1), true);
}

// ---- Results beyond the float range --------------------------------------------

// The compute function Fn, with a result that left the float range refused:
// an overflowing power or exponential fails with Overflow, an overflowing
// product or quotient gives an infinity (and inf - inf a NaN), and none of
// them is an answer.
template <auto Fn>
PyResult in_float_range(std::span<const PyValue> inputs) {
    PyResult r = call<Fn>(inputs);
    if (!r.ok()) {
        if (r.error().kind == kz::ErrorKind::Overflow) return require(false, kBeyondFloatRange);
        return r;
    }
    return finite_record(r.value());
}

// ---- Discrete transfer functions -------------------------------------------------

// The checked inputs of a discretization: the tuple (num, den, T) of the
// trimmed float lists of a proper G(s) and a positive float T.
PyResult check_discretization_inputs(const PyValue& num, const PyValue& den, const PyValue& t) {
    KZ_TRY(PyValue tf, checked_tf(num, den, true));
    KZ_TRY(PyValue period, check_positive(t, S("T")));
    return kz::new_tuple({tf.items()[0], tf.items()[1], period});
}

// The result dict {"numz", "denz"} of a raw discrete numerator and
// denominator: denz trimmed and made monic, numz padded on the left to the
// length of denz and divided by the same leading coefficient, numerator
// coefficients negligible against its largest one set to 0.0, and both
// rounded to 12 significant digits.
PyResult discrete_tf_result(const PyValue& numz_raw, const PyValue& denz_raw) {
    KZ_TRY(PyValue denz_trimmed, coeffs_trim(denz_raw));
    const PyValue lead = denz_trimmed.items()[0];
    KZ_CHECK(require(!kz::value_eq(lead, I(0)), "the discrete denominator vanishes"));
    KZ_TRY(PyValue numz_trimmed, coeffs_trim(numz_raw));
    KZ_TRY(PyValue numz_padded, coeffs_pad(numz_trimmed, I(static_cast<std::int64_t>(denz_trimmed.items().size()))));
    KZ_TRY(PyValue numz, divided_by(numz_padded, lead));
    KZ_TRY(PyValue denz, divided_by(denz_trimmed, lead));
    // An infinite coefficient would set the scale below, and every finite
    // one would then count as negligible.
    KZ_CHECK(finite_record(numz));
    KZ_CHECK(finite_record(denz));

    KZ_TRY(PyValue biggest, largest_magnitude(numz));
    const PyValue floor_pair[] = {biggest, F(1e-300)};
    KZ_TRY(PyValue scale, kz::builtin_min_max(floor_pair, true));
    KZ_TRY(PyValue threshold, kz::value_mul(F(1e-13), scale));
    for (PyValue& c : numz.items()) {
        KZ_TRY(PyValue magnitude, kz::value_abs(c));
        KZ_TRY(bool negligible, kz::value_le(magnitude, threshold));
        if (negligible) c = F(0.0);
    }
    KZ_TRY(PyValue result, make_dict({{"numz", numz}, {"denz", denz}}));
    return clean_output(result);
}

// ---- Substitution s = K F(z) / G(z) ------------------------------------------------

// P^k for k >= 0: [1.0] multiplied k times by P.
PyResult coeffs_pow(const PyValue& p, std::int64_t k) {
    PyValue out = kz::new_list({F(1.0)});
    for (std::int64_t i = 0; i < k; ++i) {
        KZ_TRY(out, coeffs_mul(out, p));
    }
    return out;
}

// G(z)^n poly(K F(z) / G(z)) for a polynomial poly of degree at most n. The
// coefficient of s^k contributes c K^k F^k G^(n - k); zero coefficients add
// nothing and are skipped.
PyResult substitute_z(const PyValue& poly, std::int64_t n, const PyValue& k_const, const PyValue& f, const PyValue& g) {
    KZ_TRY(PyValue padded, coeffs_pad(poly, I(n + 1)));
    PyValue acc = kz::new_list({F(0.0)});
    for (std::int64_t i = 0; i <= n; ++i) {
        const PyValue& c = padded.items()[static_cast<std::size_t>(i)];
        if (kz::value_eq(c, I(0))) continue;
        const std::int64_t k = n - i;
        KZ_TRY(PyValue f_power, coeffs_pow(f, k));
        KZ_TRY(PyValue g_power, coeffs_pow(g, n - k));
        KZ_TRY(PyValue term, coeffs_mul(f_power, g_power));
        KZ_TRY(PyValue k_power, kz::value_pow(k_const, I(k)));
        KZ_TRY(PyValue factor, kz::value_mul(c, k_power));
        KZ_TRY(PyValue scaled, coeffs_scale(term, factor));
        KZ_TRY(acc, coeffs_add(acc, scaled));
    }
    return acc;
}

// The discrete transfer function of num/den under s = K F(z) / G(z), both
// polynomials brought to the denominator's degree.
PyResult substitution_result(const PyValue& num, const PyValue& den, const PyValue& k_const, const PyValue& f,
                             const PyValue& g) {
    const auto n = static_cast<std::int64_t>(den.items().size()) - 1;
    KZ_TRY(PyValue numz, substitute_z(num, n, k_const, f, g));
    KZ_TRY(PyValue denz, substitute_z(den, n, k_const, f, g));
    return discrete_tf_result(numz, denz);
}

PyValue z_minus_one() { return kz::new_list({F(1.0), F(-1.0)}); }

PyResult compute_ctrl_tustin(const PyValue& num_in, const PyValue& den_in, const PyValue& t_in) {
    KZ_TRY(PyValue checked, check_discretization_inputs(num_in, den_in, t_in));
    const PyValue& t = checked.items()[2];
    KZ_TRY(PyValue k_const, kz::value_truediv(F(2.0), t));
    return substitution_result(checked.items()[0], checked.items()[1], k_const, z_minus_one(),
                               kz::new_list({F(1.0), F(1.0)}));
}

PyResult compute_ctrl_tustin_prewarp(const PyValue& num_in, const PyValue& den_in, const PyValue& t_in,
                                     const PyValue& w_in) {
    KZ_TRY(PyValue checked, check_discretization_inputs(num_in, den_in, t_in));
    const PyValue& t = checked.items()[2];
    KZ_TRY(PyValue w, check_positive(w_in, S("w")));
    KZ_TRY(PyValue wt, kz::value_mul(w, t));
    KZ_TRY(PyValue pi, get_pi());
    KZ_TRY(bool below_nyquist, kz::value_lt(wt, pi));
    KZ_CHECK(require(below_nyquist, "the prewarping frequency must be below the Nyquist frequency (w T < pi)"));
    KZ_TRY(PyValue half, kz::value_truediv(wt, I(2)));
    PyValue k_const;
    if (half.as_float() >= std::numeric_limits<double>::min()) {
        KZ_TRY(PyValue tangent, kz::math_call(kz::MathFn::Tan, half));
        KZ_TRY(k_const, kz::value_truediv(w, tangent));
    } else {
        // w T / 2 below the normal range (or underflowed to zero): there
        // tan(x) = x to the last bit, and w / tan(w T / 2) is 2 / T, which
        // keeps its digits (and is beyond the float range only for a
        // subnormal T).
        KZ_TRY(k_const, kz::value_truediv(F(2.0), t));
    }
    return substitution_result(checked.items()[0], checked.items()[1], k_const, z_minus_one(),
                               kz::new_list({F(1.0), F(1.0)}));
}

PyResult compute_ctrl_forward_euler(const PyValue& num_in, const PyValue& den_in, const PyValue& t_in) {
    KZ_TRY(PyValue checked, check_discretization_inputs(num_in, den_in, t_in));
    KZ_TRY(PyValue k_const, kz::value_truediv(F(1.0), checked.items()[2]));
    return substitution_result(checked.items()[0], checked.items()[1], k_const, z_minus_one(), kz::new_list({F(1.0)}));
}

PyResult compute_ctrl_backward_euler(const PyValue& num_in, const PyValue& den_in, const PyValue& t_in) {
    KZ_TRY(PyValue checked, check_discretization_inputs(num_in, den_in, t_in));
    KZ_TRY(PyValue k_const, kz::value_truediv(F(1.0), checked.items()[2]));
    return substitution_result(checked.items()[0], checked.items()[1], k_const, z_minus_one(),
                               kz::new_list({F(1.0), F(0.0)}));
}

// ---- Hold equivalents --------------------------------------------------------------

// Refuses a denominator whose largest pole magnitude m has m T above 20: the
// matrix exponential of such a system loses its accuracy.
PyResult check_pole_size(const PyValue& den, const PyValue& t) {
    KZ_TRY(PyValue poles, coeffs_roots(den));
    KZ_TRY(PyValue m, largest_magnitude(poles));
    KZ_TRY(PyValue mt, kz::value_mul(m, t));
    KZ_TRY(bool small_enough, kz::value_le(mt, I(20)));
    return require(small_enough, "|pole| T is too large (limit 20)");
}

// The first `cols` entries of each of the first `rows` rows of E.
PyResult top_left_block(const PyValue& e, std::size_t rows, std::size_t cols) {
    std::vector<PyValue> out;
    out.reserve(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        const std::vector<PyValue>& row = e.items()[i].items();
        out.push_back(kz::new_list(std::vector<PyValue>(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(cols))));
    }
    return list_of(std::move(out));
}

// Entry `col` of each of the first `rows` rows of E.
PyResult column_head(const PyValue& e, std::size_t rows, std::size_t col) {
    std::vector<PyValue> out;
    out.reserve(rows);
    for (std::size_t i = 0; i < rows; ++i) out.push_back(e.items()[i].items()[col]);
    return list_of(std::move(out));
}

// An N x N matrix of 0.0 whose top left n x (n + 1) block is [A T, B T].
PyResult augmented_matrix(const PyValue& a, const PyValue& b, const PyValue& t, std::size_t size) {
    const std::size_t n = a.items().size();
    std::vector<PyValue> rows;
    rows.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        std::vector<PyValue> row(size, F(0.0));
        if (i < n) {
            for (std::size_t j = 0; j < n; ++j) {
                KZ_TRY(row[j], kz::value_mul(a.items()[i].items()[j], t));
            }
            KZ_TRY(row[n], kz::value_mul(b.items()[i], t));
        }
        rows.push_back(kz::new_list(std::move(row)));
    }
    return list_of(std::move(rows));
}

// The number of halvings that bring a norm down to 0.5, as the matrix
// exponential's scaling counts them.
int halvings(double norm) {
    int s = 0;
    while (0.5 < norm && s < 4096) {
        norm /= 2.0;
        ++s;
    }
    return s;
}

double norm_inf(const std::vector<std::vector<double>>& x) {
    double largest = 0.0;
    for (const auto& row : x) {
        double sum = 0.0;
        for (double v : row) sum += std::fabs(v);
        largest = std::max(largest, sum);
    }
    return largest;
}

// Powers of two d for which D^-1 X D, D = diag(d), has the off-diagonal row
// and column sums of each index within a factor of about 4 of each other
// (the radix-2 balancing of Parlett and Reinsch). An index whose row or
// column is empty off the diagonal keeps 1.
std::vector<double> balancing_powers(std::vector<std::vector<double>> x) {
    const std::size_t n = x.size();
    std::vector<double> d(n, 1.0);
    for (int sweep = 0; sweep < 64; ++sweep) {
        bool done = true;
        for (std::size_t i = 0; i < n; ++i) {
            double c = 0.0;
            double r = 0.0;
            for (std::size_t j = 0; j < n; ++j)
                if (j != i) {
                    c += std::fabs(x[j][i]);
                    r += std::fabs(x[i][j]);
                }
            // Zero or non-finite sums have no power of two that balances them
            // (and the loops below would never end on infinite ones).
            if (c == 0.0 || r == 0.0 || !std::isfinite(c) || !std::isfinite(r)) continue;
            const double before = c + r;
            double f = 1.0;
            while (c < r / 2.0) {
                f *= 2.0;
                c *= 4.0;
            }
            while (c >= r * 2.0) {
                f /= 2.0;
                c /= 4.0;
            }
            if ((c + r) / f < 0.95 * before) {
                done = false;
                d[i] *= f;
                for (std::size_t j = 0; j < n; ++j) {
                    x[i][j] /= f;
                    x[j][i] *= f;
                }
            }
        }
        if (done) break;
    }
    return d;
}

// e^M for the augmented matrix M of a hold equivalent (states 0 .. n - 1,
// then the hold's input states), and the diagonal similarity it was computed
// in: e = e^(S^-1 M S) with S = diag(state[0], ..., state[n - 1], input, ...),
// all powers of two, so that e^M = S e S^-1 exactly. The canonical
// realisation of a polynomial with large roots, or of slow poles sampled
// slowly, has entries far larger than its eigenvalues; the exponential's
// scaling follows the norm, and each extra squaring doubles the rounding
// error. S is the identity unless balancing saves at least four squarings.
struct HoldExponential {
    PyValue e;
    std::vector<double> state;
    double input = 1.0;
};

kz::Result<HoldExponential> hold_exponential(const PyValue& m, std::size_t n) {
    const std::size_t size = m.items().size();
    std::vector<std::vector<double>> x(size, std::vector<double>(size, 0.0));
    for (std::size_t i = 0; i < size; ++i)
        for (std::size_t j = 0; j < size; ++j) {
            KZ_TRY(x[i][j], kz::value_to_float(m.items()[i].items()[j]));
        }

    std::vector<std::vector<double>> a(n, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) a[i][j] = x[i][j];
    std::vector<double> scale = balancing_powers(a);
    double input_column = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) a[i][j] = x[i][j] * (scale[j] / scale[i]);
        input_column = std::max(input_column, std::fabs(x[i][n]) / scale[i]);
    }
    const double target = std::max(norm_inf(a), 1.0);
    double input = 1.0;
    while (input_column * input > target) input /= 2.0;
    scale.resize(size, input);

    // The balanced matrix; it is used only where every entry stays a normal
    // float, so that the scaling is exact.
    std::vector<std::vector<double>> balanced(size, std::vector<double>(size, 0.0));
    bool exact = true;
    for (std::size_t i = 0; i < size; ++i)
        for (std::size_t j = 0; j < size; ++j) {
            const double v = x[i][j] * (scale[j] / scale[i]);
            if (x[i][j] != 0.0 && !(std::fabs(v) >= 2.2250738585072014e-308 && std::isfinite(v))) exact = false;
            balanced[i][j] = v;
        }
    if (!exact || halvings(norm_inf(x)) - halvings(norm_inf(balanced)) < 4) {
        KZ_TRY(PyValue e, expm_scaling_squaring(m));
        return HoldExponential{e, std::vector<double>(n, 1.0), 1.0};
    }
    std::vector<PyValue> rows;
    rows.reserve(size);
    for (const auto& row : balanced) rows.push_back(kz::new_float_list(row));
    KZ_TRY(PyValue e, expm_scaling_squaring(kz::new_list(std::move(rows))));
    scale.resize(n);
    return HoldExponential{e, std::move(scale), input};
}

// Column `col` of the first n rows of a hold exponential, as the input
// vector of the discrete system in the exponential's state coordinates.
PyResult input_vector(const HoldExponential& h, std::size_t n, std::size_t col) {
    KZ_TRY(PyValue column, column_head(h.e, n, col));
    if (h.input == 1.0) return column;
    return divided_by(column, F(h.input));
}

// The output vector C in the exponential's state coordinates, C S.
PyResult output_vector(const HoldExponential& h, const PyValue& c) {
    if (h.input == 1.0 && std::all_of(h.state.begin(), h.state.end(), [](double d) { return d == 1.0; })) return c;
    std::vector<PyValue> out;
    out.reserve(h.state.size());
    for (std::size_t i = 0; i < h.state.size(); ++i) {
        KZ_TRY(PyValue v, kz::value_mul(c.items()[i], F(h.state[i])));
        out.push_back(std::move(v));
    }
    return list_of(std::move(out));
}

// The zero-order-hold equivalent in state space: the tuple (Phi, Gamma, C, D)
// from the exponential of [[A T, B T], [0, 0]] for the controllable canonical
// realisation (A, B, C, D) of num/den, in the exponential's (possibly
// balanced) state coordinates, which leave the transfer function unchanged.
PyResult zoh_augmented(const PyValue& num, const PyValue& den, const PyValue& t) {
    KZ_TRY(PyValue realisation, controllable_canonical_form(num, den));
    const std::vector<PyValue>& abcd = realisation.items();
    const std::size_t n = abcd[0].items().size();
    KZ_TRY(PyValue m, augmented_matrix(abcd[0], abcd[1], t, n + 1));
    KZ_TRY(HoldExponential h, hold_exponential(m, n));
    KZ_TRY(PyValue phi, top_left_block(h.e, n, n));
    KZ_TRY(PyValue gamma, input_vector(h, n, n));
    KZ_TRY(PyValue c, output_vector(h, abcd[2]));
    return kz::new_tuple({phi, gamma, c, abcd[3]});
}

PyResult compute_ctrl_c2d_zoh(const PyValue& num_in, const PyValue& den_in, const PyValue& t_in) {
    KZ_TRY(PyValue checked, check_discretization_inputs(num_in, den_in, t_in));
    const PyValue& num = checked.items()[0];
    const PyValue& den = checked.items()[1];
    const PyValue& t = checked.items()[2];
    KZ_CHECK(check_pole_size(den, t));
    KZ_TRY(PyValue zoh, zoh_augmented(num, den, t));
    const std::vector<PyValue>& parts = zoh.items();
    KZ_TRY(PyValue tf, ss_to_tf_fl(parts[0], parts[1], parts[2], parts[3]));
    return discrete_tf_result(tf.items()[0], tf.items()[1]);
}

// The first-order-hold (triangle-hold) equivalent: the exponential of
// [[A T, B T, 0], [0, 0, 1], [0, 0, 0]] gives Phi and the two input
// integrals Gamma1, Gamma2, from which Bd = Gamma1 - Gamma2 + Phi Gamma2 and
// Dd = D + C Gamma2.
PyResult compute_ctrl_c2d_foh(const PyValue& num_in, const PyValue& den_in, const PyValue& t_in) {
    KZ_TRY(PyValue checked, check_discretization_inputs(num_in, den_in, t_in));
    const PyValue& num = checked.items()[0];
    const PyValue& den = checked.items()[1];
    const PyValue& t = checked.items()[2];
    KZ_CHECK(check_pole_size(den, t));

    KZ_TRY(PyValue realisation, controllable_canonical_form(num, den));
    const std::vector<PyValue>& abcd = realisation.items();
    const std::size_t n = abcd[0].items().size();
    KZ_TRY(PyValue m, augmented_matrix(abcd[0], abcd[1], t, n + 2));
    m.items()[n].items()[n + 1] = F(1.0);
    KZ_TRY(HoldExponential h, hold_exponential(m, n));
    KZ_TRY(PyValue phi, top_left_block(h.e, n, n));
    KZ_TRY(PyValue gamma1, input_vector(h, n, n));
    KZ_TRY(PyValue gamma2, input_vector(h, n, n + 1));
    KZ_TRY(PyValue c, output_vector(h, abcd[2]));

    KZ_TRY(PyValue p, mat_vec(phi, gamma2));
    std::vector<PyValue> bd;
    bd.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        KZ_TRY(PyValue diff, kz::value_sub(gamma1.items()[i], gamma2.items()[i]));
        KZ_TRY(PyValue entry, kz::value_add(diff, p.items()[i]));
        bd.push_back(std::move(entry));
    }
    PyValue feed = I(0);
    for (std::size_t i = 0; i < n; ++i) {
        KZ_TRY(PyValue product, kz::value_mul(c.items()[i], gamma2.items()[i]));
        KZ_TRY(feed, kz::value_add(feed, product));
    }
    KZ_TRY(PyValue dd, kz::value_add(abcd[3], feed));
    KZ_TRY(PyValue tf, ss_to_tf_fl(phi, kz::new_list(std::move(bd)), c, dd));
    return discrete_tf_result(tf.items()[0], tf.items()[1]);
}

// K/(tau s + 1) behind a zero-order hold: b / (z - a) with a = e^(-T/tau) and
// b = K (1 - a), the latter through expm1 so that a short period keeps its
// digits.
PyResult compute_ctrl_zoh_first_order(const PyValue& k_in, const PyValue& tau_in, const PyValue& t_in) {
    KZ_TRY(PyValue k, check_finite(k_in, S("K")));
    KZ_TRY(PyValue tau, check_positive(tau_in, S("tau")));
    KZ_TRY(PyValue t, check_positive(t_in, S("T")));
    KZ_TRY(PyValue minus_t, kz::value_neg(t));
    KZ_TRY(PyValue x, kz::value_truediv(minus_t, tau));
    KZ_TRY(PyValue a, kz::math_call(kz::MathFn::Exp, x));
    KZ_TRY(PyValue minus_k, kz::value_neg(k));
    KZ_TRY(PyValue em1, kz::math_call(kz::MathFn::Expm1, x));
    KZ_TRY(PyValue b, kz::value_mul(minus_k, em1));
    KZ_TRY(PyValue result, make_dict({{"b", b}, {"a", a}}));
    return clean_output(result);
}

// ---- Pole mapping between s and z -------------------------------------------------

// a + b as the rounded sum and its exact rounding error.
std::pair<double, double> two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// ln|z| for the floats x and y of z = x + j y. ln(hypot(x, y)) has the
// absolute error of the rounded modulus, about 1e-16, which leaves few
// correct digits of ln|z| when |z| is close to 1 (a slow pole sampled fast).
// Near the unit circle ln|z| is log1p(x^2 + y^2 - 1) / 2 instead, with both
// squares split exactly into head and tail (fma) and summed without loss.
PyResult log_modulus(const PyValue& x_value, const PyValue& y_value) {
    KZ_TRY(PyValue modulus, kz::math_hypot(x_value, y_value));
    const double h = modulus.as_float();
    if (!(0.71 <= h && h <= 1.73)) return kz::math_call(kz::MathFn::Log, modulus);
    const double x = x_value.as_float();
    const double y = y_value.as_float();
    const double xh = x * x;
    const double xl = std::fma(x, x, -xh);
    const double yh = y * y;
    const double yl = std::fma(y, y, -yh);
    const auto [s1, e1] = two_sum(std::max(xh, yh), -1.0);
    const auto [s2, e2] = two_sum(s1, std::min(xh, yh));
    const double excess = s2 + (((e1 + e2) + xl) + yl);
    return PyValue::from_float(0.5 * std::log1p(excess));
}

PyResult compute_ctrl_s_to_z_pole(const PyValue& s_re_in, const PyValue& s_im_in, const PyValue& t_in) {
    KZ_TRY(PyValue s_re, check_finite(s_re_in, S("s_re")));
    KZ_TRY(PyValue s_im, check_nonnegative(s_im_in, S("s_im")));
    KZ_TRY(PyValue t, check_positive(t_in, S("T")));
    KZ_TRY(PyValue ang, kz::value_mul(s_im, t));
    KZ_TRY(PyValue pi, get_pi());
    KZ_TRY(bool below_nyquist, kz::value_lt(ang, pi));
    KZ_CHECK(require(below_nyquist, "the pole's frequency is above the Nyquist limit (s_im T must be below pi)"));
    KZ_TRY(PyValue exponent, kz::value_mul(s_re, t));
    KZ_TRY(PyValue mag, kz::math_call(kz::MathFn::Exp, exponent));
    KZ_TRY(PyValue cosine, kz::math_call(kz::MathFn::Cos, ang));
    KZ_TRY(PyValue sine, kz::math_call(kz::MathFn::Sin, ang));
    KZ_TRY(PyValue z_re, kz::value_mul(mag, cosine));
    KZ_TRY(PyValue z_im, kz::value_mul(mag, sine));
    KZ_TRY(PyValue result, make_dict({{"z_re", z_re}, {"z_im", z_im}, {"z_mag", mag}, {"z_angle", ang}}));
    return clean_output(result);
}

PyResult compute_ctrl_z_to_s_pole(const PyValue& z_re_in, const PyValue& z_im_in, const PyValue& t_in) {
    KZ_TRY(PyValue z_re, check_finite(z_re_in, S("z_re")));
    KZ_TRY(PyValue z_im, check_nonnegative(z_im_in, S("z_im")));
    KZ_TRY(PyValue t, check_positive(t_in, S("T")));
    KZ_TRY(bool upper, kz::value_lt(I(0), z_im));
    bool right = false;
    if (!upper) {
        KZ_TRY(right, kz::value_lt(I(0), z_re));
    }
    KZ_CHECK(require(upper || right, "a pole on the negative real axis (or at 0) has no unique continuous equivalent"));
    KZ_TRY(PyValue log_abs, log_modulus(z_re, z_im));
    KZ_TRY(PyValue s_re, kz::value_truediv(log_abs, t));
    KZ_TRY(PyValue angle, kz::math_atan2(z_im, z_re));
    KZ_TRY(PyValue s_im, kz::value_truediv(angle, t));
    KZ_TRY(PyValue wn, kz::math_hypot(s_re, s_im));
    // z = 1 maps to s = 0 (as does a pole so close to 1 that s underflows):
    // a pole at the origin has no damping ratio.
    KZ_TRY(bool moving, kz::value_lt(I(0), wn));
    KZ_CHECK(require(moving, "a pole at z = 1 maps to s = 0, where the damping ratio is not defined"));
    KZ_TRY(PyValue minus_s_re, kz::value_neg(s_re));
    KZ_TRY(PyValue zeta, kz::value_truediv(minus_s_re, wn));
    KZ_TRY(PyValue result, make_dict({{"s_re", s_re}, {"s_im", s_im}, {"wn", wn}, {"zeta", zeta}}));
    return clean_output(result);
}

// ---- Discrete-time systems ------------------------------------------------------------

// The step response y[k] of b(z)/a(z) to a step of size A, by the difference
// equation of the monic denominator.
PyResult compute_ctrl_discrete_step(const PyValue& numz_in, const PyValue& denz_in, const PyValue& k_in,
                                    const PyValue& a_in) {
    KZ_TRY(PyValue tf, checked_tf(numz_in, denz_in, true));
    KZ_TRY(PyValue k_value, kz::value_int(k_in));
    KZ_TRY(bool from_zero, kz::value_le(I(0), k_value));
    bool in_range = false;
    if (from_zero) {
        KZ_TRY(in_range, kz::value_le(k_value, I(500)));
    }
    KZ_CHECK(require(in_range, "k must be between 0 and 500"));
    KZ_TRY(PyValue step, check_finite(a_in, S("A")));

    const PyValue a0 = tf.items()[1].items()[0];
    KZ_TRY(PyValue a, divided_by(tf.items()[1], a0));
    KZ_TRY(PyValue b_scaled, divided_by(tf.items()[0], a0));
    const std::size_t len = a.items().size();
    KZ_TRY(PyValue b, coeffs_pad(b_scaled, I(static_cast<std::int64_t>(len))));
    const std::size_t n = len - 1;
    const auto k = static_cast<std::size_t>(k_value.as_int());

    // Up to 501 samples of up to 17 products each: the recursion runs on
    // native doubles, which round every + - * exactly as the runtime's
    // Floats do, with one work unit charged per operation as the runtime
    // would.
    std::vector<double> bv(len), av(len);
    for (std::size_t i = 0; i < len; ++i) {
        KZ_TRY(bv[i], kz::value_to_float(b.items()[i]));
        KZ_TRY(av[i], kz::value_to_float(a.items()[i]));
    }
    KZ_TRY(const double u, kz::value_to_float(step));
    std::vector<double> y;
    y.reserve(k + 1);
    for (std::size_t j = 0; j <= k; ++j) {
        double acc = 0.0;
        for (std::size_t i = 0; i <= n && i <= j; ++i) {
            KZ_CHECK(kz::WorkBudget::charge());
            KZ_CHECK(kz::WorkBudget::charge());
            acc = acc + bv[i] * u;
        }
        for (std::size_t i = 1; i <= n && i <= j; ++i) {
            KZ_CHECK(kz::WorkBudget::charge());
            KZ_CHECK(kz::WorkBudget::charge());
            acc = acc - av[i] * y[j - i];
        }
        y.push_back(acc);
    }
    KZ_TRY(PyValue result, make_dict({{"y", F(y[k])}}));
    return clean_output(result);
}

PyResult compute_ctrl_discrete_dc_gain(const PyValue& num_in, const PyValue& den_in, const PyValue& a_in) {
    KZ_TRY(PyValue tf, checked_tf(num_in, den_in, true));
    const PyValue& num = tf.items()[0];
    const PyValue& den = tf.items()[1];
    KZ_TRY(PyValue step, check_finite(a_in, S("A")));
    KZ_TRY(PyValue s_den, kz::builtin_sum(den, std::nullopt));
    KZ_CHECK(require(!kz::value_eq(s_den, I(0)), "G(z) has a pole at z = 1: the DC gain is infinite"));
    // Decided exactly on the coefficients: root magnitudes rounded to 12
    // digits can put a pole just outside the unit circle inside it.
    KZ_TRY(PyValue stable, is_schur_stable(den));
    KZ_CHECK(require(stable.as_bool(), "the system is not stable (a pole on or outside the unit circle)"));
    KZ_TRY(PyValue s_num, kz::builtin_sum(num, std::nullopt));
    KZ_TRY(PyValue dc, kz::value_truediv(s_num, s_den));
    KZ_TRY(PyValue final_value, kz::value_mul(dc, step));
    KZ_TRY(PyValue result, make_dict({{"dc_gain", dc}, {"final_value", final_value}}));
    return clean_output(result);
}

// The velocity form u[k] = u[k-1] + q0 e[k] + q1 e[k-1] + q2 e[k-2] of the
// backward-difference PID.
PyResult compute_ctrl_discrete_pid(const PyValue& kp_in, const PyValue& ki_in, const PyValue& kd_in,
                                   const PyValue& t_in) {
    KZ_TRY(PyValue kp, check_finite(kp_in, S("Kp")));
    KZ_TRY(PyValue ki, check_nonnegative(ki_in, S("Ki")));
    KZ_TRY(PyValue kd, check_nonnegative(kd_in, S("Kd")));
    KZ_TRY(PyValue t, check_positive(t_in, S("T")));
    KZ_TRY(PyValue ki_t, kz::value_mul(ki, t));
    KZ_TRY(PyValue kd_over_t, kz::value_truediv(kd, t));
    KZ_TRY(PyValue kp_ki, kz::value_add(kp, ki_t));
    KZ_TRY(PyValue q0, kz::value_add(kp_ki, kd_over_t));
    KZ_TRY(PyValue two_kd, kz::value_mul(I(2), kd));
    KZ_TRY(PyValue two_kd_over_t, kz::value_truediv(two_kd, t));
    KZ_TRY(PyValue minus_kp, kz::value_neg(kp));
    KZ_TRY(PyValue q1, kz::value_sub(minus_kp, two_kd_over_t));
    KZ_TRY(PyValue result, make_dict({{"q0", q0}, {"q1", q1}, {"q2", kd_over_t}}));
    return clean_output(result);
}

}  // namespace

// The group's rows of the dispatcher table: inputs in pack order, optional
// ones with their defaults.
std::vector<ProcedureRow> discretization_rows() {
    return {
        {"ctrl_tustin", {req("num"), req("den"), req("T")}, &in_float_range<compute_ctrl_tustin>},
        {"ctrl_tustin_prewarp",
         {req("num"), req("den"), req("T"), req("w")},
         &in_float_range<compute_ctrl_tustin_prewarp>},
        {"ctrl_forward_euler", {req("num"), req("den"), req("T")}, &in_float_range<compute_ctrl_forward_euler>},
        {"ctrl_backward_euler", {req("num"), req("den"), req("T")}, &in_float_range<compute_ctrl_backward_euler>},
        {"ctrl_c2d_zoh", {req("num"), req("den"), req("T")}, &in_float_range<compute_ctrl_c2d_zoh>},
        {"ctrl_c2d_foh", {req("num"), req("den"), req("T")}, &in_float_range<compute_ctrl_c2d_foh>},
        {"ctrl_zoh_first_order", {req("K"), req("tau"), req("T")}, &in_float_range<compute_ctrl_zoh_first_order>},
        {"ctrl_s_to_z_pole", {req("s_re"), req("s_im"), req("T")}, &in_float_range<compute_ctrl_s_to_z_pole>},
        {"ctrl_z_to_s_pole", {req("z_re"), req("z_im"), req("T")}, &in_float_range<compute_ctrl_z_to_s_pole>},
        {"ctrl_discrete_step",
         {req("numz"), req("denz"), req("k"), opt("A", float_default(1.0))},
         &in_float_range<compute_ctrl_discrete_step>},
        {"ctrl_discrete_dc_gain",
         {req("num"), req("den"), opt("A", float_default(1.0))},
         &in_float_range<compute_ctrl_discrete_dc_gain>},
        {"ctrl_discrete_pid", {req("Kp"), req("Ki"), req("Kd"), req("T")}, &in_float_range<compute_ctrl_discrete_pid>},
    };
}

}  // namespace ctrl
