// Coefficient lists: the transfer-function check, trimming, padding and the
// arithmetic family, and the frequency-response polynomials built on them.
#include "ctrl/poly.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ctrl/lib.h"
#include "ctrl/lib/values.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

// The entries of a coefficient list (any iterable, normally a List or Tuple).
kz::Result<std::vector<PyValue>> entries(const PyValue& p) { return kz::value_to_vec(p); }

}  // namespace

PyResult check_transfer_function(const PyValue& num, const PyValue& den, const PyValue& proper, const PyValue& strict,
                                 const PyValue& max_entries) {
    const PyValue one = PyValue::from_int(1);
    KZ_TRY(PyValue num_checked, check_number_list(num, kz::new_str("num"), one, max_entries));
    KZ_TRY(PyValue n, coeffs_trim(num_checked));
    KZ_TRY(PyValue den_checked, check_number_list(den, kz::new_str("den"), one, max_entries));
    KZ_TRY(PyValue d, coeffs_trim(den_checked));
    auto any_nonzero = [](const PyValue& list) {
        for (const PyValue& c : list.items())
            if (!is_zero(c)) return true;
        return false;
    };
    KZ_CHECK(require(any_nonzero(d), "the denominator must not be zero"));
    KZ_CHECK(require(any_nonzero(n), "the numerator must not be zero"));
    KZ_CHECK(require(d.items().size() >= 2, "the denominator needs degree 1 or more"));
    if (kz::value_truthy(strict)) {
        KZ_CHECK(require(n.items().size() < d.items().size(),
                         "the transfer function must be strictly proper (numerator degree below the denominator's)"));
    } else if (kz::value_truthy(proper)) {
        KZ_CHECK(require(n.items().size() <= d.items().size(),
                         "the transfer function must be proper (numerator degree at most the denominator's)"));
    }
    return kz::new_tuple({std::move(n), std::move(d)});
}

PyResult coeffs_trim(const PyValue& p) {
    KZ_TRY(std::vector<PyValue> items, entries(p));
    std::vector<PyValue> out;
    out.reserve(items.size());
    for (const PyValue& c : items) {
        KZ_TRY(PyValue f, kz::value_float(c));
        out.push_back(std::move(f));
    }
    std::size_t first = 0;
    while (out.size() - first > 1 && is_zero(out[first])) ++first;
    out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(first));
    return kz::new_list(std::move(out));
}

PyResult cancel_origin_factors(const PyValue& p) {
    KZ_TRY(PyValue trimmed, coeffs_trim(p));
    std::vector<PyValue> out = trimmed.items();
    std::int64_t count = 0;
    while (out.size() > 1 && is_zero(out.back())) {
        out.pop_back();
        ++count;
    }
    return kz::new_tuple({kz::new_list(std::move(out)), PyValue::from_int(count)});
}

PyResult coeffs_pad(const PyValue& p, const PyValue& n) {
    KZ_TRY(std::vector<PyValue> items, entries(p));
    // [0.0] * (n - len(p)): the runtime's repetition, which refuses a list
    // beyond its size limit and gives no zeros for a count of 0 or less.
    KZ_TRY(PyValue missing, kz::value_sub(n, PyValue::from_int(static_cast<std::int64_t>(items.size()))));
    KZ_TRY(PyValue zeros, kz::value_mul(kz::new_list({F(0.0)}), missing));
    std::vector<PyValue> out = zeros.items();
    out.insert(out.end(), items.begin(), items.end());
    return kz::new_list(std::move(out));
}

PyResult coeffs_add(const PyValue& a, const PyValue& b) {
    KZ_TRY(std::vector<PyValue> xs, entries(a));
    KZ_TRY(std::vector<PyValue> ys, entries(b));
    const PyValue size = PyValue::from_int(static_cast<std::int64_t>(std::max(xs.size(), ys.size())));
    KZ_TRY(PyValue pa, coeffs_pad(kz::new_list(std::move(xs)), size));
    KZ_TRY(PyValue pb, coeffs_pad(kz::new_list(std::move(ys)), size));
    std::vector<PyValue> out;
    out.reserve(pa.items().size());
    for (std::size_t i = 0; i < pa.items().size(); ++i) {
        KZ_TRY(PyValue s, kz::value_add(pa.items()[i], pb.items()[i]));
        out.push_back(std::move(s));
    }
    return kz::new_list(std::move(out));
}

PyResult coeffs_sub(const PyValue& a, const PyValue& b) {
    KZ_TRY(std::vector<PyValue> ys, entries(b));
    std::vector<PyValue> negated;
    negated.reserve(ys.size());
    for (const PyValue& y : ys) {
        KZ_TRY(PyValue v, kz::value_neg(y));
        negated.push_back(std::move(v));
    }
    return coeffs_add(a, kz::new_list(std::move(negated)));
}

PyResult coeffs_mul(const PyValue& a, const PyValue& b) {
    KZ_TRY(std::vector<PyValue> xs, entries(a));
    KZ_TRY(std::vector<PyValue> ys, entries(b));
    const std::size_t total = xs.size() + ys.size();
    std::vector<PyValue> out(total == 0 ? 0 : total - 1, F(0.0));
    for (std::size_t i = 0; i < xs.size(); ++i) {
        for (std::size_t j = 0; j < ys.size(); ++j) {
            KZ_TRY(PyValue product, kz::value_mul(xs[i], ys[j]));
            KZ_TRY(out[i + j], kz::value_add(out[i + j], product));
        }
    }
    return kz::new_list(std::move(out));
}

PyResult coeffs_scale(const PyValue& p, const PyValue& k) {
    KZ_TRY(std::vector<PyValue> items, entries(p));
    std::vector<PyValue> out;
    out.reserve(items.size());
    for (const PyValue& c : items) {
        KZ_TRY(PyValue v, kz::value_mul(k, c));
        out.push_back(std::move(v));
    }
    return kz::new_list(std::move(out));
}

PyResult scaled_pair(const PyValue& tf, int* exponent) {
    if (exponent) *exponent = 0;
    double largest = 0.0;
    double smallest = std::numeric_limits<double>::infinity();
    for (const PyValue& list : tf.items()) {
        for (const PyValue& c : list.items()) {
            const double x = std::fabs(c.as_float());
            largest = std::max(largest, x);
            if (x != 0.0) smallest = std::min(smallest, x);
        }
    }
    int e = 0;
    std::frexp(largest, &e);
    if (e == 0 || std::ldexp(smallest, -e) < std::numeric_limits<double>::min()) return tf;
    std::vector<PyValue> lists;
    for (const PyValue& list : tf.items()) {
        std::vector<PyValue> scaled;
        scaled.reserve(list.items().size());
        for (const PyValue& c : list.items()) scaled.push_back(F(std::ldexp(c.as_float(), -e)));
        lists.push_back(kz::new_list(std::move(scaled)));
    }
    if (exponent) *exponent = e;
    return kz::new_tuple(std::move(lists));
}

namespace {

// log2 of the largest root modulus of p (highest power first), to within a
// factor of 2: max over k of log2 |p_k / p_0| / k over the nonzero p_k.
// -inf when p has no nonzero root (a monomial).
double log2_largest_root(const std::vector<PyValue>& p) {
    int e0 = 0;
    std::frexp(p[0].as_float(), &e0);
    double top = -INFINITY;
    for (std::size_t k = 1; k < p.size(); ++k) {
        const double d = p[k].as_float();
        if (d == 0.0) continue;
        int ek = 0;
        const double m = std::frexp(std::fabs(d), &ek);
        top = std::max(top, (ek - e0 + std::log2(m)) / static_cast<double>(k));
    }
    return top;
}

// log2 of the frequency scale of N/D: the largest pole, else the largest
// zero, else (N and D monomials, G = c s^-r) the frequency where |G| = 1.
double log2_frequency_scale(const std::vector<PyValue>& num, const std::vector<PyValue>& den) {
    const double poles = log2_largest_root(den);
    if (std::isfinite(poles)) return poles;
    const double zeros = log2_largest_root(num);
    if (std::isfinite(zeros)) return zeros;
    auto last_nonzero = [](const std::vector<PyValue>& p) {
        std::size_t k = p.size();
        while (k > 1 && p[k - 1].as_float() == 0.0) --k;
        return k - 1;
    };
    const std::size_t n = last_nonzero(den);
    const std::size_t m = last_nonzero(num);
    if (n == m || num[0].as_float() == 0.0) return 0.0;
    const double gain = std::log2(std::fabs(num[0].as_float())) - std::log2(std::fabs(den[0].as_float()));
    return gain / (static_cast<double>(n) - static_cast<double>(m));
}

// balanced_pair without its test of the spread of the result.
PyResult balanced_pair_unchecked(const PyValue& tf, int* exponent) {
    if (exponent) *exponent = 0;
    const std::vector<PyValue>& lists = tf.items();
    const double scale = log2_frequency_scale(lists.front().items(), lists.back().items());
    const long shift = std::isfinite(scale) ? std::lround(scale) : 0;
    if (shift == 0) return scaled_pair(tf);
    // The coefficient of s^j times 2^(shift j), then all of them by the
    // power of two that brings the largest into [0.5, 1); nothing changes
    // where a nonzero coefficient would then fall below the normal range.
    std::vector<std::vector<std::pair<double, long>>> parts;
    long largest = std::numeric_limits<long>::min();
    for (const PyValue& list : lists) {
        parts.emplace_back();
        const std::size_t degree = list.items().size() - 1;
        for (std::size_t i = 0; i <= degree; ++i) {
            int ec = 0;
            const double m = std::frexp(list.items()[i].as_float(), &ec);
            const long ex = ec + shift * static_cast<long>(degree - i);
            parts.back().emplace_back(m, ex);
            if (m != 0.0) largest = std::max(largest, ex);
        }
    }
    std::vector<PyValue> out;
    for (const auto& list : parts) {
        std::vector<PyValue> scaled;
        for (const auto& [m, ex] : list) {
            const double x = times_pow2(m, ex - largest);
            if (m != 0.0 && !(std::fabs(x) >= std::numeric_limits<double>::min())) return scaled_pair(tf);
            scaled.push_back(F(x));
        }
        out.push_back(kz::new_list(std::move(scaled)));
    }
    if (exponent) *exponent = static_cast<int>(shift);
    return kz::new_tuple(std::move(out));
}

}  // namespace

PyResult balanced_pair(const PyValue& tf, int* exponent) {
    KZ_TRY(PyValue pair, balanced_pair_unchecked(tf, exponent));
    // A nonzero coefficient below 2^-480 times the largest of its list: the
    // frequencies spread further than one scale holds, and the squares and
    // products the procedures form of the coefficients would underflow to
    // false zeros.
    for (const PyValue& list : pair.items()) {
        double largest = 0.0;
        double smallest = INFINITY;
        for (const PyValue& c : list.items()) {
            const double x = std::fabs(c.as_float());
            largest = std::max(largest, x);
            if (x != 0.0) smallest = std::min(smallest, x);
        }
        if (smallest < 0x1p-480 * largest) return kz::overflow_error();
    }
    return pair;
}

PyResult coeffs_derivative(const PyValue& p) {
    KZ_TRY(std::vector<PyValue> items, entries(p));
    if (items.size() <= 1) return kz::new_list({F(0.0)});
    const auto n = static_cast<std::int64_t>(items.size()) - 1;
    std::vector<PyValue> out;
    out.reserve(items.size() - 1);
    for (std::int64_t i = 0; i < n; ++i) {
        KZ_TRY(PyValue v, kz::value_mul(items[static_cast<std::size_t>(i)], PyValue::from_int(n - i)));
        out.push_back(std::move(v));
    }
    return kz::new_list(std::move(out));
}

PyResult horner(const PyValue& p, const PyValue& x) {
    KZ_TRY(std::vector<PyValue> items, entries(p));
    // 0 * x gives the accumulator the kind of the point.
    KZ_TRY(PyValue acc, kz::value_mul(PyValue::from_int(0), x));
    for (const PyValue& c : items) {
        KZ_TRY(PyValue scaled, kz::value_mul(acc, x));
        KZ_TRY(acc, kz::value_add(scaled, c));
    }
    return acc;
}

// ---- Frequency-response polynomials ---------------------------------------------

PyResult jw_parts(const PyValue& p) {
    KZ_TRY(std::vector<PyValue> items, entries(p));
    // Position i holds the coefficient of w^k with k = n - i, as in p; the
    // power j^k is 1, j, -1, -j by k mod 4.
    const std::size_t n1 = items.size();
    std::vector<PyValue> re(n1, F(0.0));
    std::vector<PyValue> im(n1, F(0.0));
    for (std::size_t i = 0; i < n1; ++i) {
        const std::size_t k = n1 - 1 - i;
        std::vector<PyValue>& target = (k % 2 == 0) ? re : im;
        if (k % 4 < 2) {
            KZ_TRY(target[i], kz::value_add(target[i], items[i]));
        } else {
            KZ_TRY(target[i], kz::value_sub(target[i], items[i]));
        }
    }
    KZ_TRY(PyValue re_trimmed, coeffs_trim(kz::new_list(std::move(re))));
    KZ_TRY(PyValue im_trimmed, coeffs_trim(kz::new_list(std::move(im))));
    return kz::new_tuple({std::move(re_trimmed), std::move(im_trimmed)});
}

PyResult jw_mag2(const PyValue& p) {
    KZ_TRY(PyValue parts, jw_parts(p));
    const PyValue& re = parts.items()[0];
    const PyValue& im = parts.items()[1];
    KZ_TRY(PyValue re2, coeffs_mul(re, re));
    KZ_TRY(PyValue im2, coeffs_mul(im, im));
    return coeffs_add(re2, im2);
}

PyResult eval_tf_at(const PyValue& num, const PyValue& den, const PyValue& s) {
    KZ_TRY(PyValue d, horner(den, s));
    KZ_TRY(PyValue magnitude, kz::value_abs(d));
    // A NaN modulus fails the comparison and is refused as well.
    KZ_TRY(bool away_from_pole, kz::value_lt(F(1e-300), magnitude));
    KZ_CHECK(require(away_from_pole, "the transfer function has a pole at this point"));
    KZ_TRY(PyValue n, horner(num, s));
    return kz::value_truediv(n, d);
}

}  // namespace ctrl
