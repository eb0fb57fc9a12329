// The discrete algebraic Riccati equation of a single-input system by
// Hewer's iteration: from the deadbeat gain, one discrete Lyapunov equation
// per pass gives the cost of the current gain, and that cost gives the next
// gain.
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "ctrl/lib.h"
#include "ctrl/matrix.h"
#include "ctrl/riccati.h"

namespace ctrl {

using kz::PyResult;
using kz::PyValue;

namespace {

// Pass indices run from 0 to this one inclusive.
constexpr int kLastPass = 200;

PyValue float_value(double x) { return PyValue::from_float(x); }

// sum() of a list built in index order: from the integer 0, left to right.
PyResult list_sum(std::vector<PyValue> terms) { return kz::builtin_sum(kz::new_list(std::move(terms)), std::nullopt); }

// max() of a non-empty list: the first of equal values, never a later NaN.
PyResult list_max(std::vector<PyValue> values) {
    const PyValue list = kz::new_list(std::move(values));
    return kz::builtin_min_max(std::span<const PyValue>(&list, 1), true);
}

// The cost of the gain K and its update: P solves
// (A - B K)^T P (A - B K) - P + Q + R K^T K = 0, and the new gain is
// (R + B^T P B)^-1 B^T P A. Returns the tuple (P, K_new).
PyResult cost_and_update(const PyValue& a, const PyValue& b, const PyValue& q, const PyValue& r, const PyValue& k,
                         std::int64_t n) {
    std::vector<PyValue> ak_rows;
    std::vector<PyValue> qk_rows;
    ak_rows.reserve(static_cast<std::size_t>(n));
    qk_rows.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        KZ_TRY(PyValue bi, item_at(b, i));
        KZ_TRY(PyValue ki, item_at(k, i));
        KZ_TRY(PyValue rki, kz::value_mul(r, ki));
        std::vector<PyValue> ak_row;
        std::vector<PyValue> qk_row;
        ak_row.reserve(static_cast<std::size_t>(n));
        qk_row.reserve(static_cast<std::size_t>(n));
        for (std::int64_t j = 0; j < n; ++j) {
            KZ_TRY(PyValue kj, item_at(k, j));
            KZ_TRY(PyValue aij, item_at(a, i, j));
            KZ_TRY(PyValue bk, kz::value_mul(bi, kj));
            KZ_TRY(PyValue akij, kz::value_sub(aij, bk));
            ak_row.push_back(std::move(akij));
            KZ_TRY(PyValue qij, item_at(q, i, j));
            KZ_TRY(PyValue rkk, kz::value_mul(rki, kj));
            KZ_TRY(PyValue qkij, kz::value_add(qij, rkk));
            qk_row.push_back(std::move(qkij));
        }
        ak_rows.push_back(kz::new_list(std::move(ak_row)));
        qk_rows.push_back(kz::new_list(std::move(qk_row)));
    }
    KZ_TRY(PyValue p, discrete_lyapunov_solve(kz::new_list(std::move(ak_rows)), kz::new_list(std::move(qk_rows)),
                                              PyValue::from_bool(false)));

    // PB[i] = sum_j P[i][j] B[j] and d = R + sum_i B[i] PB[i].
    std::vector<PyValue> pb;
    pb.reserve(static_cast<std::size_t>(n));
    std::vector<PyValue> bpb_terms;
    bpb_terms.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        std::vector<PyValue> terms;
        terms.reserve(static_cast<std::size_t>(n));
        for (std::int64_t j = 0; j < n; ++j) {
            KZ_TRY(PyValue pij, item_at(p, i, j));
            KZ_TRY(PyValue bj, item_at(b, j));
            KZ_TRY(PyValue term, kz::value_mul(pij, bj));
            terms.push_back(std::move(term));
        }
        KZ_TRY(PyValue pbi, list_sum(std::move(terms)));
        pb.push_back(std::move(pbi));
    }
    for (std::int64_t i = 0; i < n; ++i) {
        KZ_TRY(PyValue bi, item_at(b, i));
        KZ_TRY(PyValue term, kz::value_mul(bi, pb[static_cast<std::size_t>(i)]));
        bpb_terms.push_back(std::move(term));
    }
    KZ_TRY(PyValue bpb, list_sum(std::move(bpb_terms)));
    KZ_TRY(PyValue d, kz::value_add(r, bpb));

    // K_new[j] = (sum_i PB[i] A[i][j]) / d.
    std::vector<PyValue> k_new;
    k_new.reserve(static_cast<std::size_t>(n));
    for (std::int64_t j = 0; j < n; ++j) {
        std::vector<PyValue> terms;
        terms.reserve(static_cast<std::size_t>(n));
        for (std::int64_t i = 0; i < n; ++i) {
            KZ_TRY(PyValue aij, item_at(a, i, j));
            KZ_TRY(PyValue term, kz::value_mul(pb[static_cast<std::size_t>(i)], aij));
            terms.push_back(std::move(term));
        }
        KZ_TRY(PyValue num, list_sum(std::move(terms)));
        KZ_TRY(PyValue kj, kz::value_truediv(num, d));
        k_new.push_back(std::move(kj));
    }
    return kz::new_tuple({std::move(p), kz::new_list(std::move(k_new))});
}

// ---- Refinement in double-double precision -----------------------------------------
// A number hi + lo with |lo| <= ulp(hi) / 2 carries about 106 bits. The
// Lyapunov solves of the refinement run in it, so that their rounding error
// stays far below double precision even for a system whose condition number
// is 1e15.

struct DD {
    double hi = 0.0;
    double lo = 0.0;
};

DD quick_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

DD two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

DD dd(double x) { return {x, 0.0}; }

DD operator+(DD x, DD y) {
    DD s = two_sum(x.hi, y.hi);
    const DD t = two_sum(x.lo, y.lo);
    s.lo += t.hi;
    s = quick_two_sum(s.hi, s.lo);
    s.lo += t.lo;
    return quick_two_sum(s.hi, s.lo);
}

DD operator-(DD x) { return {-x.hi, -x.lo}; }
DD operator-(DD x, DD y) { return x + -y; }

DD operator*(DD x, DD y) {
    const double p = x.hi * y.hi;
    const double e = std::fma(x.hi, y.hi, -p) + (x.hi * y.lo + x.lo * y.hi);
    return quick_two_sum(p, e);
}

DD operator/(DD x, DD y) {
    const double q1 = x.hi / y.hi;
    DD r = x - dd(q1) * y;
    const double q2 = r.hi / y.hi;
    r = r - dd(q2) * y;
    const double q3 = r.hi / y.hi;
    return quick_two_sum(q1, q2) + dd(q3);
}

double magnitude(DD x) { return std::fabs(x.hi); }

using DDRows = std::vector<std::vector<DD>>;

// The solution of M x = v by Gaussian elimination with partial pivoting;
// nothing for a zero pivot.
std::optional<std::vector<DD>> solve_dd(DDRows m, std::vector<DD> v) {
    const std::size_t n = v.size();
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t p = k;
        for (std::size_t i = k + 1; i < n; ++i)
            if (magnitude(m[i][k]) > magnitude(m[p][k])) p = i;
        if (m[p][k].hi == 0.0) return std::nullopt;
        std::swap(m[k], m[p]);
        std::swap(v[k], v[p]);
        for (std::size_t i = k + 1; i < n; ++i) {
            if (m[i][k].hi == 0.0) continue;
            const DD f = m[i][k] / m[k][k];
            for (std::size_t j = k + 1; j < n; ++j) m[i][j] = m[i][j] - f * m[k][j];
            v[i] = v[i] - f * v[k];
        }
    }
    std::vector<DD> x(n);
    for (std::size_t k = n; k-- > 0;) {
        DD sum = v[k];
        for (std::size_t j = k + 1; j < n; ++j) sum = sum - m[k][j] * x[j];
        x[k] = sum / m[k][k];
    }
    return x;
}

// The cost P of the gain K and its update, as cost_and_update computes them,
// in double-double: P solves (A - B K)^T P (A - B K) - P + Q + R K^T K = 0.
struct CostUpdate {
    std::vector<std::vector<double>> p;
    std::vector<double> k_new;
};

std::optional<CostUpdate> cost_and_update_dd(const std::vector<std::vector<double>>& a, const std::vector<double>& b,
                                             const std::vector<std::vector<double>>& q, double r,
                                             const std::vector<double>& k) {
    const std::size_t n = b.size();
    DDRows ak(n, std::vector<DD>(n));
    DDRows qk(n, std::vector<DD>(n));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            ak[i][j] = dd(a[i][j]) - dd(b[i]) * dd(k[j]);
            qk[i][j] = dd(q[i][j]) + dd(r) * dd(k[i]) * dd(k[j]);
        }
    // Equation i n + j: P[i][j] - sum over k, l of Ak[k][i] P[k][l] Ak[l][j] = Qk[i][j].
    const std::size_t size = n * n;
    DDRows m(size, std::vector<DD>(size));
    std::vector<DD> rhs(size);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            std::vector<DD>& row = m[i * n + j];
            row[i * n + j] = dd(1.0);
            for (std::size_t kk = 0; kk < n; ++kk)
                for (std::size_t l = 0; l < n; ++l) row[kk * n + l] = row[kk * n + l] - ak[kk][i] * ak[l][j];
            rhs[i * n + j] = qk[i][j];
        }
    auto x = solve_dd(std::move(m), std::move(rhs));
    if (!x) return std::nullopt;
    DDRows p(n, std::vector<DD>(n));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) p[i][j] = ((*x)[i * n + j] + (*x)[j * n + i]) * dd(0.5);

    std::vector<DD> pb(n);
    DD d = dd(r);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) pb[i] = pb[i] + p[i][j] * dd(b[j]);
        d = d + dd(b[i]) * pb[i];
    }
    CostUpdate out;
    out.p.assign(n, std::vector<double>(n));
    out.k_new.assign(n, 0.0);
    for (std::size_t j = 0; j < n; ++j) {
        DD num;
        for (std::size_t i = 0; i < n; ++i) num = num + pb[i] * dd(a[i][j]);
        out.k_new[j] = (num / d).hi;
        if (!std::isfinite(out.k_new[j])) return std::nullopt;
    }
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            out.p[i][j] = p[i][j].hi;
            if (!std::isfinite(out.p[i][j])) return std::nullopt;
        }
    return out;
}

std::optional<std::vector<double>> float_vector(const PyValue& v) {
    std::vector<double> out;
    for (const PyValue& x : v.items()) {
        if (!x.is(kz::Kind::Float)) return std::nullopt;
        out.push_back(x.as_float());
    }
    return out;
}

std::optional<std::vector<std::vector<double>>> float_matrix(const PyValue& m) {
    std::vector<std::vector<double>> out;
    for (const PyValue& row : m.items()) {
        auto r = float_vector(row);
        if (!r) return std::nullopt;
        out.push_back(std::move(*r));
    }
    return out;
}

PyValue float_rows(const std::vector<std::vector<double>>& m) {
    std::vector<PyValue> rows;
    rows.reserve(m.size());
    for (const auto& row : m) rows.push_back(kz::new_float_list(row));
    return kz::new_list(std::move(rows));
}

// Hewer passes from the gain K with every solve in double-double, until the
// gain settles to 1e-15 of its size (at most 8 passes), then the cost of
// that gain and its update as the tuple (P, K). Nothing when a solve meets a
// zero pivot or a value overflows; the caller keeps its own result then.
std::optional<PyValue> refine_in_double_double(const PyValue& a_in, const PyValue& b_in, const PyValue& q_in,
                                               const PyValue& r_in, const PyValue& k_in) {
    auto a = float_matrix(a_in);
    auto b = float_vector(b_in);
    auto q = float_matrix(q_in);
    auto k = float_vector(k_in);
    if (!a || !b || !q || !k || !r_in.is(kz::Kind::Float)) return std::nullopt;
    const double r = r_in.as_float();
    for (int pass = 0; pass < 8; ++pass) {
        auto step = cost_and_update_dd(*a, *b, *q, r, *k);
        if (!step) return std::nullopt;
        double delta = 0.0;
        double biggest = 0.0;
        for (std::size_t j = 0; j < k->size(); ++j) {
            delta = std::max(delta, std::fabs(step->k_new[j] - (*k)[j]));
            biggest = std::max(biggest, std::fabs(step->k_new[j]));
        }
        *k = step->k_new;
        if (delta <= 1e-15 * std::max(1.0, biggest)) break;
    }
    auto last = cost_and_update_dd(*a, *b, *q, r, *k);
    if (!last) return std::nullopt;
    return kz::new_tuple({float_rows(last->p), kz::new_float_list(last->k_new)});
}
}  // namespace

PyResult hewer_iteration(const PyValue& a, const PyValue& b, const PyValue& q, const PyValue& r) {
    KZ_TRY(std::int64_t n, length_of(a));

    // Controllability, decided exactly before any pass.
    KZ_TRY(PyValue a_exact, to_fraction_matrix(a));
    KZ_TRY(PyValue b_exact, to_fraction_matrix(b));
    KZ_CHECK(require_controllable(a_exact, b_exact, n));

    // The deadbeat start: A - B K with the characteristic polynomial z^n,
    // every closed-loop pole at the origin, which is stabilising.
    std::vector<PyValue> alpha(static_cast<std::size_t>(n + 1), float_value(0.0));
    alpha[0] = float_value(1.0);
    KZ_TRY(PyValue start, ackermann_gain(a, b, kz::new_list(std::move(alpha))));
    KZ_TRY(PyValue k, to_floats(start));

    bool converged = false;
    for (int pass = 0; pass <= kLastPass; ++pass) {
        KZ_TRY(PyValue step, cost_and_update(a, b, q, r, k, n));
        const PyValue k_new = step.items()[1];
        std::vector<PyValue> changes;
        std::vector<PyValue> sizes;
        changes.reserve(static_cast<std::size_t>(n));
        sizes.reserve(static_cast<std::size_t>(n));
        for (std::int64_t j = 0; j < n; ++j) {
            KZ_TRY(PyValue kj_new, item_at(k_new, j));
            KZ_TRY(PyValue kj, item_at(k, j));
            KZ_TRY(PyValue change, kz::value_sub(kj_new, kj));
            KZ_TRY(PyValue abs_change, kz::value_abs(change));
            changes.push_back(std::move(abs_change));
            KZ_TRY(PyValue abs_gain, kz::value_abs(kj_new));
            sizes.push_back(std::move(abs_gain));
        }
        KZ_TRY(PyValue delta, list_max(std::move(changes)));
        k = k_new;
        KZ_TRY(PyValue biggest, list_max(std::move(sizes)));
        const PyValue scale_pair[] = {float_value(1.0), biggest};
        KZ_TRY(PyValue scale, kz::builtin_min_max(scale_pair, true));
        KZ_TRY(PyValue tolerance, kz::value_mul(float_value(1e-15), scale));
        KZ_TRY(bool settled, kz::value_le(delta, tolerance));
        // The first pass never ends the iteration, even with no change.
        if (settled && pass > 0) {
            converged = true;
            break;
        }
    }

    // The cost of the last gain and that gain's update are the result. When
    // the passes ended at the limit, rounding noise in their Lyapunov solves
    // kept the gain from settling, and for an ill-conditioned problem that
    // noise can reach the leading digits; the gain is then refined with the
    // solves in double-double precision, which settle it.
    if (!converged) {
        if (auto refined = refine_in_double_double(a, b, q, r, k)) return *refined;
    }
    return cost_and_update(a, b, q, r, k, n);
}

}  // namespace ctrl
