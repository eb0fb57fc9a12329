// Block-diagram connections, the Pade approximation, the DC motor model, PID
// tuning rules and PID forms.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/matrix.h"
#include "ctrl/poly.h"
#include "group.h"
#include "kz/pyfrac.h"
#include "kz/pymath.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

constexpr double kSmallestNormal = std::numeric_limits<double>::min();

bool any_nonzero(const PyValue& list) {
    for (const PyValue& c : list.items())
        if (!is_zero(c)) return true;
    return false;
}

// Refuses a value that left the float range on the way: it must be finite,
// and, where the formula makes it nonzero, it must not have underflowed to 0.
PyResult in_range(const PyValue& x, bool nonzero) {
    const double v = x.as_float();
    return require(std::isfinite(v) && (!nonzero || v != 0.0), kBeyondFloatRange);
}

// Every entry finite and, being nonzero in truth, a normal float.
bool normal_entries(const std::vector<PyValue>& list) {
    for (const PyValue& c : list) {
        const double x = std::fabs(c.as_float());
        if (!std::isfinite(x) || x < kSmallestNormal) return false;
    }
    return true;
}

// x ** k for a Float x and a small Int k; a power beyond the float range is
// refused rather than failing as an overflow.
PyResult power(const PyValue& x, std::int64_t k) {
    PyResult p = kz::value_pow(x, I(k));
    if (!p.ok() && p.error().kind == kz::ErrorKind::Overflow) return require(false, kBeyondFloatRange);
    return p;
}

// The result dict, every number rounded to 12 significant digits, refused
// when a number is not finite.
PyResult finish(std::vector<std::pair<const char*, PyValue>> entries) {
    KZ_TRY(PyValue record, make_dict(std::move(entries)));
    KZ_TRY(PyValue cleaned, clean_output(record));
    return finite_record(cleaned);
}

// ---- Block-diagram connections ------------------------------------------------

// One block of a diagram: its checked coefficient lists, both multiplied by
// 2^-exponent.
struct Block {
    PyValue num;
    PyValue den;
    int exponent = 0;
};

// The largest and the smallest nonzero coefficient magnitude of a block.
std::pair<double, double> magnitude_span(const Block& b) {
    double largest = 0.0;
    double smallest = std::numeric_limits<double>::infinity();
    for (const PyValue* list : {&b.num, &b.den}) {
        for (const PyValue& c : list->items()) {
            const double x = std::fabs(c.as_float());
            largest = std::max(largest, x);
            if (x != 0.0) smallest = std::min(smallest, x);
        }
    }
    return {largest, smallest};
}

// Whether every product of a coefficient of one block with a coefficient of
// the other, and every sum of up to nine such products, stays a normal float.
bool products_in_range(const Block& a, const Block& b) {
    const auto [a_top, a_bottom] = magnitude_span(a);
    const auto [b_top, b_bottom] = magnitude_span(b);
    return std::isfinite(a_top * b_top * 16.0) && a_bottom * b_bottom >= kSmallestNormal;
}

// The blocks as they are when their products stay in range; else each block
// with both its lists scaled by the power of two that brings its largest
// coefficient into [0.5, 1). The scaled blocks are the same transfer
// functions, and their combination is the combination of the originals
// times 2^-(e1 + e2), exactly.
kz::Result<std::pair<Block, Block>> prepared_blocks(Block a, Block b) {
    if (products_in_range(a, b)) return std::pair{a, b};
    for (Block* block : {&a, &b}) {
        KZ_TRY(PyValue pair, scaled_pair(kz::new_tuple({block->num, block->den}), &block->exponent));
        block->num = pair.items()[0];
        block->den = pair.items()[1];
    }
    return std::pair{a, b};
}

// The connection's result from lists computed on scaled blocks: multiplied
// back by 2^exponent when every coefficient survives that exactly (so that
// blocks whose products fit get exactly the products of their own
// coefficients); otherwise the same transfer function with its largest
// coefficient brought into [0.5, 1), since its own coefficients are beyond
// the float range.
PyResult connection_result(PyValue num, PyValue den, int exponent) {
    if (exponent != 0) {
        bool fits = true;
        std::vector<PyValue> lists;
        for (const PyValue* list : {&num, &den}) {
            std::vector<PyValue> back;
            back.reserve(list->items().size());
            for (const PyValue& c : list->items()) {
                const double y = std::ldexp(c.as_float(), exponent);
                if (!std::isfinite(y) || std::ldexp(y, -exponent) != c.as_float()) fits = false;
                back.push_back(F(y));
            }
            lists.push_back(kz::new_list(std::move(back)));
        }
        PyValue pair = kz::new_tuple(std::move(lists));
        if (!fits) {
            KZ_TRY(pair, scaled_pair(kz::new_tuple({num, den})));
        }
        num = pair.items()[0];
        den = pair.items()[1];
    }
    // A leading coefficient that underflowed would drop the transfer
    // function to zero or change its degree.
    KZ_CHECK(require(normal_entries({num.items()[0], den.items()[0]}), kBeyondFloatRange));
    return finish({{"num", num}, {"den", den}});
}

// The polynomial operations of a connection: on floats the toolkit's, on
// Fractions exact ones (the toolkit pads and accumulates with 0.0, which
// would turn the sums into floats).
struct PolyOps {
    PyResult (*mul)(const PyValue&, const PyValue&);
    PyResult (*add)(const PyValue&, const PyValue&);
    PyResult (*sub)(const PyValue&, const PyValue&);
    PyResult (*trim)(const PyValue&);
};

// a * b in the entries' own arithmetic, from Int 0.
PyResult exact_mul(const PyValue& a, const PyValue& b) {
    const std::vector<PyValue>& x = a.items();
    const std::vector<PyValue>& y = b.items();
    std::vector<PyValue> out(x.size() + y.size() - 1, I(0));
    for (std::size_t i = 0; i < x.size(); ++i)
        for (std::size_t j = 0; j < y.size(); ++j) {
            KZ_TRY(PyValue term, kz::value_mul(x[i], y[j]));
            KZ_TRY(out[i + j], kz::value_add(out[i + j], term));
        }
    return kz::new_list(std::move(out));
}

// a + sign b after left padding with Int 0.
PyResult exact_combine(const PyValue& a, const PyValue& b, bool subtract) {
    const std::size_t size = std::max(a.items().size(), b.items().size());
    std::vector<PyValue> out(size, I(0));
    for (std::size_t i = 0; i < a.items().size(); ++i) out[size - a.items().size() + i] = a.items()[i];
    for (std::size_t i = 0; i < b.items().size(); ++i) {
        PyValue& slot = out[size - b.items().size() + i];
        KZ_TRY(slot, subtract ? kz::value_sub(slot, b.items()[i]) : kz::value_add(slot, b.items()[i]));
    }
    return kz::new_list(std::move(out));
}
PyResult exact_add(const PyValue& a, const PyValue& b) { return exact_combine(a, b, false); }
PyResult exact_sub(const PyValue& a, const PyValue& b) { return exact_combine(a, b, true); }

// Leading zeros dropped, one entry kept, the entries' kinds kept.
PyResult exact_trim(const PyValue& list) {
    std::vector<PyValue> items = list.items();
    std::size_t lead = 0;
    while (lead + 1 < items.size() && is_zero(items[lead])) ++lead;
    items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(lead));
    return kz::new_list(std::move(items));
}

// The exact lists num and den as floats times one common power of two, so
// that the transfer function is the same and every nonzero coefficient is a
// normal float; refused when the coefficients span more than the float range.
PyResult fitted_result(const PyValue& num, const PyValue& den) {
    long top = std::numeric_limits<long>::min(), bottom = std::numeric_limits<long>::max();
    std::vector<std::vector<kz::Rational>> lists;
    for (const PyValue* list : {&num, &den}) {
        lists.emplace_back();
        for (const PyValue& c : list->items()) {
            const std::optional<kz::Rational> exact = kz::value_to_rational(c);
            if (!exact) return kz::type_error("an exact coefficient is required");
            const kz::Rational q = *exact;
            lists.back().push_back(q);
            if (q == 0) continue;
            // floor(log2 |q|) within one.
            const long e = static_cast<long>(mpz_sizeinbase(q.get_num_mpz_t(), 2)) -
                           static_cast<long>(mpz_sizeinbase(q.get_den_mpz_t(), 2));
            top = std::max(top, e);
            bottom = std::min(bottom, e);
        }
    }
    // The largest near 1, or as high as the smallest needs.
    long shift = -top;
    if (bottom + shift < -1000) shift = -1000 - bottom;
    KZ_CHECK(require(top + shift <= 1000, kBeyondFloatRange));
    std::vector<PyValue> out;
    for (const auto& list : lists) {
        std::vector<PyValue> floats;
        for (kz::Rational q : list) {
            if (shift >= 0)
                mpz_mul_2exp(q.get_num_mpz_t(), q.get_num_mpz_t(), static_cast<unsigned long>(shift));
            else
                mpz_mul_2exp(q.get_den_mpz_t(), q.get_den_mpz_t(), static_cast<unsigned long>(-shift));
            q.canonicalize();
            KZ_TRY(PyValue f, kz::value_float(PyValue::from_rational(q)));
            floats.push_back(std::move(f));
        }
        out.push_back(kz::new_list(std::move(floats)));
    }
    return finish({{"num", out[0]}, {"den", out[1]}});
}

constexpr PolyOps kFloatOps{coeffs_mul, coeffs_add, coeffs_sub, coeffs_trim};
constexpr PolyOps kExactOps{exact_mul, exact_add, exact_sub, exact_trim};

// A connection's lists from its two blocks by the operations given. The
// refusals of a combination that vanishes come from here.
using Combine = kz::Result<std::pair<PyValue, PyValue>> (*)(const Block&, const Block&, const PolyOps&);

// Whether a coefficient after the leading one of the float lists is 0.0
// where the exact one is not (a leading one that underflowed is refused by
// connection_result).
bool lost_coefficient(const std::pair<PyValue, PyValue>& floats, const std::pair<PyValue, PyValue>& exact) {
    for (const auto& [f, x] : {std::pair{&floats.first, &exact.first}, std::pair{&floats.second, &exact.second}}) {
        if (f->items().size() != x->items().size()) return false;
        for (std::size_t i = 1; i < f->items().size(); ++i)
            if (f->items()[i].as_float() == 0.0 && !is_zero(x->items()[i])) return true;
    }
    return false;
}

// The connection on the blocks' floats, after the power-of-two scaling where
// their products would leave the range. Where even the scaled products
// leave it and a coefficient underflowed to 0 (a false pole or zero at the
// origin), the lists from the blocks' exact values, brought into the range
// by one common power of two.
PyResult connect(Block a_in, Block b_in, Combine combine) {
    KZ_TRY(auto blocks, prepared_blocks(a_in, b_in));
    const auto& [a, b] = blocks;
    KZ_TRY(auto lists, combine(a, b, kFloatOps));
    if (!products_in_range(a, b)) {
        Block exact[2];
        for (int k = 0; k < 2; ++k) {
            const Block& from = k == 0 ? a_in : b_in;
            KZ_TRY(exact[k].num, to_fraction_matrix(from.num));
            KZ_TRY(exact[k].den, to_fraction_matrix(from.den));
        }
        KZ_TRY(auto exact_lists, combine(exact[0], exact[1], kExactOps));
        if (lost_coefficient(lists, exact_lists)) return fitted_result(exact_lists.first, exact_lists.second);
    }
    return connection_result(std::move(lists.first), std::move(lists.second), a.exponent + b.exponent);
}

kz::Result<Block> checked_block(const PyValue& num_in, const PyValue& den_in) {
    KZ_TRY(PyValue tf, checked_tf(num_in, den_in, false));
    return Block{tf.items()[0], tf.items()[1], 0};
}

PyResult compute_ctrl_series_connection(const PyValue& num1_in, const PyValue& den1_in, const PyValue& num2_in,
                                        const PyValue& den2_in) {
    KZ_TRY(Block g1, checked_block(num1_in, den1_in));
    KZ_TRY(Block g2, checked_block(num2_in, den2_in));
    return connect(std::move(g1), std::move(g2),
                   [](const Block& a, const Block& b, const PolyOps& ops) -> kz::Result<std::pair<PyValue, PyValue>> {
                       KZ_TRY(PyValue num, ops.mul(a.num, b.num));
                       KZ_TRY(PyValue den, ops.mul(a.den, b.den));
                       return std::pair{num, den};
                   });
}

PyResult compute_ctrl_parallel_connection(const PyValue& num1_in, const PyValue& den1_in, const PyValue& num2_in,
                                          const PyValue& den2_in) {
    KZ_TRY(Block g1, checked_block(num1_in, den1_in));
    KZ_TRY(Block g2, checked_block(num2_in, den2_in));
    return connect(std::move(g1), std::move(g2),
                   [](const Block& a, const Block& b, const PolyOps& ops) -> kz::Result<std::pair<PyValue, PyValue>> {
                       KZ_TRY(PyValue n1d2, ops.mul(a.num, b.den));
                       KZ_TRY(PyValue n2d1, ops.mul(b.num, a.den));
                       KZ_TRY(PyValue sum, ops.add(n1d2, n2d1));
                       KZ_TRY(PyValue num, ops.trim(sum));
                       KZ_CHECK(require(any_nonzero(num), "the two blocks cancel: the sum is zero"));
                       KZ_TRY(PyValue den, ops.mul(a.den, b.den));
                       return std::pair{num, den};
                   });
}

// An optional list of the feedback path: [1.0] when absent, else checked
// (1 to 9 numbers) and trimmed; it may be a constant.
PyResult feedback_list(const PyValue& list, const char* name) {
    if (list.is(kz::Kind::None)) return kz::new_list({F(1.0)});
    KZ_TRY(PyValue checked, check_number_list(list, S(name), I(1), I(9)));
    return coeffs_trim(checked);
}

template <bool kNegative>
kz::Result<std::pair<PyValue, PyValue>> closed_loop(const Block& g, const Block& h, const PolyOps& ops) {
    KZ_TRY(PyValue loop, ops.mul(g.num, h.num));
    KZ_TRY(PyValue open, ops.mul(g.den, h.den));
    KZ_TRY(PyValue sum, kNegative ? ops.add(open, loop) : ops.sub(open, loop));
    KZ_TRY(PyValue den, ops.trim(sum));
    KZ_CHECK(require(any_nonzero(den), "the closed loop is singular (1 + G H = 0)"));
    KZ_TRY(PyValue num, ops.mul(g.num, h.den));
    return std::pair{num, den};
}

PyResult compute_ctrl_feedback_connection(const PyValue& num_g_in, const PyValue& den_g_in, const PyValue& num_h_in,
                                          const PyValue& den_h_in, const PyValue& sign) {
    KZ_TRY(Block g, checked_block(num_g_in, den_g_in));
    KZ_TRY(PyValue num_h, feedback_list(num_h_in, "num_h"));
    KZ_TRY(PyValue den_h, feedback_list(den_h_in, "den_h"));
    KZ_CHECK(require(any_nonzero(num_h) && any_nonzero(den_h), "H(s) must have a nonzero numerator and denominator"));
    const bool negative = sign.is(kz::Kind::Str) && sign.str() == "negative";
    const bool positive = sign.is(kz::Kind::Str) && sign.str() == "positive";
    KZ_CHECK(require(negative || positive, "sign must be negative or positive"));
    return connect(std::move(g), Block{num_h, den_h, 0}, negative ? closed_loop<true> : closed_loop<false>);
}

// ---- Pade approximation and DC motor model ---------------------------------------

PyResult factorial(std::int64_t n) { return kz::math_factorial(I(n)); }

PyResult compute_ctrl_pade(const PyValue& theta_in, const PyValue& n_in) {
    KZ_TRY(PyValue theta, check_positive(theta_in, S("theta")));
    KZ_TRY(PyValue n_value, kz::value_int(n_in));
    KZ_TRY(bool low_ok, kz::value_le(I(1), n_value));
    KZ_TRY(bool high_ok, kz::value_le(n_value, I(6)));
    KZ_CHECK(require(low_ok && high_ok, "the order must be between 1 and 6"));
    const std::int64_t n = n_value.as_int();

    // c_k = (2n - k)! n! / ((2n)! k! (n - k)!), exact.
    std::vector<PyValue> c;
    KZ_TRY(PyValue n_fact, factorial(n));
    KZ_TRY(PyValue two_n_fact, factorial(2 * n));
    for (std::int64_t k = 0; k <= n; ++k) {
        KZ_TRY(PyValue top_fact, factorial(2 * n - k));
        KZ_TRY(PyValue top, kz::value_mul(top_fact, n_fact));
        KZ_TRY(PyValue k_fact, factorial(k));
        KZ_TRY(PyValue rest_fact, factorial(n - k));
        KZ_TRY(PyValue bottom, kz::value_mul(two_n_fact, k_fact));
        KZ_TRY(bottom, kz::value_mul(bottom, rest_fact));
        const PyValue parts[] = {top, bottom};
        KZ_TRY(PyValue ck, kz::fraction_call(parts));
        c.push_back(std::move(ck));
    }

    // Highest power of s first; each coefficient as a float times the power.
    KZ_TRY(PyValue minus_theta, kz::value_neg(theta));
    std::vector<PyValue> den_raw;
    std::vector<PyValue> num_raw;
    for (std::int64_t k = n; k >= 0; --k) {
        KZ_TRY(PyValue ck, kz::value_float(c[static_cast<std::size_t>(k)]));
        KZ_TRY(PyValue up, power(theta, k));
        KZ_TRY(PyValue d, kz::value_mul(ck, up));
        den_raw.push_back(std::move(d));
        KZ_TRY(PyValue alternating, power(minus_theta, k));
        KZ_TRY(PyValue m, kz::value_mul(ck, alternating));
        num_raw.push_back(std::move(m));
    }
    // The leading coefficient c_n theta^n leaves the float range exactly when
    // the normalised constant term 1 / lead does.
    const PyValue lead = den_raw[0];
    KZ_CHECK(require(normal_entries({lead}), kBeyondFloatRange));
    std::vector<PyValue> num;
    std::vector<PyValue> den;
    for (std::size_t i = 0; i < den_raw.size(); ++i) {
        KZ_TRY(PyValue a, kz::value_truediv(num_raw[i], lead));
        KZ_TRY(PyValue b, kz::value_truediv(den_raw[i], lead));
        num.push_back(std::move(a));
        den.push_back(std::move(b));
    }
    KZ_CHECK(require(normal_entries(num) && normal_entries(den), kBeyondFloatRange));
    return finish({{"num", kz::new_list(std::move(num))}, {"den", kz::new_list(std::move(den))}});
}

PyResult compute_ctrl_dc_motor(const PyValue& j_in, const PyValue& b_in, const PyValue& kt_in, const PyValue& r_in,
                               const PyValue& l_in) {
    KZ_TRY(PyValue j, check_positive(j_in, S("J")));
    KZ_TRY(PyValue b, check_nonnegative(b_in, S("b")));
    KZ_TRY(PyValue kt, check_positive(kt_in, S("Kt")));
    KZ_TRY(PyValue r, check_positive(r_in, S("R")));
    KZ_TRY(PyValue l, check_positive(l_in, S("L")));

    // (J s + b)(L s + R) + Kt^2.
    KZ_TRY(PyValue d2, kz::value_mul(j, l));
    KZ_TRY(PyValue bl, kz::value_mul(b, l));
    KZ_TRY(PyValue jr, kz::value_mul(j, r));
    KZ_TRY(PyValue d1, kz::value_add(bl, jr));
    KZ_TRY(PyValue br, kz::value_mul(b, r));
    KZ_TRY(PyValue kt2, kz::value_mul(kt, kt));
    KZ_TRY(PyValue d0, kz::value_add(br, kt2));
    // Every coefficient is positive in truth; one that overflowed or
    // underflowed would give a wrong gain, a false pole at 0 or no poles.
    KZ_CHECK(require(normal_entries({d2, d1, d0}), kBeyondFloatRange));
    const PyValue den = kz::new_list({d2, d1, d0});

    KZ_TRY(PyValue num_out, round12(kt));
    std::vector<PyValue> den_out;
    for (const PyValue& x : den.items()) {
        KZ_TRY(PyValue rounded, round12(x));
        den_out.push_back(std::move(rounded));
    }
    KZ_TRY(PyValue gain, kz::value_truediv(kt, d0));
    KZ_TRY(PyValue dc_gain, round12(gain));
    KZ_TRY(PyValue poles, coeffs_roots(den));
    KZ_TRY(PyValue record, make_dict({{"num", kz::new_list({num_out})},
                                      {"den", kz::new_list(std::move(den_out))},
                                      {"dc_gain", dc_gain},
                                      {"poles", poles}}));
    return finite_record(record);
}

// ---- PID tuning rules ------------------------------------------------------------

enum class Controller { P, PI, PID };

// The controller type, compared exactly: "P", "PI" or "PID".
kz::Result<Controller> controller_type(const PyValue& controller) {
    const PyValue choices = kz::new_tuple({S("P"), S("PI"), S("PID")});
    KZ_TRY(bool known, kz::value_contains(choices, controller));
    KZ_CHECK(require(known, "controller must be P, PI or PID"));
    if (kz::value_eq(controller, S("P"))) return Controller::P;
    if (kz::value_eq(controller, S("PI"))) return Controller::PI;
    return Controller::PID;
}

// The five outputs of a table rule from its standard-form settings: Ki =
// Kp / Ti (0.0 without integral action, Ti = 0.0), Kd = Kp Td.
PyResult pid_table_result(const PyValue& kp, const PyValue& ti, const PyValue& td) {
    PyValue ki = F(0.0);
    KZ_TRY(bool integral, kz::value_lt(I(0), ti));
    if (integral) {
        KZ_TRY(ki, kz::value_truediv(kp, ti));
        KZ_CHECK(in_range(ki, true));
    }
    KZ_TRY(PyValue kd, kz::value_mul(kp, td));
    KZ_CHECK(in_range(kd, !is_zero(td)));
    return finish({{"Kp", kp}, {"Ti", ti}, {"Td", td}, {"Ki", ki}, {"Kd", kd}});
}

// A row of a table rule: the settings the controller type defines must have
// stayed in the float range (a vanishing integral time would read as no
// integral action), then the five outputs.
PyResult table_row(Controller type, const PyValue& kp, const PyValue& ti, const PyValue& td) {
    KZ_CHECK(in_range(kp, true));
    KZ_CHECK(in_range(ti, type != Controller::P));
    KZ_CHECK(in_range(td, type == Controller::PID));
    return pid_table_result(kp, ti, td);
}

PyResult compute_ctrl_zn_ultimate(const PyValue& ku_in, const PyValue& pu_in, const PyValue& controller) {
    KZ_TRY(PyValue ku, check_positive(ku_in, S("Ku")));
    KZ_TRY(PyValue pu, check_positive(pu_in, S("Pu")));
    KZ_TRY(Controller type, controller_type(controller));
    switch (type) {
    case Controller::P: {
        KZ_TRY(PyValue kp, kz::value_mul(F(0.5), ku));
        return table_row(type, kp, F(0.0), F(0.0));
    }
    case Controller::PI: {
        KZ_TRY(PyValue kp, kz::value_mul(F(0.45), ku));
        KZ_TRY(PyValue ti, kz::value_truediv(pu, F(1.2)));
        return table_row(type, kp, ti, F(0.0));
    }
    case Controller::PID: break;
    }
    KZ_TRY(PyValue kp, kz::value_mul(F(0.6), ku));
    KZ_TRY(PyValue ti, kz::value_truediv(pu, F(2.0)));
    KZ_TRY(PyValue td, kz::value_truediv(pu, F(8.0)));
    return table_row(type, kp, ti, td);
}

PyResult compute_ctrl_zn_reaction(const PyValue& k_in, const PyValue& l_in, const PyValue& t_in,
                                  const PyValue& controller) {
    KZ_TRY(PyValue k, check_positive(k_in, S("K")));
    KZ_TRY(PyValue l, check_positive(l_in, S("L")));
    KZ_TRY(PyValue t, check_positive(t_in, S("T")));
    KZ_TRY(Controller type, controller_type(controller));
    KZ_TRY(PyValue kl, kz::value_mul(k, l));
    KZ_CHECK(in_range(kl, true));
    KZ_TRY(PyValue base, kz::value_truediv(t, kl));
    switch (type) {
    case Controller::P: return table_row(type, base, F(0.0), F(0.0));
    case Controller::PI: {
        KZ_TRY(PyValue kp, kz::value_mul(F(0.9), base));
        KZ_TRY(PyValue ti, kz::value_truediv(l, F(0.3)));
        return table_row(type, kp, ti, F(0.0));
    }
    case Controller::PID: break;
    }
    KZ_TRY(PyValue kp, kz::value_mul(F(1.2), base));
    KZ_TRY(PyValue ti, kz::value_mul(F(2.0), l));
    KZ_TRY(PyValue td, kz::value_mul(F(0.5), l));
    return table_row(type, kp, ti, td);
}

PyResult compute_ctrl_cohen_coon(const PyValue& k_in, const PyValue& tau_in, const PyValue& theta_in,
                                 const PyValue& controller) {
    KZ_TRY(PyValue k, check_positive(k_in, S("K")));
    KZ_TRY(PyValue tau, check_positive(tau_in, S("tau")));
    KZ_TRY(PyValue theta, check_positive(theta_in, S("theta")));
    KZ_TRY(Controller type, controller_type(controller));
    KZ_TRY(PyValue r, kz::value_truediv(theta, tau));
    KZ_CHECK(in_range(r, true));
    KZ_TRY(PyValue inv_k, kz::value_truediv(I(1), k));
    KZ_TRY(PyValue inv_r, kz::value_truediv(I(1), r));
    KZ_TRY(PyValue factor, kz::value_mul(inv_k, inv_r));

    PyValue bracket;
    PyValue ti = F(0.0);
    PyValue td = F(0.0);
    switch (type) {
    case Controller::P: {
        KZ_TRY(PyValue r3, kz::value_truediv(r, I(3)));
        KZ_TRY(bracket, kz::value_add(I(1), r3));
        break;
    }
    case Controller::PI: {
        KZ_TRY(PyValue r12, kz::value_truediv(r, I(12)));
        KZ_TRY(bracket, kz::value_add(F(0.9), r12));
        KZ_TRY(PyValue three_r, kz::value_mul(I(3), r));
        KZ_TRY(PyValue top, kz::value_add(I(30), three_r));
        KZ_TRY(PyValue twenty_r, kz::value_mul(I(20), r));
        KZ_TRY(PyValue bottom, kz::value_add(I(9), twenty_r));
        KZ_TRY(PyValue scaled, kz::value_mul(theta, top));
        KZ_TRY(ti, kz::value_truediv(scaled, bottom));
        break;
    }
    case Controller::PID: {
        KZ_TRY(PyValue four_thirds, kz::value_truediv(F(4.0), I(3)));
        KZ_TRY(PyValue r4, kz::value_truediv(r, I(4)));
        KZ_TRY(bracket, kz::value_add(four_thirds, r4));
        KZ_TRY(PyValue six_r, kz::value_mul(I(6), r));
        KZ_TRY(PyValue top, kz::value_add(I(32), six_r));
        KZ_TRY(PyValue eight_r, kz::value_mul(I(8), r));
        KZ_TRY(PyValue bottom, kz::value_add(I(13), eight_r));
        KZ_TRY(PyValue scaled, kz::value_mul(theta, top));
        KZ_TRY(ti, kz::value_truediv(scaled, bottom));
        KZ_TRY(PyValue four_theta, kz::value_mul(I(4), theta));
        KZ_TRY(PyValue two_r, kz::value_mul(I(2), r));
        KZ_TRY(PyValue d_bottom, kz::value_add(I(11), two_r));
        KZ_TRY(td, kz::value_truediv(four_theta, d_bottom));
        break;
    }
    }
    KZ_TRY(PyValue kp, kz::value_mul(factor, bracket));
    return table_row(type, kp, ti, td);
}

PyResult compute_ctrl_zn_from_plant(const PyValue& num_in, const PyValue& den_in, const PyValue& controller) {
    KZ_TRY(PyValue checked, checked_tf(num_in, den_in, true));
    KZ_CHECK(controller_type(controller));
    // Ku and Pu depend on N/D only: the plant in the variable s / 2^shift of
    // its own frequency scale, where the crossing's tolerances follow that
    // scale and |N(jw)|, |D(jw)| and the crossing polynomial stay in the
    // float range; the crossing frequency is scaled back.
    int shift = 0;
    KZ_TRY(PyValue tf, balanced_pair(checked, &shift));
    const PyValue& num = tf.items()[0];
    const PyValue& den = tf.items()[1];

    KZ_TRY(PyValue crossings, phase_crossovers(num, den));
    const std::size_t count = crossings.items().size();
    KZ_CHECK(require(count == 1, count == 0 ? "the phase never reaches -180 degrees: there is no ultimate gain"
                                            : "the plant needs exactly one phase crossover (a -180 degree frequency) "
                                              "for the ultimate-gain test"));
    const PyValue w = crossings.items()[0];
    const PyValue parts[] = {F(0.0), w};
    KZ_TRY(PyValue s, kz::complex_new(parts));
    KZ_TRY(PyValue g, eval_tf_at(num, den, s));
    KZ_TRY(PyValue g_re, kz::value_real(g));
    KZ_TRY(PyValue g_im, kz::value_imag(g));
    KZ_TRY(PyValue magnitude, kz::math_hypot(g_re, g_im));
    KZ_TRY(PyValue ku, kz::value_truediv(F(1.0), magnitude));
    KZ_TRY(PyValue pi, get_pi());
    KZ_TRY(PyValue two_pi, kz::value_mul(I(2), pi));
    KZ_TRY(PyValue pu, kz::value_truediv(two_pi, F(times_pow2(w.as_float(), shift))));
    // An ultimate gain beyond the float range would be refused below as an
    // input that is not a finite number.
    KZ_CHECK(in_range(ku, true));

    KZ_TRY(PyValue result, compute_ctrl_zn_ultimate(ku, pu, controller));
    KZ_TRY(PyValue ku_out, round12(ku));
    KZ_TRY(PyValue pu_out, round12(pu));
    KZ_TRY(PyValue ultimate, make_dict({{"Ku", ku_out}, {"Pu", pu_out}}));
    const PyValue update_args[] = {ultimate};
    KZ_CHECK(kz::call_method(result, "update", update_args));
    return result;
}

PyResult compute_ctrl_simc_pi(const PyValue& k_in, const PyValue& tau_in, const PyValue& theta_in,
                              const PyValue& tau_c_in) {
    KZ_TRY(PyValue k, check_positive(k_in, S("K")));
    KZ_TRY(PyValue tau, check_positive(tau_in, S("tau")));
    KZ_TRY(PyValue theta, check_positive(theta_in, S("theta")));
    PyValue tau_c = theta;
    if (!tau_c_in.is(kz::Kind::None)) {
        KZ_TRY(tau_c, check_positive(tau_c_in, S("tau_c")));
    }
    KZ_TRY(PyValue lag, kz::value_add(tau_c, theta));
    KZ_TRY(PyValue k_lag, kz::value_mul(k, lag));
    KZ_CHECK(in_range(k_lag, true));
    KZ_TRY(PyValue kp, kz::value_truediv(tau, k_lag));
    KZ_TRY(PyValue four_lag, kz::value_mul(I(4), lag));
    const PyValue pair[] = {tau, four_lag};
    KZ_TRY(PyValue ti, kz::builtin_min_max(pair, false));
    KZ_TRY(PyValue ki, kz::value_truediv(kp, ti));
    KZ_CHECK(in_range(kp, true));
    KZ_CHECK(in_range(ki, true));
    return finish({{"Kp", kp}, {"Ti", ti}, {"Ki", ki}});
}

// ---- PID forms, PI pole placement and PID closed loop -------------------------------

PyResult compute_ctrl_pid_standard_to_parallel(const PyValue& kp_in, const PyValue& ti_in, const PyValue& td_in) {
    KZ_TRY(PyValue kp, check_finite(kp_in, S("Kp")));
    KZ_TRY(PyValue ti, check_positive(ti_in, S("Ti")));
    KZ_TRY(PyValue td, check_nonnegative(td_in, S("Td")));
    KZ_TRY(PyValue ki, kz::value_truediv(kp, ti));
    KZ_TRY(PyValue kd, kz::value_mul(kp, td));
    KZ_CHECK(in_range(ki, !is_zero(kp)));
    KZ_CHECK(in_range(kd, !is_zero(kp) && !is_zero(td)));
    return finish({{"Ki", ki}, {"Kd", kd}});
}

PyResult compute_ctrl_pid_parallel_to_standard(const PyValue& kp_in, const PyValue& ki_in, const PyValue& kd_in) {
    KZ_TRY(PyValue kp, check_positive(kp_in, S("Kp")));
    KZ_TRY(PyValue ki, check_positive(ki_in, S("Ki")));
    KZ_TRY(PyValue kd, check_nonnegative(kd_in, S("Kd")));
    KZ_TRY(PyValue ti, kz::value_truediv(kp, ki));
    KZ_TRY(PyValue td, kz::value_truediv(kd, kp));
    KZ_CHECK(in_range(ti, true));
    KZ_CHECK(in_range(td, !is_zero(kd)));
    return finish({{"Ti", ti}, {"Td", td}});
}

PyResult compute_ctrl_pi_pole_placement(const PyValue& k_in, const PyValue& tau_in, const PyValue& zeta_in,
                                        const PyValue& wn_in) {
    KZ_TRY(PyValue k, check_finite(k_in, S("K")));
    KZ_TRY(PyValue tau, check_positive(tau_in, S("tau")));
    KZ_TRY(PyValue zeta, check_positive(zeta_in, S("zeta")));
    KZ_TRY(PyValue wn, check_positive(wn_in, S("wn")));
    KZ_CHECK(require(!is_zero(k), "K must not be zero"));

    KZ_TRY(PyValue two_zeta, kz::value_mul(I(2), zeta));
    KZ_TRY(PyValue two_zeta_wn, kz::value_mul(two_zeta, wn));
    KZ_TRY(PyValue damping, kz::value_mul(two_zeta_wn, tau));
    KZ_TRY(PyValue kp_top, kz::value_sub(damping, I(1)));
    KZ_TRY(PyValue kp, kz::value_truediv(kp_top, k));
    KZ_TRY(PyValue wn2, kz::value_mul(wn, wn));
    KZ_TRY(PyValue ki_top, kz::value_mul(wn2, tau));
    KZ_TRY(PyValue ki, kz::value_truediv(ki_top, k));
    KZ_CHECK(in_range(kp, false));
    KZ_CHECK(in_range(ki, true));
    return finish({{"Kp", kp}, {"Ki", ki}});
}

PyResult compute_ctrl_pid_closed_loop(const PyValue& num_in, const PyValue& den_in, const PyValue& kp_in,
                                      const PyValue& ki_in, const PyValue& kd_in) {
    KZ_TRY(PyValue tf,
           check_transfer_function(num_in, den_in, PyValue::from_bool(true), PyValue::from_bool(true), I(9)));
    const PyValue& num = tf.items()[0];
    const PyValue& den = tf.items()[1];
    KZ_TRY(PyValue kp, check_finite(kp_in, S("Kp")));
    KZ_TRY(PyValue ki, check_finite(ki_in, S("Ki")));
    KZ_TRY(PyValue kd, check_finite(kd_in, S("Kd")));

    // s D(s) + (Kd s^2 + Kp s + Ki) N(s) with integral action, else
    // D(s) + (Kd s + Kp) N(s).
    PyValue p;
    if (!is_zero(ki)) {
        KZ_TRY(PyValue s_den, coeffs_mul(den, kz::new_list({F(1.0), F(0.0)})));
        KZ_TRY(PyValue c_num, coeffs_mul(kz::new_list({kd, kp, ki}), num));
        KZ_TRY(p, coeffs_add(s_den, c_num));
    } else {
        KZ_TRY(PyValue c_num, coeffs_mul(kz::new_list({kd, kp}), num));
        KZ_TRY(p, coeffs_add(den, c_num));
    }
    KZ_TRY(p, coeffs_trim(p));
    KZ_CHECK(require(p.items().size() >= 2, "the closed loop has no poles"));
    KZ_CHECK(finite_record(p));

    KZ_TRY(PyValue poles, coeffs_roots(p));
    PyValue largest;
    bool first = true;
    for (const PyValue& pole : poles.items()) {
        const PyValue arg[] = {pole};
        KZ_TRY(PyValue z, kz::complex_new(arg));
        KZ_TRY(PyValue re, kz::value_real(z));
        if (first) {
            largest = re;
            first = false;
            continue;
        }
        const PyValue pair[] = {largest, re};
        KZ_TRY(largest, kz::builtin_min_max(pair, true));
    }
    // The verdict is the exact Routh test of the coefficients: rounded roots
    // near the imaginary axis can fall on the wrong side of it.
    KZ_TRY(PyValue stable, is_hurwitz(p));

    std::vector<PyValue> char_poly;
    char_poly.reserve(p.items().size());
    for (const PyValue& c : p.items()) {
        KZ_TRY(PyValue rounded, round12(c));
        char_poly.push_back(std::move(rounded));
    }
    KZ_TRY(PyValue max_real_part, round12(largest));
    return make_dict({{"char_poly", kz::new_list(std::move(char_poly))},
                      {"poles", poles},
                      {"max_real_part", max_real_part},
                      {"stable", stable}});
}

}  // namespace

// The group's rows of the dispatcher table: inputs in pack order, optional
// ones with their defaults.
std::vector<ProcedureRow> pid_models_rows() {
    return {
        {"ctrl_series_connection",
         {req("num1"), req("den1"), req("num2"), req("den2")},
         &call<compute_ctrl_series_connection>},
        {"ctrl_parallel_connection",
         {req("num1"), req("den1"), req("num2"), req("den2")},
         &call<compute_ctrl_parallel_connection>},
        {"ctrl_feedback_connection",
         {req("num_g"), req("den_g"), opt("num_h", none()), opt("den_h", none()), opt("sign", str("negative"))},
         &call<compute_ctrl_feedback_connection>},
        {"ctrl_pade", {req("theta"), req("n")}, &call<compute_ctrl_pade>},
        {"ctrl_dc_motor", {req("J"), req("b"), req("Kt"), req("R"), req("L")}, &call<compute_ctrl_dc_motor>},
        {"ctrl_zn_ultimate", {req("Ku"), req("Pu"), req("controller")}, &call<compute_ctrl_zn_ultimate>},
        {"ctrl_zn_reaction", {req("K"), req("L"), req("T"), req("controller")}, &call<compute_ctrl_zn_reaction>},
        {"ctrl_zn_from_plant", {req("num"), req("den"), req("controller")}, &call<compute_ctrl_zn_from_plant>},
        {"ctrl_cohen_coon", {req("K"), req("tau"), req("theta"), req("controller")}, &call<compute_ctrl_cohen_coon>},
        {"ctrl_simc_pi", {req("K"), req("tau"), req("theta"), opt("tau_c", none())}, &call<compute_ctrl_simc_pi>},
        {"ctrl_pid_standard_to_parallel",
         {req("Kp"), req("Ti"), req("Td")},
         &call<compute_ctrl_pid_standard_to_parallel>},
        {"ctrl_pid_parallel_to_standard",
         {req("Kp"), req("Ki"), req("Kd")},
         &call<compute_ctrl_pid_parallel_to_standard>},
        {"ctrl_pi_pole_placement",
         {req("K"), req("tau"), req("zeta"), req("wn")},
         &call<compute_ctrl_pi_pole_placement>},
        {"ctrl_pid_closed_loop",
         {req("num"), req("den"), req("Kp"), opt("Ki", float_default(0.0)), opt("Kd", float_default(0.0))},
         &call<compute_ctrl_pid_closed_loop>},
    };
}

}  // namespace ctrl
